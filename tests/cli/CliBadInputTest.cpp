// Every command of vemra-cli given what a user gets wrong: a missing file, a folder instead of a file, an
// empty file, a file that is no such file, the wrong sample rate, options that are no number, infinite
// or huge, and output that cannot be written. Each time one clear line on stderr, exit 1 (failure) or 2
// (bad usage), nothing on stdout and nothing changed on disk.
#include "io/SoundFile.h"

#include "CliRun.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Fixture that, before each test, fills a temporary folder with the good and bad inputs the cases
// point at, and removes the folder again afterwards.
class CliBadInput : public ::testing::Test {
protected:
  void SetUp() override {
    // The process ID in the folder name keeps test processes that run at the same time from
    // sharing one folder.
    Dir = fs::temp_directory_path() / ("vemra-cli-bad-" + std::to_string(::getpid()));
    // Clears anything left in a folder of the same name, so the snapshot starts from exactly the
    // files made here.
    fs::remove_all(Dir);
    fs::create_directories(Dir / "folder");
    fs::create_directories(Dir / "config");
    // A settings file with known content sits in the config folder that every case uses, so a
    // command that wrote its settings despite failing would change the snapshot.
    std::ofstream(Dir / "config" / "Vemra.INI") << "[RTA]\nOctave=1\n";
    // The temporary stream is destroyed at the end of the statement, leaving a file of zero bytes.
    std::ofstream(Dir / "empty.wav");
    std::ofstream(Dir / "empty.txt");
    std::ofstream(Dir / "text.wav") << "this is not a sound file\n";
    // 9600 samples last 0.2 s at 48000 Hz; a step of 0.1 rad per sample gives a period of about
    // 62.8 samples, near 764 Hz at 48000 Hz, at half of full scale.
    std::vector<float> sine(9600);
    for (std::size_t i = 0; i < sine.size(); ++i)
      sine[i] = static_cast<float>(0.5 * std::sin(0.1 * static_cast<double>(i)));
    // The same samples at 44100 Hz, so room deconvolve can refuse this file for its sample rate
    // alone.
    TSoundFile::WriteMonoFloatWav(Dir / "rate44.wav", sine, 44100);
    // A valid sound file, also used as the parent of paths like sine.wav/x.wav, where an existing
    // regular file stands where a folder is needed.
    TSoundFile::WriteMonoFloatWav(Dir / "sine.wav", sine, 48000);
    // All-zero samples: a readable file that still gives room analyze no usable impulse response.
    TSoundFile::WriteMonoFloatWav(Dir / "silent.wav", std::vector<float>(9600, 0.0f), 48000);
  }
  void TearDown() override { fs::remove_all(Dir); }

  // Every file under Dir with its content.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    // Folders are recorded as "<folder>", so a new empty folder counts as a change as well as a
    // new or altered file; keys are paths relative to Dir in sorted map order, so two snapshots
    // compare equal regardless of directory iteration order.
    for (const auto& e : fs::recursive_directory_iterator(Dir))
      files[fs::relative(e.path(), Dir).string()] = e.is_regular_file() ? ReadFileText(e.path()) : "<folder>";
    return files;
  }
  // Wraps the full path in single quotes so it stays one argument on the command line, e.g.
  // P("folder") gives '<Dir>/folder'.
  std::string P(const std::string& Name) const { return "'" + (Dir / Name).string() + "'"; }

  fs::path Dir;
};

// One command line after the program name, the exit code it must give, a piece of text its stderr
// line must contain, and extra environment assignments.
struct TCase {
  std::string Args;
  int Exit;
  std::string Says;
  // Empty means the case runs with only the default config folder set.
  std::string Env = "";
};

}  // namespace

