// vemra-cli rta: the real-time analyzer without windows. The live input of an audio interface is measured
// by the measurement session exactly as in the analyzer window; a sound file goes block by block through
// the same block handler (TAudioDispatcher), set up the same way. Either way the measured channel's level
// engine is fed there, and its band levels arrive by the same 0x464 hand-over the display uses.
#include "CliCommand.h"
#include "FindDevice.h"
#include "LiveAnalysis.h"

#include "audio/TMeasurementSession.h"
#include "dsp/Resample.h"
#include "io/SoundFile.h"
#include "io/ini_data.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every analysis runs at this rate: files at another rate are resampled to it, the device is
// opened at it, and it is printed and written to the JSON as sample_rate.
constexpr int AnalyzerRate = 48000;

// The CLI::Option pointers let RunRta tell a given option from its default through count();
// Channel and Input are counted from 1.
struct TRtaOptions {
  std::string File;
  int Channel = 1;
  std::string Device;
  int Input = 1;
  // Stays 0 for --file: --device requires --seconds, checked to lie in 0.1 to 86400.
  double Seconds = 0;
  int Octave = 3;
  std::string Weighting = "Z";
  std::string Speed = "fast";
  // Used as given for files; for --device it reaches OpenDevice only when --block was given, and
  // is otherwise passed as 0.
  int Block = 1024;
  int LeqWindow = 600;
  bool Json = false;
  TSignalOptions Out;
  CLI::Option* FileOpt = nullptr;
  CLI::Option* DeviceOpt = nullptr;
  CLI::Option* ChannelOpt = nullptr;
  CLI::Option* InputOpt = nullptr;
  CLI::Option* SecondsOpt = nullptr;
  CLI::Option* BlockOpt = nullptr;
};

// The analyzer as the options describe it, measuring MeasuredInput (0-based) on channel 1. RunSeconds: how
// long the analysis runs at most. A sliding-Leq window longer than that gives the same result as one just
// longer than the run, which is what the ring is given room for.
TAnalyzerSettings AnalyzerSettings(const TRtaOptions& o, int MeasuredInput, double RunSeconds) {
  TAnalyzerSettings a;
  a.Weighting = WeightingOf(o.Weighting);
  a.TimeWeight = SpeedOf(o.Speed);
  // Example: --leq-window 600 and a 12.3 s run give min(600, ceil(12.3) + 1) = 14 s; a 1000 s run
  // gives min(600, 1001) = 600 s.
  a.LeqWindowSec = static_cast<int>(std::min<double>(o.LeqWindow, std::ceil(RunSeconds) + 1.0));
  // Analyzer channel 0 reads input MeasuredInput; for a file that is 0, the single channel fed to
  // the block handler.
  a.ChannelInputMap[0] = MeasuredInput;
  a.MeasuredChannel = 0;
  return a;
}

// Centres and Levels are indexed by band alike; Print walks Centres.size() and indexes Levels with
// it.
struct TRtaResult {
  std::vector<float> Centres, Levels;
  float Rms = 0, Peak = 0, Leq = 0, LeqSliding = 0;
  std::uint64_t UnusableSamples = 0;
  // Live input only: how long the block handler took per block, against the block period.
  std::optional<TCallbackTimeStats> CallbackTime;
  // Filled, like CallbackTime and XRuns, by RunDevice only.
  double BlockPeriodUs = 0;
  std::uint64_t XRuns = 0;
};

// Example: 1 gives "1/1", 3 gives "1/3".
std::string OctaveLabel(int n) { return n == 1 ? "1/1" : "1/" + std::to_string(n); }

