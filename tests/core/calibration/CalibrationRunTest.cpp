// The SPL calibration and the interface calibration run headless on the measurement session, through the
// virtual interface with a calibrator, a cable loop and an interface response of known shape.
#include "calibration/CalibrationFileInfo.h"
#include "calibration/InterfaceCalibration.h"
#include "calibration/SplCalibration.h"
#include "calibration/audio_ASCII_Import.h"
#include "dsp/PinkNoiseGenA.h"
#include "dsp/RTAEngineIEC1.h"
#include "room/uRT60Complete.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Gain points as frequency:dB pairs parsed by TVirtualRoomConfig::Apply; the tests compare
// measurements against the config's ResponseAt, not against these numbers, and only rely on the
// response being 0 dB at 1 kHz.
constexpr const char* Response = "response=20:-6,100:0,10000:0,20000:-3";

// A session on the free-running virtual interface with Room applied on top of a quiet cable loop on input 1.
struct TRig {
  // Signal and RT are declared before Session because Session is built from both in its member
  // initializer; members initialise in declaration order, so moving Session up would hand it
  // unconstructed objects.
  std::atomic<std::int32_t> Signal{0};
  TRTPipeline RT{48000.0f};
  TMeasurementSession Session{Signal, &RT};
  explicit TRig(const std::string& Room) {
    TVirtualRoomConfig c;
    // The defaults come first and Room after them; the quiet rig below passes noise=off here and
    // counts on it replacing noise=-90.
    c.Apply("loop=1;noise=-90;rt60=0.3;" + Room);
    c.Clock = TVirtualClock::FreeRunning;
    Session.Host().SetVirtualRoom(c);
    Session.Host().SetDriverIndex(0);
  }
};

class CalibrationRun : public ::testing::Test {
protected:
  // mkdtemp replaces the XXXXXX in place, which is why the pattern is kept in a writable
  // std::string and its data() is passed, giving each test a fresh directory.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vemra-calrun-XXXXXX").string();
    Dir = mkdtemp(pattern.data());
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  fs::path Dir;
};

}  // namespace

// The cases bracket the limits from both sides: 0.04 is too low but 0.041 is fine, 0.85 is fine
// but 0.86 is too high, and -0.9 shows the magnitude is judged. In the texts, 0.01 is
// 20·log10(0.01) = -40 dBFS; -28 dBFS is about 0.04 and -1.4 dBFS about 0.85, the same limits; Ok
// gives no text.
TEST(InterfaceCalibration, LevelVerdictsAndTheirTexts) {
  struct {
    float Peak;
    TCalibrationLevel Level;
  } cases[] = {{0.0f, TCalibrationLevel::TooLow}, {0.04f, TCalibrationLevel::TooLow},
               {0.041f, TCalibrationLevel::Ok},   {0.85f, TCalibrationLevel::Ok},
               {0.86f, TCalibrationLevel::TooHigh}, {-0.9f, TCalibrationLevel::TooHigh}};
  for (const auto& c : cases) EXPECT_EQ(JudgeCalibrationLevel(c.Peak), c.Level) << c.Peak;
  EXPECT_EQ(CalibrationLevelText(TCalibrationLevel::TooLow, 0.01f),
            "Level too low at input 1: peak -40.0 dBFS, needs more than -28.0 dBFS.");
  EXPECT_EQ(CalibrationLevelText(TCalibrationLevel::TooHigh, 1.0f),
            "Level too high at input 1: peak 0.0 dBFS, must not exceed -1.4 dBFS.");
  EXPECT_EQ(CalibrationLevelText(TCalibrationLevel::Ok, 0.5f), "");
}

