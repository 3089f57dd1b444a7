// vemra-cli calibrate on the virtual interface: a calibrator of known level on an input, a cable loop with an
// interface response of known shape; the files and settings it leaves.
#include "CliRun.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A virtual room with a cable loop and an interface response given as Hz:dB corner points;
// ResponseAt below draws the same curve.
constexpr const char* Loop = "VEMRA_VIRTUAL_ROOM='loop=1;response=20:-6,100:0,10000:0,20000:-3'";

// The curve is linear in log frequency between the corners. 44.7 Hz, the geometric middle of 20
// and 100 Hz, gives -6 + 6·0.5 = -3 dB, and 14142 Hz gives -3·0.5 = -1.5 dB.
double ResponseAt(double Hz) {
  if (Hz <= 20) return -6;
  if (Hz <= 100) return -6 + 6 * std::log(Hz / 20) / std::log(5.0);
  if (Hz <= 10000) return 0;
  if (Hz <= 20000) return -3 * std::log(Hz / 10000) / std::log(2.0);
  return -3;
}

class CalibrateCli : public ::testing::Test {
protected:
  void SetUp() override {
    // The folder is named per process and cleared first, in case a folder of that name is left
    // over.
    Dir = fs::temp_directory_path() / ("vemra-cli-cal-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    // An offset already stored for the first input, which calibrating another input must leave
    // alone.
    std::ofstream(Dir / "Vemra.INI") << "[Mic]\nSPLOffset0=-7.5\n";
  }
  void TearDown() override { fs::remove_all(Dir); }
  std::string Env(const std::string& More) const { return "VEMRA_CONFIG_DIR='" + Dir.string() + "' " + More; }
  fs::path Dir;
};

}  // namespace

TEST_F(CalibrateCli, SplOffsetIsTheCalibratorsLevelAndSaveStoresItForItsInput) {
  const TCliRun r = RunCli("calibrate spl --device \"Virtual interface\" --input 3 --save --json",
                           Env("VEMRA_VIRTUAL_ROOM='calibrator=3:-26.5'"));
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const auto doc = r.Json();
  EXPECT_EQ(doc["input"], 3);
  EXPECT_EQ(doc["band_hz"], 1000.0);
  EXPECT_NEAR(doc["level_db"].get<double>(), -26.5, 0.1);
  EXPECT_NEAR(doc["offset_db"].get<double>(), doc["level_db"].get<double>(), 0.005);
  EXPECT_NE(r.Err.find("measuring:"), std::string::npos);
  const std::string ini = ReadFileText(Dir / "Vemra.INI");
  char stored[64];
  // Input 3 is stored under index 2 because the file counts inputs from 0.
  std::snprintf(stored, sizeof stored, "SPLOffset2=%g", doc["offset_db"].get<double>());
  EXPECT_NE(ini.find(stored), std::string::npos) << ini;
  EXPECT_NE(ini.find("SPLOffset0=-7.5"), std::string::npos);  // the other inputs keep theirs
}

TEST_F(CalibrateCli, InterfaceCalibrationWritesTheResponseAndSwitchesItOn) {
  const TCliRun r = RunCli("calibrate interface --device \"Virtual interface\" --level -6 --json", Env(Loop));
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const auto doc = r.Json();
  EXPECT_EQ(doc["kind"], "interface calibration");
  EXPECT_EQ(doc["sample_rate"], 48000);
  EXPECT_NEAR(doc["sweep_peak_dbfs"].get<double>(), -6.0, 0.2);
  for (const auto& row : doc["points"]["rows"]) {
    const double hz = row[0], db = row[1];
    // Only the points between the response's outer corners are compared, each within 0.5 dB.
    if (hz >= 31 && hz <= 16500) {
      EXPECT_NEAR(db, ResponseAt(hz), 0.5) << hz << " Hz";
    }
  }
  EXPECT_TRUE(fs::is_regular_file(Dir / "Vemra.dlc"));
  EXPECT_NE(ReadFileText(Dir / "Vemra.INI").find("CalActive=1"), std::string::npos);
  EXPECT_NE(r.Err.find("sweep:"), std::string::npos);
}

TEST_F(CalibrateCli, ALevelOutOfRangeWritesNothing) {
  // A calibration file and the INI exist beforehand, so the test can check that both are left byte
  // for byte as they were.
  const std::string old = "Vemra 48000\r\n20.0000\t1.0000\r\n20000.0000\t1.0000\r\n";
  std::ofstream(Dir / "Vemra.dlc", std::ios::binary) << old;
  const std::string ini = ReadFileText(Dir / "Vemra.INI");
  // One case drives the loop too quietly (-30 dB, with -5 dB in the loop) and one too loudly (0
  // dB, with +3 dB); each must be refused.
  const struct {
    const char* Level;
    const char* Room;
    const char* Says;
  } cases[] = {{"-30", "loop=1;response=1000:-5", "Level too low"}, {"0", "loop=1;response=1000:3", "Level too high"}};
  for (const auto& c : cases) {
    const TCliRun r = RunCli(std::string("calibrate interface --device \"Virtual interface\" --level ") + c.Level,
                             Env(std::string("VEMRA_VIRTUAL_ROOM='") + c.Room + "'"));
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("Nothing was written."), std::string::npos) << r.Err;
    // A refused calibration prints no result on standard output.
    EXPECT_TRUE(r.Out.empty());
    EXPECT_EQ(ReadFileText(Dir / "Vemra.dlc"), old);
    EXPECT_EQ(ReadFileText(Dir / "Vemra.INI"), ini);
  }
}
