// vemra-cli devices, generate and rta, run as a user would: known signals in, known levels out.
#include "dsp/LevelFactor.h"
#include "dsp/PinkNoiseGenA.h"
#include "io/SoundFile.h"
#include "room/uRT60Complete.h"

#include "CliRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each test gets its own folder, named from the process id and the test name, and the folder is
// removed afterwards.
class Cli : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() /
          ("vemra-cli-audio-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }

  // Runs vemra-cli with the arguments (and environment assignments, as in a shell).
  static TCliRun Run(const std::string& Args, const std::string& Env = "") { return RunCli(Args, Env); }
  std::string File(const std::string& Name) const { return (Dir / Name).string(); }
  // Finds a band by its exact nominal frequency; a missing band throws, which fails the test with
  // that frequency in the message.
  static const nlohmann::json& Band(const nlohmann::json& Doc, double Nominal) {
    for (const auto& b : Doc["bands"]) {
      if (b["nominal"].get<double>() == Nominal) return b;
    }
    throw std::runtime_error("no band " + std::to_string(Nominal));
  }

  fs::path Dir;
};

}  // namespace

// A full-scale sine has an RMS of 1/√2, and 20·log10(0.7071) = -3.01 dB; its 1 kHz band, the total
// RMS and the sliding Leq must all read that.
TEST_F(Cli, FullScaleSineReadsMinus3dBInItsBandAndAWeightingIsZeroAt1k) {
  ASSERT_EQ(Run("generate sine --freq 1000 --level 0 --seconds 3 --out " + File("s.wav")).ExitCode, 0);
  const TCliRun z = Run("rta --file " + File("s.wav") + " --octave 3 --json");
  ASSERT_EQ(z.ExitCode, 0) << z.Err;
  const auto doc = z.Json();
  EXPECT_EQ(doc["sample_rate"], 48000);
  EXPECT_EQ(doc["octave"], 3);
  EXPECT_EQ(doc["weighting"], "Z");
  EXPECT_EQ(doc["bands"].size(), 31u);
  EXPECT_EQ(Band(doc, 1000)["centre"], 1000);
  EXPECT_NEAR(Band(doc, 1000)["level_db"].get<double>(), -3.01, 0.05);
  EXPECT_NEAR(doc["rms_db"].get<double>(), -3.01, 0.01);
  EXPECT_NEAR(doc["leq_sliding_db"].get<double>(), -3.01, 0.01);
  EXPECT_GE(doc["peak_db"].get<double>(), doc["rms_db"].get<double>());
  // These keys only have to be present; their values are not checked.
  for (const char* key : {"leq_db", "speed"}) EXPECT_TRUE(doc.contains(key)) << key;
  // Bands an octave away see nothing of it.
  EXPECT_LT(Band(doc, 500)["level_db"].get<double>(), -40);

  // A weighting is 0 dB at 1 kHz, so the weighted band must match the unweighted one within 0.05
  // dB.
  const TCliRun a = Run("rta --file " + File("s.wav") + " --octave 3 --weighting A --json");
  ASSERT_EQ(a.ExitCode, 0) << a.Err;
  EXPECT_EQ(a.Json()["weighting"], "A");
  EXPECT_NEAR(Band(a.Json(), 1000)["level_db"].get<double>(), Band(doc, 1000)["level_db"].get<double>(), 0.05);
}

TEST_F(Cli, AWeightingTakes19dBOffA100HzSine) {
  ASSERT_EQ(Run("generate sine --freq 100 --seconds 3 --out " + File("h.wav")).ExitCode, 0);
  const auto z = Run("rta --file " + File("h.wav") + " --json").Json();
  const auto a = Run("rta --file " + File("h.wav") + " --weighting A --json").Json();
  // The A curve is about -19.1 dB at 100 Hz, so both the weighted band and the weighted total must
  // drop by that much.
  EXPECT_NEAR(Band(z, 100)["level_db"].get<double>() - Band(a, 100)["level_db"].get<double>(), 19.1, 1.0);
  EXPECT_NEAR(z["rms_db"].get<double>() - a["rms_db"].get<double>(), 19.1, 1.0);
}

