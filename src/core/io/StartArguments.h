#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>

// The window program's command line as far as it can be answered before any window or display exists:
// "--help" (or "-h") and "--version" print their text and end the program, wherever they stand. Every
// other argument ("/EN", "--start", Qt's own options such as "-platform offscreen") is left to the
// program.

// The text "vemra --help" prints; its sections are also the source of the vemra(1) manual page.
std::string WindowProgramHelp();

// "vemra " + the version text the "Info" box shows.
std::string WindowProgramVersion();

// Prints the help or the version to Out and returns the exit code 0 when the arguments (those after the
// program's name) ask for either; otherwise prints nothing and returns no value.
std::optional<int> AnswerInfoArguments(std::span<const std::string> Arguments, std::ostream& Out);