TEST_F(CliBadInput, EveryCommandRefusesWithOneLineAndChangesNothing) {
  // Valid sweep options, so in the deconvolve cases only the file argument or the one option under
  // test is wrong.
  const std::string decon = " --start 80 --stop 6000 --seconds 1";
  // Depth and height are valid, so each micdistance case fails on width or rt60 alone.
  const std::string room = "room micdistance --depth 5 --height 3";
  const std::vector<TCase> cases{
      // devices
      {"devices --bogus", 2, "--bogus"},
      // generate
      {"generate sine --out " + P("sine.wav/x.wav"), 1, "there is no folder"},
      {"generate sine --out " + P("folder"), 1, "not a regular file"},
      {"generate sine --freq 1e300 --out " + P("x.wav"), 2, "--freq"},
      {"generate sine --seconds inf --out " + P("x.wav"), 2, "--seconds: inf is not a number"},
      {"generate pink --rate 1e9 --out " + P("x.wav"), 2, "--rate"},
      {"generate sweep --start nan --out " + P("x.wav"), 2, "--start: nan is not a number"},
      // rta
      {"rta --file " + P("folder"), 1, "a folder"},
      {"rta --file " + P("empty.wav"), 1, "not a sound file"},
      {"rta --file " + P("sine.wav") + " --leq-window 1e12", 2, "--leq-window"},
      {"rta --file " + P("sine.wav") + " --octave 1e9", 2, "--octave: 1e9 is not one of 1, 3, 6, 9, 12"},
      {"rta --file " + P("sine.wav") + " --block 99999999999", 2, "--block"},
      {"rta --device \"Virtual interface\" --seconds 1e300", 2, "--seconds"},
      {"rta --device \"Virtual interface\" --seconds 1 --input 0", 2, "--input"},
      {"rta --device \"Virtual interface\" --seconds 1", 1, "rt60=long", "VEMRA_VIRTUAL_ROOM='rt60=long'"},
      // log: refused before anything is measured
      {"log --device \"Virtual interface\"", 2, "--minutes"},
      {"log --device \"Virtual interface\" --minutes 0", 2, "--minutes: 0 is outside"},
      {"log --device \"Virtual interface\" --minutes nan", 2, "--minutes: nan is not a number"},
      {"log --device \"Virtual interface\" --minutes 1 --interval 100", 2, "--interval: 100 is outside"},
      {"log --device \"Virtual interface\" --minutes 1 --mode loud", 2, "--mode"},
      {"log --device \"Virtual interface\" --minutes 1 --unit dB", 2, "--unit"},
      {"log --device \"Virtual interface\" --minutes 1 --csv " + P("folder"), 1, "it is a folder"},
      {"log --device \"Virtual interface\" --minutes 1 --vmry " + P("sine.wav/x.vmRY"), 1, "is not a folder"},
      {"log --device nothing --minutes 1", 1, "no audio interface \"nothing\""},
      {"log --device \"Virtual interface\" --minutes 1 --input 9", 1, "there is no input 9"},
      // curve
      {"curve " + P("missing.txt"), 1, "file not found"},
      {"curve " + P("folder"), 1, "folder"},
      {"curve " + P("empty.txt"), 1, "empty.txt"},
      {"curve " + P("sine.wav"), 1, "is not a number"},
      {"curve " + P("empty.txt") + " --octave nan", 2, "--octave: nan is not one of"},
      // settings
      {"settings show --bogus", 2, "--bogus"},
      {"settings set RTA/Octave=nan", 1, "is not a whole number"},
      {"settings set RTA/Octave=99999999999", 1, "is not a whole number"},
      {"settings set Mic/SPLOffset0=inf", 1, "is not a number"},
      {"settings set Mic/SPLOffset0=1e39", 1, "is too large"},
      {"settings set Mic/SPLOffset0=-1e39", 1, "is too large"},
      {"settings set RTA/Octave=1", 1, "Cannot write", "VEMRA_CONFIG_DIR=" + P("sine.wav/config")},
      // room analyze
      {"room analyze " + P("missing.wav"), 1, "file not found"},
      {"room analyze " + P("folder"), 1, "a folder"},
      {"room analyze " + P("empty.wav"), 1, "not a sound file"},
      {"room analyze " + P("silent.wav"), 1, "no usable impulse response"},
      {"room analyze " + P("sine.wav") + " --range nan", 2, "--range"},
      {"room analyze " + P("sine.wav") + " --room garage", 2, "--room"},
      // selftest
      {"selftest --fast", 2, "--fast"},
      // room open
      {"room open " + P("folder"), 1, "is a folder"},
      {"room open " + P("empty.wav"), 1, "File version wrong / no RT60 data"},
      {"room open " + P("sine.wav"), 1, "File version wrong / no RT60 data"},
      // room deconvolve
      {"room deconvolve " + P("missing.wav") + decon, 1, "file not found"},
      {"room deconvolve " + P("folder") + decon, 1, "a folder"},
      {"room deconvolve " + P("empty.wav") + decon, 1, "not a sound file"},
      {"room deconvolve " + P("rate44.wav") + decon, 1, "sample rate 44100 Hz"},
      {"room deconvolve " + P("sine.wav") + " --start 100 --stop 50 --seconds 1", 2, "--start < --stop"},
      {"room deconvolve " + P("sine.wav") + " --start 100 --stop 100 --seconds 1", 2, "--start < --stop"},
      {"room deconvolve " + P("sine.wav") + " --start 80 --stop 6000 --seconds 1e300", 2, "--seconds"},
      {"room deconvolve " + P("sine.wav") + decon + " --out " + P("folder"), 1, "not a regular file"},
      {"room deconvolve " + P("sine.wav") + decon + " --out " + P("sine.wav/ir.wav"), 1, "there is no folder"},
      // room micdistance
      {room + " --width -1 --rt60 0.5", 2, "--width: -1 is not greater than 0"},
      {room + " --width 0 --rt60 0.5", 2, "--width: 0 is not greater than 0"},
      {room + " --width 2 --rt60 0", 2, "--rt60: 0 is not greater than 0"},
      {room + " --width 2 --rt60 inf", 2, "--rt60: inf is not a number"},
      {room + " --width 1e300 --rt60 0.5", 2, "--width: 1e300 is greater than"},
      {room + " --width 2", 2, "--rt60"},
      // room measure: refused before anything is measured
      {"room measure --input 0", 2, "--input: 0 is outside"},
      {"room measure --level nan", 2, "--level: nan is not a whole number"},
      {"room measure --level 1e300", 2, "--level"},
      {"room measure --positions 1e12", 2, "--positions"},
      {"room measure --device nothing", 1, "no audio interface \"nothing\""},
      {"room measure --input 9", 1, "there is no input 9"},
      {"room measure --project " + P("folder"), 1, "it is a folder"},
      {"room measure --project " + P("sine.wav/p.vmR6"), 1, "is not a folder"},
      {"room measure --csv " + P("sine.wav/m.csv"), 1, "is not a folder"},
      {"room measure --ir-dir " + P("sine.wav"), 1, "is not a folder"},
      // calibrate
      {"calibrate spl --input 1", 2, "--device is required"},
      {"calibrate spl --device \"Virtual interface\"", 2, "--input is required"},
      {"calibrate spl --device \"Virtual interface\" --input 11", 2, "--input: 11 is outside"},
      {"calibrate spl --device \"Virtual interface\" --input 1 --seconds nan", 2, "--seconds: nan is not a number"},
      {"calibrate spl --device nothing --input 1", 1, "no audio interface \"nothing\""},
      {"calibrate spl --device \"Virtual interface\" --input 9", 1, "there is no input 9"},
      {"calibrate interface --device \"Virtual interface\" --level 5", 2, "--level: 5 is outside -30 ... 0"},
      {"calibrate interface --device \"Virtual interface\" --out " + P("folder"), 1, "it is a folder"},
      {"calibrate interface --device \"Virtual interface\" --out " + P("sine.wav/x.dlc"), 1, "is not a folder"},
      {"calibrate interface --device \"Virtual interface\"", 1, "Cannot write", "VEMRA_CONFIG_DIR=" + P("sine.wav/config")},
  };
  // Taken once before the loop; every case is compared with it, so a case that changes the disk
  // also makes every later case fail this check.
  const auto before = Snapshot();
  for (const TCase& c : cases) {
    // Every case gets the fixture's config folder; a case's own assignments follow it, separated
    // by a space.
    const std::string env = "VEMRA_CONFIG_DIR=" + P("config") + (c.Env.empty() ? "" : " " + c.Env);
    const TCliRun r = RunCli(c.Args, env);
    // Each expectation streams the command line and the output, so a failure shows which case
    // broke.
    EXPECT_EQ(r.ExitCode, c.Exit) << c.Args << "\n" << r.Err;
    EXPECT_NE(r.Err.find(c.Says), std::string::npos) << c.Args << "\n" << r.Err;
    // Exactly one newline on stderr: the refusal is a single line with nothing before or after it.
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << c.Args << "\n" << r.Err;
    // rfind from position 0 only matches at the start, so this checks that the line begins with
    // the program's prefix.
    EXPECT_EQ(r.Err.rfind("vemra-cli: ", 0), 0u) << c.Args << "\n" << r.Err;
    // A refused command must not print partial results on stdout.
    EXPECT_TRUE(r.Out.empty()) << c.Args << "\n" << r.Out;
    // Nothing under Dir may be created, removed or altered, including the config file and the
    // sound files used as fake parent folders.
    EXPECT_EQ(Snapshot(), before) << c.Args;
  }
}