// The reference is the 1000 Hz band at -20.25, and every held level has it subtracted: -21 gives
// -0.75, -20.5 gives -0.25, -20 gives 0.25 and -26 gives -5.75.
TEST(InterfaceCalibration, CurveIsReferredToTheBandAtOrBelow1kHz) {
  const float centres[] = {500, 891, 1000, 1122, 2000};
  const float held[] = {-21, -20.5f, -20.25f, -20, -26};
  TDatentyp curve;
  std::string why;
  ASSERT_TRUE(MakeInterfaceCalibrationCurve(centres, held, curve, why));
  EXPECT_EQ(curve.X(), std::vector<float>(std::begin(centres), std::end(centres)));
  EXPECT_EQ(curve.Y(), (std::vector<float>{-0.75f, -0.25f, 0.0f, 0.25f, -5.75f}));
  // What cannot become a calibration.
  const float none[] = {-INFINITY, -20, -20, -20, -20};
  // These centres end at 1000 Hz, so no band lies above the reference.
  const float low[] = {100, 200, 500, 700, 1000};
  EXPECT_FALSE(MakeInterfaceCalibrationCurve(centres, none, curve, why));
  EXPECT_EQ(why, "no level was measured in the band at 500 Hz");
  EXPECT_FALSE(MakeInterfaceCalibrationCurve(low, held, curve, why));
  EXPECT_EQ(why, "no band lies above 1 kHz");
  // Centres and levels of different lengths, and a single band, are both refused.
  EXPECT_FALSE(MakeInterfaceCalibrationCurve(std::span(centres, 4), held, curve, why));
  EXPECT_FALSE(MakeInterfaceCalibrationCurve(std::span(centres, 1), std::span(held, 1), curve, why));
  EXPECT_EQ(curve.X(), std::vector<float>(std::begin(centres), std::end(centres)));  // untouched by failures
}

TEST_F(CalibrationRun, InterfaceCalibrationFollowsTheInterfaceResponse) {
  TRig rig(Response);
  TInterfaceCalibrationOptions o;
  o.LevelDb = -6;
  o.FileName = (Dir / "Vemra.dlc").string();
  std::vector<std::string> progress;
  const TInterfaceCalibrationResult r =
      RunInterfaceCalibration(rig.Session, o, [&](const std::string& Line) { progress.push_back(Line); });
  const TVirtualRoomConfig& room = rig.Session.Host().VirtualRoom();
  ASSERT_EQ(r.Curve.Count(), 61u);  // every sixth-octave band from 20 Hz to 20 kHz
  double worst = 0;
  for (std::size_t j = 0; j < r.Curve.Count(); ++j) {
    const float f = r.Curve.X()[j];
    // Only the bands from 31 Hz to 16.5 kHz are held to 0.5 dB; the outermost bands are left out.
    if (f < 31.0f || f > 16500.0f) continue;
    // Because the response is 0 dB at 1 kHz, the curve referred to 1 kHz should equal the
    // configured response directly.
    const double error = r.Curve.Y()[j] - room.ResponseAt(f);
    worst = std::max(worst, std::fabs(error));
    EXPECT_NEAR(error, 0.0, 0.5) << f << " Hz";
  }
  // Puts the largest deviation into the test report as a property.
  RecordProperty("worst_db", std::to_string(worst));
  // RunPeak is linear, so 20·log10 turns it into dBFS; it should land on the requested -6 dB
  // within 0.2.
  EXPECT_NEAR(20 * std::log10(r.RunPeak), -6.0, 0.2);
  EXPECT_GE(progress.size(), 3u);
  // The file holds the curve, 0 dB at 1 kHz, the rate in its first line.
  const auto doc = DescribeCalibrationFile(o.FileName);
  EXPECT_EQ(doc["sample_rate"], 48000);
  EXPECT_EQ(doc["point_count"], 61u);
  EXPECT_EQ(doc["reference_hz"], 1000.0);
  EXPECT_EQ(doc["reference_db"], 0.0);
  // "Vemra 48000" is 11 characters, so the 13 take in the CR LF that ends the header line.
  EXPECT_EQ(ReadFileText(o.FileName).substr(0, 13), "Vemra 48000\r\n");
}

