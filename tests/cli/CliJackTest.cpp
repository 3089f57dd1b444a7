// vemra-cli against a JACK server that goes away while it measures: a private `jackd -d dummy`, Vemra's
// first output wired back to its first input (each measurement is a JACK client of its own), and the
// server stopped or killed by its PID in the middle of the work. The command must end within 2 s with
// exit code 1 and one line that names the interface and says what was kept.
#include "CliRun.h"
#include "JackTestServer.h"
#include "io/LoggerFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// vemra-cli running in the background, its output going into files that the test reads as they grow.
class TBackgroundCli {
public:
  explicit TBackgroundCli(const std::string& Args) {
    static int counter = 0;
    FBase = fs::temp_directory_path() / ("vemra-cli-jack-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    const std::string command = "exec '" + std::string(VEMRA_BIN_DIR) + "/vemra-cli' " + Args + " >'" +
                                FBase.string() + ".out' 2>'" + FBase.string() + ".err'";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    posix_spawn(&FPid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ);
  }
  ~TBackgroundCli() {
    if (FPid > 0) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
    fs::remove(FBase.string() + ".out");
    fs::remove(FBase.string() + ".err");
  }
  std::string Out() const { return ReadFileText(FBase.string() + ".out"); }
  std::string Err() const { return ReadFileText(FBase.string() + ".err"); }
  // Waits until Text appears on stdout (Stdout) or stderr; false after Seconds or when the program ended.
  bool WaitFor(const std::string& Text, bool Stdout, int Seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (std::chrono::steady_clock::now() < until) {
      if ((Stdout ? Out() : Err()).find(Text) != std::string::npos) return true;
      if (Ended(0ms)) return false;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  // True when the program has ended within Time; ExitCode then holds its exit code.
  bool Ended(std::chrono::milliseconds Time) {
    if (FPid <= 0) return true;
    const auto until = std::chrono::steady_clock::now() + Time;
    do {
      int status = 0;
      if (::waitpid(FPid, &status, WNOHANG) == FPid) {
        FPid = -1;
        ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
      }
      std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }
  int ExitCode = -1;

private:
  fs::path FBase;
  pid_t FPid = -1;
};

// Wires Vemra's first output to its first input once the client is there.
bool LoopBack() {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until) {
    const auto outs = jacktest::Ports("Vemra:outport", JackPortIsOutput);
    const auto ins = jacktest::Ports("Vemra:inport", JackPortIsInput);
    if (!outs.empty() && !ins.empty()) {
      const std::string cmd = "jack_connect '" + outs.front() + "' '" + ins.front() + "' 2>/dev/null";
      if (std::system(cmd.c_str()) == 0) return true;
    }
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// The lines on stderr that are not progress lines.
std::vector<std::string> MessageLines(const std::string& Err) {
  std::vector<std::string> lines;
  std::stringstream s(Err);
  for (std::string line; std::getline(s, line);)
    if (!line.empty() && line.rfind("Position ", 0) != 0) lines.push_back(line);
  return lines;
}

class CliJack : public ::testing::Test {
protected:
  void SetUp() override {
    if (jacktest::FindProgram("jackd").empty() || jacktest::FindProgram("jack_connect").empty())
      GTEST_SKIP() << "jackd or jack_connect is not installed (scripts/install-deps installs jackd2)";
    const std::string failure = Server.Start(256);
    ASSERT_TRUE(failure.empty()) << failure;
    Dir = fs::temp_directory_path() / ("vemra-cli-jack-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    ::setenv("VEMRA_CONFIG_DIR", Dir.c_str(), 1);
  }
  void TearDown() override {
    Server.Stop();
    fs::remove_all(Dir);
  }
  std::string File(const std::string& Name) const { return (Dir / Name).string(); }

  jacktest::JackTestServer Server;
  fs::path Dir;
};

}  // namespace

// The server is stopped in the middle of the second of three positions: the first was measured, no
// project is written.
TEST_F(CliJack, RoomMeasureEndsAtOnceWhenTheServerGoes) {
  TBackgroundCli cli("room measure --device 'JACK: system' --positions 3 --project '" + File("room.vmR6") + "'");
  ASSERT_TRUE(cli.WaitFor("Position 1/3: sweep", false, 15)) << cli.Err();
  ASSERT_TRUE(LoopBack());
  ASSERT_TRUE(cli.WaitFor("Position 1/3: level range", false, 60)) << cli.Err();
  ASSERT_TRUE(LoopBack());
  ASSERT_TRUE(cli.WaitFor("Position 2/3: 20 % recorded", false, 30)) << cli.Err();
  Server.Signal(SIGTERM);
  ASSERT_TRUE(cli.Ended(2000ms)) << "still running 2 s after the server went:\n" << cli.Err();
  Server.Wait();
  EXPECT_EQ(cli.ExitCode, 1);
  const auto lines = MessageLines(cli.Err());
  ASSERT_EQ(lines.size(), 1u) << cli.Err();
  EXPECT_EQ(lines[0].rfind("vemra-cli: position 2 of 3 broke off: The audio interface \"JACK: system\" stopped: the "
                           "JACK server shut down",
                           0),
            0u)
      << lines[0];
  EXPECT_NE(lines[0].find("; position 1 was measured, nothing is written"), std::string::npos) << lines[0];
  EXPECT_FALSE(fs::exists(File("room.vmR6")));
  EXPECT_TRUE(cli.Out().empty());
}

// The server is killed while logging: every point printed before is in both files; once a server is
// back, logging works again.
TEST_F(CliJack, LogKeepsItsPointsWhenTheServerIsKilled) {
  TBackgroundCli cli("log --device 'JACK: system' --minutes 2 --signal pink --csv '" + File("log.csv") + "' --vmry '" +
                     File("log.vmRY") + "'");
  ASSERT_TRUE(LoopBack());
  // The header and three points.
  const auto until = std::chrono::steady_clock::now() + 30s;
  auto lineCount = [&] {
    const std::string out = cli.Out();
    return std::count(out.begin(), out.end(), '\n');
  };
  while (lineCount() < 4 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
  ASSERT_GE(lineCount(), 4) << cli.Err();
  Server.Signal(SIGKILL);
  ASSERT_TRUE(cli.Ended(2000ms)) << "still running 2 s after the server went:\n" << cli.Err();
  Server.Wait();
  EXPECT_EQ(cli.ExitCode, 1);
  const auto lines = MessageLines(cli.Err());
  ASSERT_EQ(lines.size(), 1u) << cli.Err();
  EXPECT_NE(lines[0].find("The audio interface \"JACK: system\" stopped"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("the points so far are written"), std::string::npos) << lines[0];
  const std::size_t printed = static_cast<std::size_t>(lineCount() - 1);
  EXPECT_EQ(ReadLoggerFile(File("log.vmRY")).Curves[0].Points.size(), printed);
  const std::string csv = ReadFileText(File("log.csv"));
  EXPECT_EQ(static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')), printed + 1);

  const std::string failure = Server.Start(256);
  ASSERT_TRUE(failure.empty()) << failure;
  const TCliRun again = RunCli("log --device 'JACK: system' --minutes 0.05");
  EXPECT_EQ(again.ExitCode, 0) << again.Err;
}
