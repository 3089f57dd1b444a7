#include "calibration/SplCalibration.h"

#include "audio/TMeasurementSession.h"
#include "dsp/TLevelUnit.h"
#include "io/FormatFixed.h"
#include "io/NumberFormat.h"

#include <chrono>
#include <cmath>

std::string SplOffsetText(double Level, char DecimalSeparator) { return FormatFixed(Level, 4, 2, DecimalSeparator); }

TSplCalibrationResult MeasureSplOffset(TMeasurementSession& Session, TSplCalibrationOptions Options,
                                       const std::function<void(double Seconds)>& Progress) {
  const double rate = 48000.0;
  Session.CreateEngines(rate, SplCalibrationBandsPerOctave, twImpulse, 1);
  TAudioDispatcher& d = Session.Dispatcher();
  TMeasurementRequest request;
  request.SampleRate = rate;
  request.Analyzer.TimeWeight = twImpulse;
  request.Analyzer.ChannelInputMap[0] = Options.Input;
  request.Analyzer.MeasuredChannel = 0;
  request.Analyzer.SkipBlocks = 0;
  try {
    Session.Prepare(request);
    Session.SetOutput(TOutputSignal::Off, -144.0);
    Session.Start();
  } catch (const TASIOHostError& e) {
    Session.Stop();
    throw TSplCalibrationError(e.what());
  }

  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  auto lastProgress = start, lastBlockSeen = start;
  std::uint64_t blocks = 0;
  std::string failure;
  // Audio time, not wall-clock time: a free-running interface is done sooner, a slow one later.
  const auto audioSeconds = [&] { return static_cast<double>(d.BlockCount()) * Session.Host().BufferSize() / rate; };
  while (audioSeconds() < Options.Seconds) {
    d.Messages.WaitForMessages(20);
    d.Messages.AcknowledgeWakeup();
    while (auto m = d.Messages.Pop()) {
      if (m->Msg == WM_BANDLEVELS_READY) d.BandDataRequested.store(true, std::memory_order_release);
    }
    const auto now = clock::now();
    if (const std::string lost = Session.StreamLost(); !lost.empty()) {
      failure = lost;
      break;
    }
    if (d.BlockCount() != blocks) {
      blocks = d.BlockCount();
      lastBlockSeen = now;
    } else if (now - lastBlockSeen > std::chrono::seconds(3)) {
      failure = "the audio interface \"" + Session.Host().DriverName() + "\" delivers no audio";
      break;
    }
    if (Progress && now - lastProgress >= std::chrono::milliseconds(500)) {
      lastProgress = now;
      Progress(std::min(audioSeconds(), Options.Seconds));
    }
  }
  Session.Stop();
  if (!failure.empty()) throw TSplCalibrationError(failure);

  // The stream has stopped: the engine's levels after the last block.
  const TRTAEngineIEC1& engine = *Session.Engine(0);
  std::vector<float> centres(static_cast<std::size_t>(engine.BandCount())), levels(centres.size());
  engine.GetBandData(centres, levels);
  const int band = engine.GetBandindexZurF(static_cast<float>(SplCalibrationHz));
  if (band < 0) throw TSplCalibrationError("the analyzer has no bands");

  TBandCorrectionInput& corrections = Options.Corrections;
  corrections.MeasuredInput = Options.Input;
  corrections.BandFrequencies = centres;
  corrections.InterfaceCalibrationRunning = false;
  TBandCorrectionBuild build = BuildBandCorrection(corrections);

  TSplCalibrationResult r;
  const std::size_t j = static_cast<std::size_t>(band);
  r.BandHz = centres[j];
  r.CorrectionDb = j < build.BandCorrection.Y().size() ? build.BandCorrection.Y()[j] : 0.0f;
  // The bar the analyzer would draw in dBFS, without a display offset.
  r.LevelDb = TLevelUnit(0).BarLevel(levels[j], static_cast<float>(r.CorrectionDb), 0, 0.0);
  r.Messages = std::move(build.Messages);
  if (!std::isfinite(r.LevelDb) || r.LevelDb <= TLevelUnit(0).Floor()) {
    throw TSplCalibrationError("input " + std::to_string(Options.Input + 1) +
                               " hears nothing at 1 kHz: is the calibrator on its microphone and switched on?");
  }
  r.OffsetDb = TNumberFormat('.').ParseFloat(SplOffsetText(r.LevelDb)).value_or(r.LevelDb);
  return r;
}