void Print(const TRtaOptions& o, TRTAEngineIEC1& Engine, const TRtaResult& r) {
  if (o.Json) {
    nlohmann::json bands = nlohmann::json::array();
    for (std::size_t j = 0; j < r.Centres.size(); ++j) {
      bands.push_back({{"centre", r.Centres[j]},
                       {"nominal", Engine.IEC_RoundFreqCursorAnzeige(static_cast<int>(j), o.Octave)},
                       {"level_db", r.Levels[j]}});
    }
    nlohmann::json doc{{"sample_rate", AnalyzerRate}, {"octave", o.Octave},   {"weighting", o.Weighting},
                       {"speed", o.Speed},            {"bands", bands},       {"rms_db", r.Rms},
                       {"peak_db", r.Peak},           {"leq_db", r.Leq},      {"leq_sliding_db", r.LeqSliding}};
    // Written even when it is 0.
    doc["unusable_samples"] = r.UnusableSamples;
    // CallbackTime is set only by RunDevice, so callback_time and xruns appear in the JSON for a
    // device run only.
    if (r.CallbackTime) {
      doc["callback_time"] = {{"blocks", r.CallbackTime->Blocks},   {"max_us", r.CallbackTime->MaxUs},
                              {"p99_us", r.CallbackTime->P99Us},    {"mean_us", r.CallbackTime->MeanUs},
                              {"max_on_cpu_us", r.CallbackTime->MaxOnCpuUs},
                              {"block_period_us", r.BlockPeriodUs}};
      doc["xruns"] = r.XRuns;
    }
    std::cout << doc.dump(2) << "\n";
    return;
  }
  std::printf("%s octave, weighting %s, speed %s, %d Hz\n", OctaveLabel(o.Octave).c_str(), o.Weighting.c_str(),
              o.Speed.c_str(), AnalyzerRate);
  std::printf("%10s %10s %10s\n", "Centre Hz", "Nominal", "Level dB");
  for (std::size_t j = 0; j < r.Centres.size(); ++j) {
    std::printf("%10.0f %10g %10.2f\n", r.Centres[j], Engine.IEC_RoundFreqCursorAnzeige(static_cast<int>(j), o.Octave),
                r.Levels[j]);
  }
  std::printf("RMS %.2f dBFS   Peak %.2f dBFS   Leq %.2f dBFS   Sliding Leq (%d s) %.2f dBFS\n", r.Rms, r.Peak,
              r.Leq, o.LeqWindow, r.LeqSliding);
  if (r.CallbackTime) {
    std::printf("Block handler: %llu blocks, max %.0f \u00b5s, 99 %% within %.0f \u00b5s, mean %.0f \u00b5s of a %.0f "
                "\u00b5s block period (longest on the processor %.0f \u00b5s); %llu xruns\n",
                static_cast<unsigned long long>(r.CallbackTime->Blocks), r.CallbackTime->MaxUs, r.CallbackTime->P99Us,
                r.CallbackTime->MeanUs, r.BlockPeriodUs, r.CallbackTime->MaxOnCpuUs,
                static_cast<unsigned long long>(r.XRuns));
  }
}

// Samples the level engine could not use are said on stderr (the result stands).
void WarnUnusable(const TRtaResult& r) {
  if (r.UnusableSamples == 0) return;
  std::fprintf(stderr, "vemra-cli: %llu input samples were not finite numbers (or beyond 120 dB above full scale) "
                       "and were taken as 0\n",
               static_cast<unsigned long long>(r.UnusableSamples));
}

