// Every file vemra-cli writes, written again when the disk takes only half of it: the command fails with
// exit code 1 and one line naming the file and the reason, and the file keeps what it held before, with no
// temporary file beside it. The disk is made small by the file size limit of the command's process
// (prlimit), with SIGXFSZ ignored so that the kernel refuses the write instead of ending the process.
// (Under that limit the JACK library may say on stderr that it could not size its shared memory; a full
// disk does not touch that memory.)
#include "CliRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Entries(const fs::path& Folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class CliFullDisk : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("vemra-cli-full-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir / "config");
  }
  void TearDown() override { fs::remove_all(Dir); }

  std::string Env(const std::string& Room) const {
    return "VEMRA_CONFIG_DIR='" + (Dir / "config").string() + "' VEMRA_VIRTUAL_ROOM='" + Room + "'";
  }

  // vemra-cli under a file size limit of Limit bytes. Its stderr comes back through a pipe, which the
  // limit does not bind; stdout is dropped.
  static TCliRun RunLimited(const std::string& Args, const std::string& Environment, std::size_t Limit) {
    const std::string command = "env --ignore-signal=XFSZ " + Environment + " prlimit --fsize=" + std::to_string(Limit) +
                                " '" + VEMRA_BIN_DIR + "/vemra-cli' " + Args + " 2>&1 >/dev/null";
    TCliRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.Err.append(buffer, n);
    const int status = ::pclose(pipe);
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  // Runs Args once (writing File), then again with room for half of what it wrote. Progress lines may
  // come before the failure; the failure is the one line of the program's own and the last.
  void Check(const std::string& Args, const fs::path& File, const std::string& Room = "clock=free") {
    SCOPED_TRACE(Args);
    const TCliRun first = RunCli(Args, Env(Room));
    ASSERT_EQ(first.ExitCode, 0) << first.Err;
    const std::string before = ReadFileText(File);
    ASSERT_GT(before.size(), 100u);
    const std::vector<std::string> entries = Entries(File.parent_path());
    const TCliRun full = RunLimited(Args, Env(Room), before.size() / 2);
    EXPECT_EQ(full.ExitCode, 1) << full.Err;
    std::vector<std::string> own;
    std::istringstream lines(full.Err);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("vemra-cli: ", 0) == 0) own.push_back(line);
    ASSERT_EQ(own.size(), 1u) << full.Err;
    EXPECT_TRUE(full.Err.ends_with(own[0] + "\n")) << full.Err;
    EXPECT_NE(own[0].find("\"" + File.string() + "\": File too large"), std::string::npos) << full.Err;
    EXPECT_EQ(ReadFileText(File), before);
    EXPECT_EQ(Entries(File.parent_path()), entries);
  }

  fs::path Dir;
};

}  // namespace

TEST_F(CliFullDisk, EveryFileTheCommandsWriteIsKeptWhole) {
  const std::string dir = Dir.string();
  Check("generate sine --seconds 1 --out '" + dir + "/sine.wav'", Dir / "sine.wav");
  Check("settings set RTA/Octave=1", Dir / "config" / "Vemra.INI");
  Check("room measure --positions 1 --project '" + dir + "/room.vmR6'", Dir / "room.vmR6");
  Check("room measure --positions 1 --csv '" + dir + "/room.csv'", Dir / "room.csv");
  Check("room report '" + dir + "/room.vmR6' --out '" + dir + "/room.pdf'", Dir / "room.pdf");
  Check("log --device \"Virtual interface\" --minutes 0.05 --csv '" + dir + "/log.csv'", Dir / "log.csv");
  Check("log --device \"Virtual interface\" --minutes 0.05 --vmry '" + dir + "/log.vmRY'", Dir / "log.vmRY");
  Check("calibrate interface --device \"Virtual interface\" --level -6 --out '" + dir + "/iface.dlc'", Dir / "iface.dlc",
        "clock=free;loop=1");
}