TEST_F(Cli, GeneratedSignalsComeFromTheProgramsGenerators) {
  // The file must equal the RT pipeline's log sweep sample for sample, scaled by the factor of -6
  // dB.
  ASSERT_EQ(Run("generate sweep --start 50 --stop 5000 --seconds 0.5 --level -6 --rate 44100 --out " +
                File("w.wav")).ExitCode, 0);
  const TSoundFile w = TSoundFile::Read(File("w.wav"));
  TRTPipeline rt(44100.0f);
  const auto sweep = rt.GenerateLogSweep_RTA(50.0f, 5000.0f, 0.5f);
  EXPECT_EQ(w.SampleRate, 44100);
  ASSERT_EQ(w.Frames(), sweep->size());
  for (std::size_t j = 0; j < sweep->size(); ++j) ASSERT_FLOAT_EQ(w.Channels[0][j], (*sweep)[j] * LevelToFactor(-6));

  const TCliRun p = Run("generate pink --seconds 2 --level -20 --out " + File("p.wav"));
  ASSERT_EQ(p.ExitCode, 0) << p.Err;
  const TSoundFile pink = TSoundFile::Read(File("p.wav"));
  // 2 s at 48000 Hz give 96000 frames.
  ASSERT_EQ(pink.Frames(), 96000u);
  // The generator window's pink source (level argument -1 dB) at the factor of -20 dB.
  TPinkNoiseGeneratorA twin(-1.0);
  // A fresh generator reproduces the file exactly, so the command's pink source starts from the
  // same state on every run.
  for (float x : pink.Channels[0]) ASSERT_FLOAT_EQ(x, static_cast<float>(twin.GetSample()) * LevelToFactor(-20));
  // 1/3-octave bands of pink noise are flat (slow time weighting: the fast one holds the last eighth of a
  // second, too little noise in a 29 Hz wide band for a steady reading).
  const auto doc = Run("rta --file " + File("p.wav") + " --speed slow --json").Json();
  // Pink noise has equal energy per relative bandwidth, so the 125 Hz and 4 kHz bands must agree
  // within 2.5 dB.
  EXPECT_NEAR(Band(doc, 125)["level_db"].get<double>(), Band(doc, 4000)["level_db"].get<double>(), 2.5);
}

// The self-test passes here: every check with its margin, in text and as JSON.
TEST_F(Cli, SelfTestPassesAndShowsItsMargins) {
  // The text report must carry the tally and a line for each check that starts with its result.
  const TCliRun t = Run("selftest");
  ASSERT_EQ(t.ExitCode, 0) << t.Err;
  EXPECT_NE(t.Out.find("All 22 checks passed."), std::string::npos) << t.Out;
  EXPECT_NE(t.Out.find("  pass  1/12 octave bank: relative attenuation, IEC 61260-1 class 1"), std::string::npos);
  const auto doc = Run("selftest --json").Json();
  EXPECT_TRUE(doc["passed"].get<bool>());
  // The JSON must list the same 22 checks that the text counts.
  ASSERT_EQ(doc["checks"].size(), 22u);
  for (const auto& c : doc["checks"]) {
    EXPECT_TRUE(c["passed"].get<bool>()) << c["name"];
    EXPECT_GT(c["margin"].get<double>(), 0.0) << c["name"];
  }
}

TEST_F(Cli, FileAtAnotherRateIsResampledAndSaysSo) {
  // The file is written at 44100 Hz, so the analyser, which runs at 48000 Hz, has to resample it
  // and say so on standard error.
  ASSERT_EQ(Run("generate sine --freq 1000 --rate 44100 --out " + File("s44.wav")).ExitCode, 0);
  const TCliRun r = Run("rta --file " + File("s44.wav") + " --json");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Err.find("resampled to 48000 Hz"), std::string::npos) << r.Err;
  // Resampling must not change the level: the 1 kHz band still reads -3.01 dB.
  EXPECT_NEAR(Band(r.Json(), 1000)["level_db"].get<double>(), -3.01, 0.05);
}

