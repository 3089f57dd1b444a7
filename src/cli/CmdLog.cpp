// vemra-cli log: the level logger without windows. The live input of an interface is measured by the
// measurement session as in the analyzer window, and the logger's own sampling (TLevelLogger, the same as
// the logger window's) turns the broadband levels of every frame into one point per curve every
// sampling interval: RMS, peak, and Leq, running Leq or Lex,8h. Every point is printed as it comes; the
// CSV and logger files are written every minute and at the end, also when the stream breaks off or the
// run is interrupted (Ctrl+C), so no point that was shown is lost.
#include "CliCommand.h"
#include "FindDevice.h"
#include "LiveAnalysis.h"

#include "audio/TMeasurementSession.h"
#include "dsp/TBroadbandReadout.h"
#include "dsp/TLevelLogger.h"
#include "io/AtomicFile.h"
#include "io/LoggerFile.h"
#include "io/UILanguage.h"
#include "io/ini_data.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int AnalyzerRate = 48000;
// The first point comes 2 s after the start; each later one comes Interval milliseconds after the
// previous tick ends.
constexpr std::chrono::milliseconds kFirstPoint{2000};
// The files are rewritten this often, so a crash loses at most about a minute of points.
constexpr std::chrono::seconds kCheckpoint{60};

// Interval is in milliseconds and LeqWindow in seconds. A Block of 0 leaves the interface's own
// block length.
struct TLogOptions {
  std::string Device;
  int Input = 1;
  double Minutes = 0;
  std::string Weighting = "Z";
  std::string Mode = "leq";
  std::string Unit = "dBFS";
  std::string Csv, Vmry;
  int Interval = 300;
  int LeqWindow = 300;
  int Octave = 3;
  std::string Speed = "fast";
  int Block = 0;
  TSignalOptions Out;
};

// The signal handler only stores into this flag; the logging loop polls it each pass.
std::atomic<bool> StopRequested{false};
extern "C" void RequestStop(int) { StopRequested.store(true); }

// Ctrl+C and a polite kill end the run early; the points so far are written all the same.
class TStopOnSignal {
public:
  // The flag is cleared and the previous handlers kept. The destructor puts them back, on a normal
  // return and when an exception leaves RunLog. Copying is deleted so they are restored once.
  TStopOnSignal() {
    StopRequested.store(false);
    FInt = std::signal(SIGINT, RequestStop);
    FTerm = std::signal(SIGTERM, RequestStop);
  }
  ~TStopOnSignal() {
    std::signal(SIGINT, FInt);
    std::signal(SIGTERM, FTerm);
  }
  TStopOnSignal(const TStopOnSignal&) = delete;
  TStopOnSignal& operator=(const TStopOnSignal&) = delete;

private:
  void (*FInt)(int);
  void (*FTerm)(int);
};

// Any text other than sliding or lex gives Leq; the option check admits only the three names.
TLoggerMode ModeOf(const std::string& Mode) {
  return Mode == "sliding" ? TLoggerMode::RunningLeq : Mode == "lex" ? TLoggerMode::Lex8h : TLoggerMode::Leq;
}

// 0 is dBFS, 1 is dBFS-RMS, 2 is SPL; unknown text gives 0.
int UnitIndex(const std::string& Unit) { return Unit == "SPL" ? 2 : Unit == "dBFS-RMS" ? 1 : 0; }

int WeightingIndex(const std::string& Weighting) { return Weighting == "A" ? 1 : Weighting == "C" ? 2 : 0; }

double SecondsSince1970() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Only trailing spaces are cut, for example "Leq  " gives "Leq". A string of spaces alone comes
// back unchanged.
std::string Trimmed(const std::string& s) {
  const auto end = s.find_last_not_of(' ');
  return end == std::string::npos ? s : s.substr(0, end + 1);
}

// A 29-wide time column, then three 10-wide value columns. A break, or a curve with no value,
// prints "-". The output is flushed so a pipe sees each point at once.
void PrintPoint(double Time, const std::optional<float> (&Values)[3], bool Break) {
  std::printf("%-29s", LoggerTimeText(Time).c_str());
  for (const std::optional<float>& v : Values) {
    if (Break || !v)
      std::printf(" %10s", "-");
    else
      std::printf(" %10.2f", *v);
  }
  std::printf("\n");
  std::fflush(stdout);
}

