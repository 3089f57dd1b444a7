/*
 * Runs vemra-cli through the shell, sending stdout and stderr to two temporary files that are read
 * back into a TCliRun and then removed.
 */
#pragma once

#include "../core/TestFiles.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Runs vemra-cli as a user would, through the shell: RunCli("settings show --json", "VEMRA_CONFIG_DIR=/tmp/x").
// Arguments and environment are shell text (quote what needs it).
struct TCliRun {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
  nlohmann::json Json() const { return nlohmann::json::parse(Out); }
};

inline TCliRun RunCli(const std::string& Args, const std::string& Environment = "") {
  namespace fs = std::filesystem;
  static int counter = 0;
  // The pid keeps concurrent test processes apart and the counter keeps the calls of one process
  // apart, so no run reads another's output.
  const fs::path base = fs::temp_directory_path() / ("vemra-cli-run-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  const std::string command = (Environment.empty() ? "" : "env " + Environment + " ") + "'" + VEMRA_BIN_DIR +
                              "/vemra-cli' " + Args + " >'" + base.string() + ".out' 2>'" + base.string() + ".err'";
  const int status = std::system(command.c_str());
  TCliRun run;
  // Only a normal exit gives a code; a run ended by a signal reads as -1.
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Out = ReadFileText(base.string() + ".out");
  run.Err = ReadFileText(base.string() + ".err");
  fs::remove(base.string() + ".out");
  fs::remove(base.string() + ".err");
  return run;
}