TEST_F(Cli, BadInputFailsWithOneLineAndUsageErrorsWithExit2) {
  ASSERT_EQ(Run("generate sine --out " + File("m.wav")).ExitCode, 0);
  // A file with a .wav name but plain text inside.
  std::ofstream(File("text.wav")) << "this is not a sound file\n";
  std::vector<float> broken(4800, 0.1f);
  // Index 99 is the 100th sample, which is how the error message names it.
  broken[99] = std::numeric_limits<float>::quiet_NaN();
  TSoundFile::WriteMonoFloatWav(File("nan.wav"), broken, 48000);
  struct TCase {
    std::string Args;
    int Exit;
    std::string Says;
  };
  // Exit 1 is for inputs that fail when used, such as missing or unreadable files, unknown devices
  // or unwritable targets. Exit 2 is for arguments the command line itself rejects.
  const std::vector<TCase> cases{
      {"rta --file " + File("missing.wav"), 1, "missing.wav"},
      {"rta --file " + File("text.wav"), 1, "text.wav"},
      {"rta --file " + File("m.wav") + " --channel 2", 1, "channel 2"},
      {"rta --device \"No such interface\" --seconds 1", 1, "No such interface"},
      {"rta --octave 3", 2, "--file or --device"},
      {"rta --file " + File("m.wav") + " --device \"Virtual interface\" --seconds 1", 2, "--file or --device"},
      {"rta --device \"Virtual interface\"", 2, "--seconds"},
      {"rta --file " + File("m.wav") + " --seconds 2", 2, "--device only"},
      {"rta --file " + File("m.wav") + " --octave 5", 2, "octave"},
      {"rta --file " + File("m.wav") + " --weighting B", 2, "weighting"},
      {"generate noise --out " + File("x.wav"), 2, "kind"},
      {"generate sine", 2, "--out"},
      {"generate pink --freq 100 --out " + File("x.wav"), 2, "--freq"},
      {"generate sweep --start 500 --stop 100 --out " + File("x.wav"), 2, "--start"},
      {"generate sine --out " + File("no/such/folder/x.wav"), 1, "x.wav"},
      {"rta --device \"\" --seconds 1", 1, "no audio interface"},
      {"rta --file " + File("nan.wav"), 1, "sample 100 of channel 1 is not a number"},
      {"rta --file " + File("m.wav") + " --channel 0", 2, "--channel: 0 is outside 1"},
      {"rta --file " + File("m.wav") + " --block 0", 2, "--block: 0 is outside 16"},
      {"rta --file " + File("m.wav") + " --block -5", 2, "--block"},
      {"rta --file " + File("m.wav") + " --block 1.5", 2, "not a whole number"},
      {"rta --device \"Virtual interface\" --seconds 0", 2, "--seconds"},
      {"rta --device \"Virtual interface\" --seconds nan", 2, "--seconds: nan is not a number"},
      {"rta --device \"Virtual interface\" --seconds 1 --input 11", 2, "--input"},
      {"rta --device \"Virtual interface\" --seconds 1 --signal sine --freq nan", 2, "--freq"},
      {"rta --device \"Virtual interface\" --seconds 1 --signal pink --signal-level inf", 2, "--signal-level"},
      {"generate sine --seconds nan --out " + File("x.wav"), 2, "--seconds: nan is not a number"},
      {"generate sine --seconds 1e12 --out " + File("x.wav"), 2, "--seconds"},
      {"generate sine --level nan --out " + File("x.wav"), 2, "--level"},
      {"generate sine --rate 44100.5 --out " + File("x.wav"), 2, "--rate"},
      {"generate sine --out " + Dir.string(), 1, "not a regular file"},
  };
  for (const auto& c : cases) {
    const TCliRun r = Run(c.Args);
    EXPECT_EQ(r.ExitCode, c.Exit) << c.Args << "\n" << r.Err;
    EXPECT_NE(r.Err.find(c.Says), std::string::npos) << c.Args << "\n" << r.Err;
    // Every failure, whatever its exit code, must write exactly one line to standard error.
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << c.Args << "\n" << r.Err;
  }
  // None of the refused generate commands may leave x.wav behind.
  EXPECT_FALSE(fs::exists(File("x.wav")));
}

