// vemra-cli log on the virtual interface, run as a user would: one line per point, a CSV and a logger file
// with the same points, levels of a known signal, the Leq of the analyzer, and the points kept when the
// stream breaks off.
#include "io/LoggerFile.h"

#include "CliRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Output 1 reaches input 1 unchanged, at real-time pace.
const std::string kLoopback = "VEMRA_VIRTUAL_ROOM='noise=off;rt60=0.05;tail=-99;latency=0;gain=0'";

class CliLog : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("vemra-cli-log-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  std::string File(const std::string& Name) const { return (Dir / Name).string(); }

  // The CSV's rows as fields.
  static std::vector<std::vector<std::string>> Rows(const std::string& Csv) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(Csv);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<std::string> fields;
      std::string field;
      std::istringstream l(line);
      while (std::getline(l, field, ',')) fields.push_back(field);
      if (!line.empty() && line.back() == ',') fields.emplace_back();
      rows.push_back(fields);
    }
    return rows;
  }

  fs::path Dir;
};

}  // namespace

TEST_F(CliLog, EveryPointOnStdoutInTheCsvAndInTheLoggerFile) {
  // A 1 kHz sine at -20 dB: RMS -23.01 dBFS, and so is its Leq.
  const TCliRun r = RunCli("log --device \"Virtual interface\" --minutes 0.1 --signal sine --signal-level -20 --csv '" +
                               File("run.csv") + "' --vmry '" + File("run.vmRY") + "'",
                           kLoopback);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(r.Err.empty()) << r.Err;
  const auto rows = Rows(ReadFileText(File("run.csv")));
  ASSERT_GE(rows.size(), 10u);  // heading + a point 2 s after the start and then every 0.3 s of the 6 s
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Time", "dBFS", "PeakdB", "Leq"}));
  for (std::size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 4u);
    EXPECT_EQ(rows[i][0].size(), 29u) << rows[i][0];  // 2024-05-17T14:03:27.300+02:00
    EXPECT_NEAR(std::stod(rows[i][1]), -23.01, 0.2) << i;
    EXPECT_NEAR(std::stod(rows[i][3]), -23.01, 0.2) << i;
  }
  // stdout: the heading and one line per point, the same times.
  std::istringstream out(r.Out);
  std::vector<std::string> lines;
  for (std::string l; std::getline(out, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), rows.size());
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(lines[i].substr(0, 29), rows[i][0]);
  const TLoggerRecording rec = ReadLoggerFile(File("run.vmRY"));
  ASSERT_EQ(rec.Curves.size(), 3u);
  EXPECT_EQ(rec.Curves[0].Points.size(), rows.size() - 1);
  EXPECT_EQ(rec.Curves[2].Title, "Leq");
  EXPECT_LT(rec.StartTime, rec.Curves[0].Points.front().Time - 1.9);
  EXPECT_EQ(LoggerCSVText(rec), ReadFileText(File("run.csv")));
}

TEST_F(CliLog, LeqIsTheAnalyzersLeqOfTheSameSignal) {
  const std::string signal = " --signal pink --signal-level -12 --weighting A";
  const TCliRun log = RunCli("log --device \"Virtual interface\" --minutes 0.1 --mode leq --csv '" + File("p.csv") + "'" +
                                 signal,
                             kLoopback);
  ASSERT_EQ(log.ExitCode, 0) << log.Err;
  const TCliRun rta = RunCli("rta --device \"Virtual interface\" --seconds 6 --json" + signal, kLoopback);
  ASSERT_EQ(rta.ExitCode, 0) << rta.Err;
  const auto rows = Rows(ReadFileText(File("p.csv")));
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0][3], "LAeq");
  EXPECT_NEAR(std::stod(rows.back()[3]), rta.Json()["leq_db"].get<double>(), 0.2);
}

TEST_F(CliLog, PointsBeforeALostStreamStayInTheFiles) {
  const TCliRun r = RunCli("log --device \"Virtual interface\" --minutes 1 --signal pink --mode sliding --leq-window 60 "
                           "--csv '" + File("lost.csv") + "' --vmry '" + File("lost.vmRY") + "'",
                           kLoopback.substr(0, kLoopback.size() - 1) + ";fail_after=4'");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("stopped delivering audio"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("the points so far are written"), std::string::npos) << r.Err;
  const auto rows = Rows(ReadFileText(File("lost.csv")));
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0][3], "Leq-1Min");
  EXPECT_EQ(ReadLoggerFile(File("lost.vmRY")).Curves[0].Points.size(), rows.size() - 1);
}