void RunFile(const TRtaOptions& o) {
  TSoundFile file;
  try {
    file = TSoundFile::Read(o.File);
  } catch (const TSoundFileError& e) {
    throw TCliError(e.what());
  }
  const int channels = static_cast<int>(file.Channels.size());
  // The lower bound of 1 is kept by the --channel check.
  if (o.Channel > channels) {
    throw TCliError(o.File + " has " + std::to_string(channels) + (channels == 1 ? " channel" : " channels") +
                    "; there is no channel " + std::to_string(o.Channel));
  }
  // Only the chosen channel is kept and moved out of the file.
  std::vector<float> x = std::move(file.Channels[static_cast<std::size_t>(o.Channel - 1)]);
  // After this an empty file cannot reach the resampler or the block loop, and the run length
  // handed to AnalyzerSettings is above zero.
  if (x.empty()) throw TCliError(o.File + " holds no samples");
  // The first non-finite sample rejects the whole file and is reported counted from 1: index 0 is
  // "sample 1".
  if (const auto bad = std::find_if(x.begin(), x.end(), [](float v) { return !std::isfinite(v); }); bad != x.end()) {
    throw TCliError(o.File + ": sample " + std::to_string(bad - x.begin() + 1) + " of channel " +
                    std::to_string(o.Channel) + " is not a number");
  }
  // Resampling happens only when the rates differ; its runtime_error becomes a CLI error.
  if (file.SampleRate != AnalyzerRate) {
    std::fprintf(stderr, "vemra-cli: %s is sampled at %d Hz; resampled to %d Hz for the analysis\n", o.File.c_str(),
                 file.SampleRate, AnalyzerRate);
    try {
      x = ResampleTo(x, file.SampleRate, AnalyzerRate);
    } catch (const std::runtime_error& e) {
      throw TCliError(e.what());
    }
  }

  std::atomic<std::int32_t> signal{0};
  TAudioDispatcher d(signal);
  // Engines, buffers and analyzer settings are all set up, in this order, before the first block
  // is fed.
  d.CreateEngines(static_cast<float>(AnalyzerRate), o.Octave, SpeedOf(o.Speed), 1);
  d.PrepareBuffers(o.Block, 1, static_cast<float>(AnalyzerRate), -120.0f);
  // Run length in seconds: 480000 samples at 48000 Hz give 10 s, so the sliding-Leq window is at
  // most 11 s.
  d.ArmAnalyzer(AnalyzerSettings(o, 0, static_cast<double>(x.size()) / AnalyzerRate));
  TRTAEngineIEC1& engine = *d.RTAEngineIEC1[0];
  // No interface is opened for a file; this one buffer is the block handler's single output
  // channel for every block.
  std::vector<float> silence(static_cast<std::size_t>(o.Block), 0.0f);
  float* out[1] = {silence.data()};
  for (std::size_t pos = 0; pos < x.size(); pos += static_cast<std::size_t>(o.Block)) {
    // The last block may be shorter: 2500 samples with --block 1024 are fed as 1024, 1024 and 452.
    const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(o.Block), x.size() - pos));
    const float* in[1] = {x.data() + pos};
    d.AsioHostBufferSwitch32(in, out, n);
    // Drained after every block without copying the levels; the final levels are read from
    // d.BandLevels[0] after the loop.
    TakeFrames(d, nullptr);
  }
  TRtaResult r;
  r.Centres = d.BandCentres;
  r.Levels = d.BandLevels[0];
  r.Rms = Readout(engine, exRMS);
  r.Peak = Readout(engine, exPeak);
  r.Leq = Readout(engine, exLeq);
  r.LeqSliding = Readout(engine, exLeqSliding);
  // Counted by the engine over the whole file.
  r.UnusableSamples = engine.UnusableSamples();
  WarnUnusable(r);
  Print(o, engine, r);
}

// The band levels as one line of at most 31 block characters (the loudest band of each group): a full
// block at 0 dBFS, one step less for every 12 dB below, blank at -96 dB and lower.
std::string Spark(const std::vector<float>& Levels) {
  static const char* steps[] = {" ", "\u2581", "\u2582", "\u2583", "\u2584", "\u2585", "\u2586", "\u2587", "\u2588"};
  // group is the band count divided by 31, rounded up: 31 bands give 1, 61 give 2, 121 give 4, so
  // at most 31 characters result; an empty vector gives 0 and an empty string.
  const std::size_t group = (Levels.size() + 30) / 31;
  std::string s;
  for (std::size_t j = 0; j < Levels.size(); j += group) {
    // Starts below -96 dB, so a group holding only very low levels maps to the blank step.
    float l = -200.0f;
    for (std::size_t k = j; k < std::min(Levels.size(), j + group); ++k) l = std::max(l, Levels[k]);
    // Example: -30 dB gives lround(66 / 12) = lround(5.5) = 6; -96 dB gives 0, 0 dB gives 8, and
    // levels above 0 dB are clamped to 8.
    const int step = std::clamp(static_cast<int>(std::lround((l + 96.0f) / 12.0f)), 0, 8);
    s += steps[step];
  }
  return s;
}