TEST_F(CalibrationRun, PinkNoiseReadsFlatThroughTheCalibratedInterface) {
  // The calibration of the interface with the response, then the same pink noise through both interfaces:
  // the band levels with the response, less the calibration, are those without it.
  TRig rig(Response);
  TInterfaceCalibrationOptions o;
  o.LevelDb = -6;
  // No FileName is set; only the returned curve is used.
  const TDatentyp calibration = RunInterfaceCalibration(rig.Session, o).Curve;
  const auto pinkBands = [](const std::string& Room) {
    TVirtualRoomConfig c;
    // With the noise off, the pink noise is all that reaches input 1.
    c.Apply("loop=1;noise=off;" + Room);
    TVirtualRoom room(c, 48000, 1024);
    TPinkNoiseGeneratorA pink(-1.0);
    TRTAEngineIEC1 engine(48000.0f, 3);
    engine.SetTimeWeight(twSlow);
    engine.SetWeigthing(fwZ, 1024);
    std::vector<std::vector<float>> gen(1, std::vector<float>(2048)), in(c.Inputs, std::vector<float>(1024));
    std::vector<float*> ins;
    for (auto& i : in) ins.push_back(i.data());
    std::vector<float> centres(static_cast<std::size_t>(engine.BandCount())), levels(centres.size()),
        energy(centres.size(), 0.0f);
    int skip = 0, frames = 0;
    // 48000·120/1024 gives 5625 blocks, and the first 48000·5/1024 = 234 of them only settle the
    // slow time weighting.
    for (int b = 0; b < 48000 * 120 / 1024; ++b) {  // two minutes of noise, energy-averaged after the first 5 s
      pink.ProcessBlock(gen, 1024);
      room.Process(gen[0].data(), ins);
      engine.ProcessBlock(in[0], skip);
      if (b < 48000 * 5 / 1024) continue;
      engine.GetBandData(centres, levels);
      // Each reading is turned from dB into power before summing, so the average is an energy mean
      // rather than a mean of dB values.
      for (std::size_t j = 0; j < levels.size(); ++j) energy[j] += std::pow(10.0f, levels[j] / 10.0f);
      ++frames;
    }
    // Back to dB: the mean power over all frames after the settling time.
    for (std::size_t j = 0; j < levels.size(); ++j) levels[j] = 10.0f * std::log10(energy[j] / frames);
    return std::make_pair(centres, levels);
  };
  // The reference run has no response shaping.
  const auto [centres, flat] = pinkBands("");
  const auto shaped = pinkBands(Response).second;
  for (std::size_t j = 0; j < centres.size(); ++j) {
    if (centres[j] < 31.0f || centres[j] > 16500.0f) continue;
    // The shaped band less the calibration read at its centre must come back to the flat band
    // within 0.5 dB.
    EXPECT_NEAR(shaped[j] - InterpolateCurve(calibration, centres[j]), flat[j], 0.5) << centres[j] << " Hz";
  }
}

TEST_F(CalibrationRun, ALevelOutOfRangeOrALostStreamWritesNothing) {
  const fs::path file = Dir / "Vemra.dlc";
  // A valid earlier calibration, so each failing run can be checked to leave it byte for byte.
  const std::string old = "Vemra 48000\r\n20.0000\t1.0000\r\n20000.0000\t1.0000\r\n";
  std::ofstream(file, std::ios::binary) << old;
  struct {
    const char* Room;
    double Level;
    const char* Says;
  } cases[] = {
      {"response=1000:-20", -20, "Level too low at input 1"},          // -40 dBFS through the loop
      {"", 0, "Level too high at input 1"},                            // full scale
      {"response=1000:-10,4000:-10,8000:6", -6, "Level too high"},     // in range at 1 kHz, not at 8 kHz
      {"fail_after=10", -6, "stopped delivering audio after 10 s"},  // the stream breaks off in the sweep
  };
  for (const auto& c : cases) {
    TRig rig(c.Room);
    TInterfaceCalibrationOptions o;
    o.LevelDb = c.Level;
    o.FileName = file.string();
    try {
      RunInterfaceCalibration(rig.Session, o);
      ADD_FAILURE() << c.Room << " wrote a calibration";
    } catch (const TCalibrationError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
    }
    // Every failure, including the broken stream, must also stop the session.
    EXPECT_FALSE(rig.Session.Active());
    EXPECT_EQ(ReadFileText(file), old) << c.Room;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);  // no temporary left
}

