/*
 * Tests the show command, which prints a sound profile or an RTA chart as text, JSON or CSV. Sound
 * profile bytes are built by hand with ProfileBytes, and chart files are written with
 * WriteChartFile. Each test then runs the program on the file and checks the three output forms. A
 * last test checks that each kind of bad or unknown file gives exit 1, nothing on stdout and one
 * line on stderr. All tests share one temporary folder per process and remove it at the end.
 */
#include "CliRun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "io/ChartFile.h"

namespace {

namespace fs = std::filesystem;

fs::path TempDir() {
  // Named by process id only, so tests in one process share it; each test removes it when done.
  const fs::path dir = fs::temp_directory_path() / ("vemra-show-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

template <typename T>
void Put(std::string& s, T v) {
  char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  s.append(b, sizeof(T));
}

// A sound profile laid out from the format's table: version 1, the name "Ö.vmo", three points.
std::string ProfileBytes(std::int32_t Version = 1) {
  std::string b;
  Put<std::int32_t>(b, Version);
  // 5 is the name's length in UTF-16 units, followed by the units themselves.
  Put<std::int32_t>(b, 5);
  for (char16_t c : std::u16string(u"\u00d6.vmo")) Put<std::uint16_t>(b, c);
  Put<std::int32_t>(b, 3);
  const float points[3][2] = {{63.0f, -3.5f}, {1000.0f, 0.0f}, {12500.0f, 1.25f}};
  for (const auto& p : points) {
    // Each point is preceded by its value count, 2, then frequency and level as floats.
    Put<std::int32_t>(b, 2);
    Put<float>(b, p[0]);
    Put<float>(b, p[1]);
  }
  return b;
}

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

}  // namespace

TEST(ShowCommand, SoundProfileWrittenFromTheByteTable) {
  const fs::path dir = TempDir();
  const fs::path file = dir / "profile.VMO";  // the kind is found whatever the case of the extension
  std::ofstream(file, std::ios::binary) << ProfileBytes();

  const TCliRun json = RunCli("show " + Quoted(file) + " --json");
  ASSERT_EQ(json.ExitCode, 0) << json.Err;
  const nlohmann::json doc = json.Json();
  EXPECT_EQ(doc["kind"], "sound profile");
  EXPECT_EQ(doc["name"], "\u00d6.vmo");
  EXPECT_EQ(doc["format_version"], 1);
  EXPECT_EQ(doc["points"]["rows"], nlohmann::json::parse("[[63.0,-3.5],[1000.0,0.0],[12500.0,1.25]]"));

  const TCliRun csv = RunCli("show " + Quoted(file) + " --csv");
  ASSERT_EQ(csv.ExitCode, 0) << csv.Err;
  EXPECT_EQ(csv.Out, "frequency_hz,level_db\n63.0,-3.5\n1000.0,0.0\n12500.0,1.25\n");

  const TCliRun text = RunCli("show " + Quoted(file));
  ASSERT_EQ(text.ExitCode, 0) << text.Err;
  EXPECT_NE(text.Out.find("kind: sound profile\n"), std::string::npos) << text.Out;
  EXPECT_NE(text.Out.find("name: \u00d6.vmo\n"), std::string::npos) << text.Out;
  // The text listing right-aligns frequency and level in fixed-width columns.
  EXPECT_NE(text.Out.find("     12500.0      1.25\n"), std::string::npos) << text.Out;
  fs::remove_all(dir);
}

TEST(ShowCommand, ChartFileSeriesAndPoints) {
  const fs::path dir = TempDir();
  TChartFileContent c;
  c.Unit = 2;
  for (int s = 0; s < 5; ++s) {
    TChartFileSeries series;
    // The first title holds a comma to check CSV quoting; the last is a bare dash.
    series.Title = s == 0 ? "Stage, left" : s < 4 ? "Ch" + std::to_string(s + 1) : "-";
    for (int j = 0; j < 31; ++j) {
      series.X.push_back(static_cast<float>(20 + 100 * j));
      series.Y.push_back(static_cast<float>(s * 10 + j) + 0.5f);
    }
    c.Series.push_back(series);
  }
  WriteChartFile(dir / "c.vmRB", c);

  const TCliRun json = RunCli("show " + Quoted(dir / "c.vmRB") + " --json");
  ASSERT_EQ(json.ExitCode, 0) << json.Err;
  const nlohmann::json doc = json.Json();
  EXPECT_EQ(doc["kind"], "RTA chart");
  EXPECT_EQ(doc["unit"], "SPL dB");
  EXPECT_EQ(doc["bands_per_octave"], 3);
  EXPECT_EQ(doc["series"], nlohmann::json::parse(R"(["Stage, left","Ch2","Ch3","Ch4","-"])"));
  // Rows are flat across series: row 32 is series 2 (counted from 1), point 1, X = 20 + 100 = 120,
  // Y = 10 + 1 + 0.5 = 11.5.
  EXPECT_EQ(doc["points"]["rows"][32], nlohmann::json::parse(R"([2,"Ch2",120.0,11.5])"));

  const TCliRun csv = RunCli("show " + Quoted(dir / "c.vmRB") + " --csv");
  ASSERT_EQ(csv.ExitCode, 0) << csv.Err;
  EXPECT_EQ(csv.Out.rfind("series,title,frequency_hz,level_db\n1,\"Stage, left\",20.0,0.5\n", 0), 0u) << csv.Out;
  // One header line plus 5 series of 31 points each.
  EXPECT_EQ(std::count(csv.Out.begin(), csv.Out.end(), '\n'), 1 + 5 * 31);
  fs::remove_all(dir);
}

TEST(ShowCommand, BadFilesGiveOneLineAndExitOne) {
  const fs::path dir = TempDir();
  std::ofstream(dir / "v2.vmo", std::ios::binary) << ProfileBytes(2);
  // 20 bytes hold version, length and the 10-byte name, then only half of the point count, so
  // reading must stop early.
  std::ofstream(dir / "short.vmo", std::ios::binary) << ProfileBytes().substr(0, 20);
  std::ofstream(dir / "garbage.vmRB", std::ios::binary) << "not a chart at all";
  std::ofstream(dir / "notes.txt") << "hello";
  fs::create_directories(dir / "folder.vmRB");
  struct TCase {
    fs::path File;
    const char* Says;
  } const cases[] = {
      {dir / "v2.vmo", "Falsches Dateiformat (version 2)"},
      {dir / "short.vmo", "Falsches Dateiformat (ends early)"},
      {dir / "garbage.vmRB", "not a Vemra chart file"},
      {dir / "missing.vmRB", "not found"},
      {dir / "folder.vmRB", "is a folder"},
      {dir / "notes.txt", "known: .vmRB, .vmo"},
  };
  for (const TCase& c : cases) {
    const TCliRun run = RunCli("show " + Quoted(c.File));
    EXPECT_EQ(run.ExitCode, 1) << c.File;
    EXPECT_TRUE(run.Out.empty()) << c.File;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
  }
  // Asking for both output forms is a usage error, exit 2, even on a file that would itself fail.
  EXPECT_EQ(RunCli("show " + Quoted(dir / "v2.vmo") + " --json --csv").ExitCode, 2);
  fs::remove_all(dir);
}