void RunDevice(const TRtaOptions& o) {
  std::atomic<std::int32_t> signal{0};
  TMeasurementSession session(signal);
  TASIOHost& host = session.Host();
  // Block size 0 when --block was not given.
  OpenDevice(host, o.Device, AnalyzerRate, o.Input, o.BlockOpt->count() > 0 ? o.Block : 0);
  session.CreateEngines(AnalyzerRate, o.Octave, SpeedOf(o.Speed), 1);
  TMeasurementRequest request;
  request.SampleRate = AnalyzerRate;
  // --input counts from 1, the analyzer from 0; --seconds as the run length caps the sliding-Leq
  // window.
  request.Analyzer = AnalyzerSettings(o, o.Input - 1, o.Seconds);
  // Like the analyzer window: the first blocks after the start only settle the band filters.
  request.Analyzer.SkipBlocks = tinidataValues{}.ASIO_SkipStartBuffer;
  try {
    session.Prepare(request);
  } catch (const TASIOHostError& e) {
    throw TCliError(e.what());
  }
  // The output signal is set after Prepare and before the stream starts.
  PlaySignal(session, o.Out);
  TAudioDispatcher& d = session.Dispatcher();
  TRTAEngineIEC1& engine = *session.Engine(0);

  // The header is printed in text mode only and flushed, so it appears before the first measured
  // line even when stdout is a pipe.
  if (!o.Json) {
    std::printf("%s, input %d, %d Hz, block %d, %s octave, weighting %s, speed %s%s\n", host.DriverName().c_str(),
                o.Input, AnalyzerRate, host.BufferSize(), OctaveLabel(o.Octave).c_str(), o.Weighting.c_str(),
                o.Speed.c_str(), o.Out.Signal == "off" ? "" : (", playing " + o.Out.Signal).c_str());
    std::printf("%6s %9s %9s %9s %9s %9s  %s\n", "t s", "RMS dBFS", "Peak", "Leq", "Sl. Leq", "Input pk",
                "bands 20 Hz ... 20 kHz, 12 dB a step up to 0 dBFS");
    std::fflush(stdout);
  }
  try {
    session.Start();
  } catch (const TASIOHostError& e) {
    throw TCliError(e.what());
  }
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  // The deadline takes fractional seconds: --seconds 2.5 stops the loop 2.5 s after the start.
  const auto end = start + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(o.Seconds));
  auto nextLine = start + std::chrono::seconds(1);
  auto lastProgress = start;
  // readRms weights each one-second RMS reading by the blocks processed since the previous
  // reading, in power. Example: -20 dB over 47 blocks and -10 dB over 47 blocks average to
  // (0.01·47 + 0.1·47) / 94 = 0.055, about -12.6 dB.
  std::uint64_t lastBlocks = 0, rmsBlocksAtRead = 0;
  double rmsEnergy = 0, rmsBlocks = 0;
  // Starts with the current levels, so Spark has something to draw before the first frame is
  // taken.
  std::vector<float> latest = d.BandLevels[0];
  std::string failure;
  auto readRms = [&] {
    const float l = Readout(engine, exRMS);
    const std::uint64_t blocks = d.BlockCount();
    const double count = static_cast<double>(blocks - rmsBlocksAtRead);
    rmsBlocksAtRead = blocks;
    rmsEnergy += std::pow(10.0, l / 10.0) * count;
    rmsBlocks += count;
    return l;
  };
  while (clock::now() < end) {
    d.Messages.WaitForMessages(50);
    TakeFrames(d, &latest);
    const auto now = clock::now();
    // A non-empty text from StreamLost ends the loop, and that text becomes the error.
    if (const std::string e = session.StreamLost(); !e.empty()) {
      failure = e;
      break;
    }
    // Each change of BlockCount resets the stall clock; more than 3 s without a new block ends the
    // run with an error.
    if (d.BlockCount() != lastBlocks) {
      lastBlocks = d.BlockCount();
      lastProgress = now;
    } else if (now - lastProgress > std::chrono::seconds(3)) {
      failure = "the audio interface \"" + host.DriverName() + "\" delivers no audio";
      break;
    }
    // Once a second the RMS of that second, as the analyzer window reads it (the peak is the highest of
    // them), with --json as well; without it also the live line.
    if (now >= nextLine) {
      // Read in JSON mode too, so the final average RMS covers every second; JSON mode then skips
      // the live line.
      const float rms = readRms();
      // Advancing by a whole second rather than from now keeps the lines on the start's one-second
      // grid; a late pass is caught up by the next passes.
      nextLine += std::chrono::seconds(1);
      if (o.Json) continue;
      // The input's sample peak in the last block, as the analyzer window's input level panels show it.
      const float inputPeak = d.InputPeaks[static_cast<std::size_t>(o.Input - 1)].load(std::memory_order_relaxed);
      std::printf("%6.1f %9.2f %9.2f %9.2f %9.2f %9.2f  %s\n", std::chrono::duration<double>(now - start).count(), rms,
                  Readout(engine, exPeak), Readout(engine, exLeq), Readout(engine, exLeqSliding),
                  20.0 * std::log10(std::max(inputPeak, 1e-10f)), Spark(latest).c_str());
      std::fflush(stdout);
    }
  }
  // The stream is stopped before any failure is reported.
  session.Stop();
  if (!failure.empty()) throw TCliError(failure);
  // Catches a run with no block at all, e.g. one shorter than the 3 s stall limit.
  if (d.BlockCount() == 0) throw TCliError("the audio interface \"" + host.DriverName() + "\" delivered no audio");

  TRtaResult r;
  // Sized from the engine's band count before GetBandData fills both vectors.
  r.Centres.resize(static_cast<std::size_t>(engine.BandCount()));
  r.Levels.resize(r.Centres.size());
  engine.GetBandData(r.Centres, r.Levels);  // the stream has stopped: the levels after the last block
  // Adds the blocks since the last once-a-second reading to the average.
  readRms();
  // With no block counted the result is -600; the floor of 1e-60 also gives -600 dB instead of
  // taking log10 of 0.
  r.Rms = rmsBlocks > 0 ? static_cast<float>(10.0 * std::log10(std::max(rmsEnergy / rmsBlocks, 1e-60))) : -600.0f;
  r.Peak = Readout(engine, exPeak);
  r.Leq = Readout(engine, exLeq);
  r.LeqSliding = Readout(engine, exLeqSliding);
  r.UnusableSamples = engine.UnusableSamples();
  r.CallbackTime = d.CallbackTime.Stats();
  // Example: a 1024-sample buffer at 48000 Hz gives a period of about 21333 µs.
  r.BlockPeriodUs = 1e6 * host.BufferSize() / AnalyzerRate;
  r.XRuns = host.XRunCount();
  // A blank line separates the live lines from the summary.
  if (!o.Json) std::printf("\n");
  WarnUnusable(r);
  Print(o, engine, r);
}