// More samples than a WAV file holds are refused before anything is computed (the address space is
// limited here, so an attempt to compute them fails differently); a target that is no regular file is
// refused before the samples are computed and left as it was.
TEST_F(Cli, GenerateRefusesWhatCannotBeWritten) {
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &saved), 0);
  rlimit limited = saved;
  // The 2 GiB cap on the address space is set on this process and is inherited by the command it
  // starts; it is put back right after the run.
  limited.rlim_cur = rlim_t{1} << 31;
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &limited), 0);
  // One hour at 384000 Hz is more than the 2796 s the message names, so the command must refuse
  // with exit 2 and create no file.
  const TCliRun big = Run("generate pink --seconds 3600 --rate 384000 --out " + File("big.wav"));
  ::setrlimit(RLIMIT_AS, &saved);
  EXPECT_EQ(big.ExitCode, 2) << big.Err;
  EXPECT_NE(big.Err.find("do not fit in a WAV file (at most 2796 s at this rate)"), std::string::npos) << big.Err;
  EXPECT_FALSE(fs::exists(File("big.wav")));

  // A named pipe is no regular file, and opening it for writing with no reader would block, so the
  // command must refuse it and leave it in place.
  ASSERT_EQ(::mkfifo(File("pipe.wav").c_str(), 0600), 0);
  const TCliRun fifo = Run("generate sine --out " + File("pipe.wav"));
  EXPECT_EQ(fifo.ExitCode, 1);
  EXPECT_NE(fifo.Err.find("not a regular file"), std::string::npos) << fifo.Err;
  EXPECT_TRUE(fs::is_fifo(File("pipe.wav")));
  for (const auto& e : fs::directory_iterator(Dir)) {  // nothing half-written is left beside it
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "pipe.wav" || name.find("pipe.wav") == std::string::npos) << name;
  }

  // Through a symbolic link the file it names is written; the link stays.
  std::ofstream(File("real.wav")) << "old";
  // The relative target is resolved beside the link, inside Dir.
  fs::create_symlink("real.wav", File("link.wav"));
  ASSERT_EQ(Run("generate sine --seconds 0.1 --out " + File("link.wav")).ExitCode, 0);
  EXPECT_TRUE(fs::is_symlink(File("link.wav")));
  // 0.1 s at 48000 Hz is 4800 frames, and the three-byte text that was there is replaced.
  EXPECT_EQ(TSoundFile::Read(File("real.wav")).Frames(), 4800u);
}

TEST_F(Cli, DevicesListTheVirtualInterfaceFirstAsConfigured) {
  // The virtual interface takes its channel counts, block size and rates from VEMRA_VIRTUAL_ROOM,
  // and the listing must report them as given.
  const TCliRun r = Run("devices --json", "VEMRA_VIRTUAL_ROOM='inputs=8;outputs=2;block=512;rates=44100,96000'");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // The virtual interface must come first, ahead of any real device.
  const auto first = r.Json()["devices"][0];
  EXPECT_EQ(first["name"], "Virtual interface");
  EXPECT_EQ(first["inputs"], 8);
  EXPECT_EQ(first["outputs"], 2);
  EXPECT_EQ(first["buffer_size"], 512);
  EXPECT_EQ(first["sample_rates"], nlohmann::json({44100, 96000}));
  const TCliRun table = Run("devices");
  EXPECT_EQ(table.ExitCode, 0);
  EXPECT_NE(table.Out.find("Virtual interface"), std::string::npos);
  // The analyzer runs at 48000 Hz: an interface without it is refused with a reason.
  const TCliRun refused = Run("rta --device \"Virtual interface\" --seconds 1",
                           "VEMRA_VIRTUAL_ROOM='rates=44100,96000'");
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_NE(refused.Err.find("48000"), std::string::npos) << refused.Err;
  // The rejected room setting must be named in the listing's output.
  const TCliRun badRoom = Run("devices --json", "VEMRA_VIRTUAL_ROOM='rt60=long'");
  EXPECT_NE(badRoom.Out.find("rt60=long"), std::string::npos) << badRoom.Out;
}

TEST_F(Cli, LiveAnalysisOfTheVirtualInterface) {
  // The room hears its own output: a 1 kHz sine of amplitude 0.5 (-6 dB) arrives at -9.03 dB in its band.
  const TCliRun j = Run("rta --device \"Virtual interface\" --seconds 3 --json --signal sine --signal-level -6.0206 "
                     "--input 2",
                     "VEMRA_VIRTUAL_ROOM='noise=-90;tail=-99;latency=0;gain=0'");
  ASSERT_EQ(j.ExitCode, 0) << j.Err;
  const auto doc = j.Json();
  // The 3.01 dB between -6.02 dB and -9.03 dB is a sine's peak-to-RMS ratio of 1/√2.
  EXPECT_NEAR(Band(doc, 1000)["level_db"].get<double>(), -9.03, 0.1);
  EXPECT_NEAR(doc["rms_db"].get<double>(), -9.03, 0.1);
  EXPECT_NEAR(doc["peak_db"].get<double>(), -9.03, 0.1);  // the highest of the once-a-second RMS values
  // Without a signal it hears its noise floor; the table shows one live line per second.
  const TCliRun t = Run("rta --device \"Virtual interface\" --seconds 3", "VEMRA_VIRTUAL_ROOM='noise=-60'");
  ASSERT_EQ(t.ExitCode, 0) << t.Err;
  int lines = 0;
  std::istringstream out(t.Out);
  for (std::string line; std::getline(out, line);) {
    double sec = 0, rms = 0;
    // Only table rows count: a second and an RMS value, no Hz header, a time from 0.5 s to under 4
    // s and more than 40 characters.
    if (std::sscanf(line.c_str(), "%lf %lf", &sec, &rms) == 2 && line.find("Hz") == std::string::npos &&
        sec >= 0.5 && sec < 4.0 && line.size() > 40) {
      ++lines;
      EXPECT_NEAR(rms, -60.0, 1.0) << line;
    }
  }
  // Three seconds must give at least two such lines.
  EXPECT_GE(lines, 2) << t.Out;
  EXPECT_NE(t.Out.find("RMS -60."), std::string::npos) << t.Out;
}