void WriteFiles(const TLogOptions& o, const TLoggerRecording& Recording) {
  try {
    if (!o.Csv.empty()) WriteLoggerCSV(o.Csv, Recording);
    if (!o.Vmry.empty()) WriteLoggerFile(o.Vmry, Recording);
  } catch (const TLoggerFileError& e) {
    throw TCliError(e.what());
  }
}

void RunLog(const TLogOptions& o) {
  // Both files are checked before the device opens, so a bad path fails before any audio runs.
  for (const std::string& file : {o.Csv, o.Vmry}) {
    if (file.empty()) continue;
    try {
      TAtomicFile::CheckWritable(file);
    } catch (const TAtomicFileError& e) {
      throw TCliError(e.what());
    }
  }
  const TLoggerMode mode = ModeOf(o.Mode);
  // This is only a warning; the run goes on without A weighting.
  if (mode == TLoggerMode::Lex8h && o.Weighting != "A") {
    std::fprintf(stderr, "vemra-cli: %s\n",
                 Translate("A-weighting is off but needed for Lex,8h measurement! Select in RTA module A-weigthing "
                           "first.",
                           704)
                     .c_str());
  }
  // SPL dB needs the SPL offset found for the input with a calibrator (the settings of the program).
  const TLevelUnit unit(UnitIndex(o.Unit));
  // The settings are read only for SPL, where the input's stored offset is needed.
  if (unit.Index() == 2) ReadIniData();
  const float offset = unit.LevelOffset(IniData.MikKorr_SPLOffset[static_cast<std::size_t>(o.Input - 1)]);

  std::atomic<std::int32_t> signal{0};
  TMeasurementSession session(signal);
  TASIOHost& host = session.Host();
  OpenDevice(host, o.Device, AnalyzerRate, o.Input, o.Block);
  session.CreateEngines(AnalyzerRate, o.Octave, SpeedOf(o.Speed), 1);
  TMeasurementRequest request;
  request.SampleRate = AnalyzerRate;
  request.Analyzer.Weighting = WeightingOf(o.Weighting);
  request.Analyzer.TimeWeight = SpeedOf(o.Speed);
  request.Analyzer.LeqWindowSec = o.LeqWindow;
  request.Analyzer.ChannelInputMap[0] = o.Input - 1;
  request.Analyzer.MeasuredChannel = 0;
  // The skip count is the settings type's default, not a value read from the file.
  request.Analyzer.SkipBlocks = tinidataValues{}.ASIO_SkipStartBuffer;
  request.Analyzer.FloorLevel = static_cast<float>(unit.Floor());
  try {
    session.Prepare(request);
  } catch (const TASIOHostError& e) {
    throw TCliError(e.what());
  }
  PlaySignal(session, o.Out);
  TAudioDispatcher& d = session.Dispatcher();
  TRTAEngineIEC1& engine = *session.Engine(0);

  TLevelLogger log;
  TLoggerRecording recording;
  recording.Curves.resize(3);
  const auto titles = TLevelLogger::SeriesTitles(unit, WeightingIndex(o.Weighting), mode, o.LeqWindow);
  std::printf("%-29s", "Time");
  for (std::size_t k = 0; k < 3; ++k) {
    recording.Curves[k].Title = titles[k];
    std::printf(" %10s", Trimmed(titles[k]).c_str());
  }
  std::printf("\n");
  std::fflush(stdout);

  // The handlers are installed before the stream starts, so Ctrl+C during the whole run is caught.
  const TStopOnSignal stopOnSignal;
  try {
    session.Start();
  } catch (const TASIOHostError& e) {
    throw TCliError(e.what());
  }
  log.Clear(SecondsSince1970());
  recording.StartTime = log.StartTime();

  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  // The end follows from --minutes, for example 0.05 minutes gives 3 s after start.
  const auto end = start + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(o.Minutes * 60.0));
  auto nextTick = start + kFirstPoint;
  auto nextCheckpoint = start + kCheckpoint;
  auto lastProgress = start;
  std::uint64_t lastBlocks = 0;
  std::string failure;
  while (clock::now() < end && !StopRequested.load()) {
    d.Messages.WaitForMessages(20);
    // As the analyzer window: one set of levels per frame drawn (frames that came together are one).
    if (TakeFrames(d, nullptr) > 0) {
      if (const auto levels = TBroadbandReadout::Read(engine, offset, {})) log.Messdaten_add(*levels, SecondsSince1970());
    }
    const auto now = clock::now();
    // A lost stream ends the loop; the files are still written below before the error is thrown.
    if (const std::string e = session.StreamLost(); !e.empty()) {
      failure = e;
      break;
    }
    // This is a watchdog. If the block count stays unchanged for more than 3 s, the run ends as an
    // interface that delivers no audio.
    if (d.BlockCount() != lastBlocks) {
      lastBlocks = d.BlockCount();
      lastProgress = now;
    } else if (now - lastProgress > std::chrono::seconds(3)) {
      failure = "the audio interface \"" + host.DriverName() + "\" delivers no audio";
      break;
    }
    if (now >= nextTick) {
      const TLoggerTick tick = log.Tick(SecondsSince1970(), mode);
      if (tick.HasPoint) {
        TLevelLogger::Append(tick, recording);
        // A break in the recording prints a row of dashes at its time before the new point.
        if (tick.BreakAt) PrintPoint(*tick.BreakAt, {}, true);
        PrintPoint(tick.Time, {tick.Rms, tick.Peak, tick.Third}, false);
      }
      // The interval counts from the end of the tick, as in the window.
      nextTick = clock::now() + std::chrono::milliseconds(o.Interval);
    }
    if (now >= nextCheckpoint) {
      WriteFiles(o, recording);
      nextCheckpoint = now + kCheckpoint;
    }
  }
  // The stream is stopped and the files written on every way out of the loop: end of time, stop
  // request, or failure.
  session.Stop();
  WriteFiles(o, recording);
  const std::size_t points = recording.Curves[0].Points.size();
  if (!failure.empty()) {
    // The message mentions the written points only when a CSV or logger file was asked for.
    throw TCliError(failure + (o.Csv.empty() && o.Vmry.empty() ? "" : "; the points so far are written"));
  }
  if (StopRequested.load()) std::fprintf(stderr, "vemra-cli: stopped after %zu points\n", points);
}