// For each calibrator level the 1 kHz band reads that level within 0.1 dB. With no microphone
// correction the offset equals the level, and progress never reports more than 5.
TEST(SplCalibration, TheOffsetIsTheCalibratorsLevelInThe1kHzBand) {
  for (double db : {-20.0, -35.5}) {
    TRig rig("calibrator=2:" + std::to_string(db));
    TSplCalibrationOptions o;
    o.Input = 1;
    o.Corrections.InputCount = 4;
    double lastProgress = 0;
    const TSplCalibrationResult r = MeasureSplOffset(rig.Session, o, [&](double s) { lastProgress = s; });
    EXPECT_EQ(r.BandHz, 1000.0f);
    EXPECT_NEAR(r.LevelDb, db, 0.1);
    EXPECT_NEAR(r.OffsetDb, r.LevelDb, 0.005);
    EXPECT_FALSE(rig.Session.Active());
    EXPECT_LE(lastProgress, 5.0);
  }
  // An input that hears nothing gives no offset.
  TRig quiet("noise=off");
  TSplCalibrationOptions o;
  o.Input = 2;
  EXPECT_THROW(MeasureSplOffset(quiet.Session, o), TCalibrationError);
}

TEST_F(CalibrationRun, TheSplOffsetTakesTheMicrophoneCorrectionOff) {
  const fs::path mic = Dir / "mic.txt";
  // A header line, then a flat +1.5 dB correction, so it is 1.5 dB at 1 kHz whatever the
  // interpolation.
  std::ofstream(mic) << "mic\n20 1.5\n1000 1.5\n20000 1.5\n";
  TRig rig("calibrator=3:-30");
  TSplCalibrationOptions o;
  o.Input = 2;
  o.Corrections.InputCount = 4;
  o.Corrections.MikKorrType = 1;
  o.Corrections.MikKorr_0_file[2] = mic.string();
  const TSplCalibrationResult r = MeasureSplOffset(rig.Session, o);
  EXPECT_NEAR(r.CorrectionDb, 1.5, 1e-6);
  // The calibrator's -30 dB less the 1.5 dB correction.
  EXPECT_NEAR(r.LevelDb, -31.5, 0.1);
}

TEST(SplCalibration, OffsetText) {
  // -20.004 loses its third decimal, and the optional second argument replaces the decimal point.
  EXPECT_EQ(SplOffsetText(-30.25), "-30.25");
  EXPECT_EQ(SplOffsetText(-20.004), "-20.00");
  EXPECT_EQ(SplOffsetText(-120.46), "-120.50");  // rounded to 4 significant digits first
  EXPECT_EQ(SplOffsetText(-7.5, ','), "-7,50");
}

TEST_F(CalibrationRun, DescribingACalibrationFile) {
  const fs::path file = Dir / "hand.dlc";
  // The rows mix decimal comma and point, and 8000 has no decimals, so the description accepts
  // both.
  std::ofstream(file, std::ios::binary) << "Vemra 44100\r\n100,0000\t-1,5000\r\n1000.0000\t0.0000\r\n8000\t2.25\r\n";
  const auto doc = DescribeCalibrationFile(file);
  EXPECT_EQ(doc["kind"], "interface calibration");
  EXPECT_EQ(doc["header"], "Vemra 44100");
  EXPECT_EQ(doc["sample_rate"], 44100);
  EXPECT_EQ(doc["points"]["columns"], nlohmann::json::parse(R"(["frequency_hz", "level_db"])"));
  EXPECT_EQ(doc["points"]["rows"], nlohmann::json::parse("[[100, -1.5], [1000, 0], [8000, 2.25]]"));
  EXPECT_EQ(doc["reference_hz"], 1000.0);
  EXPECT_EQ(doc["lowest_db"], -1.5);
  EXPECT_EQ(doc["highest_db"], 2.25);
  // other.dlc lacks the header and blank.dlc has no rate in it; both are refused like a file that
  // does not exist.
  std::ofstream(Dir / "other.dlc") << "just a text\n";
  std::ofstream(Dir / "blank.dlc") << "Vemra\n20 1\n";
  for (const char* name : {"missing.dlc", "other.dlc", "blank.dlc"}) {
    try {
      DescribeCalibrationFile(Dir / name);
      ADD_FAILURE() << name;
    } catch (const std::runtime_error& e) {
      // Each error message has to name the file it is about.
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
  }
}