TEST_F(Cli, ALostStreamEndsTheLiveAnalysisWithTheReason) {
  // The virtual interface stops delivering 0.5 s into a run meant to last 10 s.
  const TCliRun r = Run("rta --device \"Virtual interface\" --seconds 10 --json", "VEMRA_VIRTUAL_ROOM='fail_after=0.5'");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("stopped delivering audio after 0.5 s"), std::string::npos) << r.Err;
  // The reason is the only line on standard error, and no partial result is printed.
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  EXPECT_TRUE(r.Out.empty()) << r.Out;
}

// The live analysis reports how long the block handler took (measured inside it, every block) against
// the block period, and the interface's xruns; samples the level engine could not use are counted and
// said, the result stands.
TEST_F(Cli, LiveAnalysisReportsTheBlockHandlersTimeAndUnusableSamples) {
  const TCliRun j = Run("rta --device \"Virtual interface\" --seconds 2 --octave 12 --weighting A --json",
                        "VEMRA_VIRTUAL_ROOM='block=256'");
  ASSERT_EQ(j.ExitCode, 0) << j.Err;
  const auto doc = j.Json();
  const auto& t = doc["callback_time"];
  // 2 s of 256-frame blocks at 48000 Hz is 375 blocks, give or take 20.
  EXPECT_NEAR(t["blocks"].get<double>(), 2 * 48000 / 256, 20);
  // One block lasts 256 / 48000 s = 5333.3 µs.
  EXPECT_NEAR(t["block_period_us"].get<double>(), 1e6 * 256 / 48000, 1e-6);
  EXPECT_GT(t["p99_us"].get<double>(), 0.0);
  EXPECT_GE(t["max_us"].get<double>(), t["p99_us"].get<double>());
  EXPECT_GT(t["max_on_cpu_us"].get<double>(), 0.0);
  // Time on the CPU is part of the wall time, so its maximum may not exceed max_us.
  EXPECT_LE(t["max_on_cpu_us"].get<double>(), t["max_us"].get<double>());
  EXPECT_GT(t["mean_us"].get<double>(), 0.0);
  EXPECT_TRUE(doc["xruns"].is_number_unsigned());
  EXPECT_EQ(doc["unusable_samples"], 0);
  // The text output must report the block handler's time as well.
  const TCliRun text = Run("rta --device \"Virtual interface\" --seconds 1");
  EXPECT_NE(text.Out.find("Block handler: "), std::string::npos) << text.Out;

  std::vector<float> x(4800, 0.1f);
  // Two extreme samples among 4800 of value 0.1 must be counted as unusable, while the level of
  // the rest stays at 20·log10(0.1) = -20 dB.
  x[10] = 1e30f;
  x[20] = -2e7f;
  TSoundFile::WriteMonoFloatWav(File("loud.wav"), x, 48000);
  const TCliRun f = Run("rta --file " + File("loud.wav") + " --json");
  ASSERT_EQ(f.ExitCode, 0) << f.Err;
  EXPECT_EQ(f.Json()["unusable_samples"], 2);
  // Reading a file involves no block handler, so the timing report must be absent.
  EXPECT_FALSE(f.Json().contains("callback_time"));
  EXPECT_NEAR(f.Json()["rms_db"].get<double>(), -20.0, 0.01);
  EXPECT_NE(f.Err.find("2 input samples were not finite numbers"), std::string::npos) << f.Err;
}