const TCliCommand reg([](CLI::App& app) {
  auto o = std::make_shared<TLogOptions>();
  auto* cmd = app.add_subcommand("log", "Level logger: RMS, peak and Leq of an interface's input against the time of "
                                        "day, into CSV and logger (.vmRY) files");
  cmd->add_option("--device", o->Device, "Audio interface (name as vemra-cli devices shows it)")->required();
  cmd->add_option("--input", o->Input, "Input of the interface, from 1 (default 1)")
      ->check(WholeNumberIn(1, TAudioDispatcher::MaxInputs));
  // From 3 s up to 10080 minutes, a week.
  cmd->add_option("--minutes", o->Minutes, "How long to log")->required()->check(NumberIn(0.05, 10080.0));
  cmd->add_option("--weighting", o->Weighting, "Frequency weighting Z, A or C (default Z)")
      ->check(CLI::IsMember({"Z", "A", "C"}));
  cmd->add_option("--mode", o->Mode, "Third curve: leq (since the start), sliding (over --leq-window) or lex "
                                     "(Lex,8h; needs A weighting) (default leq)")
      ->check(CLI::IsMember({"leq", "sliding", "lex"}));
  cmd->add_option("--unit", o->Unit, "Level unit: dBFS, dBFS-RMS, or SPL (with the input's SPL offset from the "
                                     "settings) (default dBFS)")
      ->check(CLI::IsMember({"dBFS", "dBFS-RMS", "SPL"}));
  cmd->add_option("--csv", o->Csv, "CSV file of the points (time and the three curves)");
  cmd->add_option("--vmry", o->Vmry, "Logger file of the points, for the logger window");
  cmd->add_option("--interval", o->Interval, "Sampling interval in milliseconds (default 300)")
      ->check(WholeNumberIn(300, 3600000));
  cmd->add_option("--leq-window", o->LeqWindow, "Sliding-Leq window in seconds (default 300)")
      ->check(WholeNumberIn(1, 36000));
  cmd->add_option("--octave", o->Octave, "Bands per octave the Leq is summed from: 1, 3, 6, 9 or 12 (default 3)")
      ->check(WholeNumberOneOf({1, 3, 6, 9, 12}));
  cmd->add_option("--speed", o->Speed, "Time weighting: impulse, fast, slow, smooth100, smooth20 (default fast)")
      ->check(CLI::IsMember({"impulse", "fast", "slow", "smooth100", "smooth20"}));
  cmd->add_option("--block", o->Block, "Block length in samples (default: the interface's own)")
      ->check(WholeNumberIn(16, 16384));
  AddSignalOptions(*cmd, o->Out);
  cmd->callback([o] { RunLog(*o); });
});

}  // namespace
