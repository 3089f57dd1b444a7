#pragma once

#include <filesystem>
#include <string>

// The user manual that comes with the program: HTML pages in "manual/en" and "manual/de" of the resource
// folder (build/bin/manual in a build tree, <prefix>/share/vemra/manual when installed).

// The first page of the local manual in the user's language ("manual/de/index.html" for a German user,
// else "manual/en/index.html") inside ResourceDir; empty when it is not there, and Help falls back to the
// manual on the web (ManualAddress).
std::filesystem::path LocalManualFileIn(const std::filesystem::path& ResourceDir, bool GermanUser);

// The same in ResourceFolder().
std::filesystem::path LocalManualFile(bool GermanUser);