void RunRta(const TRtaOptions& o) {
  // Exactly one of --file and --device must be given; both or neither is a usage error.
  const bool file = o.FileOpt->count() > 0, device = o.DeviceOpt->count() > 0;
  if (file == device) throw TCliUsageError("rta needs either --file or --device");
  // o.Out.Given() covers --signal, --signal-level and --freq.
  if (file && (o.InputOpt->count() || o.SecondsOpt->count() || o.Out.Given())) {
    throw TCliUsageError("--input, --seconds, --signal, --signal-level and --freq apply to --device only");
  }
  if (device && o.ChannelOpt->count()) throw TCliUsageError("--channel applies to --file only");
  if (device && o.SecondsOpt->count() == 0) throw TCliUsageError("--device needs --seconds");
  if (file) {
    RunFile(o);
  } else {
    RunDevice(o);
  }
}

// The options live in a shared_ptr captured by the callback, so they outlive this registration
// lambda until the subcommand runs.
const TCliCommand reg([](CLI::App& app) {
  auto o = std::make_shared<TRtaOptions>();
  auto* cmd = app.add_subcommand("rta", "Fractional-octave analysis of a sound file or of an interface's input");
  o->FileOpt = cmd->add_option("--file", o->File, "Sound file to analyse");
  o->ChannelOpt = cmd->add_option("--channel", o->Channel, "Channel of the file, from 1 (default 1)")
                      ->check(WholeNumberIn(1, 1024));
  o->DeviceOpt = cmd->add_option("--device", o->Device, "Audio interface (name as vemra-cli devices shows it)");
  o->InputOpt = cmd->add_option("--input", o->Input, "Input of the interface, from 1 (default 1)")
                    ->check(WholeNumberIn(1, TAudioDispatcher::MaxInputs));
  o->SecondsOpt = cmd->add_option("--seconds", o->Seconds, "How long to measure the interface")
                      ->check(NumberIn(0.1, 86400.0));
  cmd->add_option("--octave", o->Octave, "Bands per octave: 1, 3, 6, 9 or 12 (default 3)")
      ->check(WholeNumberOneOf({1, 3, 6, 9, 12}));
  cmd->add_option("--weighting", o->Weighting, "Frequency weighting Z, A or C (default Z)")
      ->check(CLI::IsMember({"Z", "A", "C"}));
  cmd->add_option("--speed", o->Speed, "Time weighting: impulse, fast, slow, smooth100, smooth20 (default fast)")
      ->check(CLI::IsMember({"impulse", "fast", "slow", "smooth100", "smooth20"}));
  o->BlockOpt = cmd->add_option("--block", o->Block, "Block length in samples (default 1024; for --device the "
                                                     "interface's own unless given)")
                    ->check(WholeNumberIn(16, 16384));
  cmd->add_option("--leq-window", o->LeqWindow, "Sliding-Leq window in seconds (default 600)")
      ->check(WholeNumberIn(1, 86400));
  AddSignalOptions(*cmd, o->Out);
  cmd->add_flag("--json", o->Json, "Print one JSON document");
  cmd->callback([o] { RunRta(*o); });
});

}  // namespace
