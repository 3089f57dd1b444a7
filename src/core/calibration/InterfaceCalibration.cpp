/*
 * Runs the interface calibration headless on one session, in order: a sine level check on input 1,
 * a sweep with every band's highest level held, the held levels turned into a curve referred to 1
 * kHz, and an optional write of that curve. The dispatcher's held input peak and held band levels
 * carry the measurements from each stream to the judging code. Every failure becomes a
 * TCalibrationError.
 */
#include "calibration/InterfaceCalibration.h"

#include "calibration/CalibrationStream.h"
#include "calibration/audio_ASCII_Import.h"
#include "dsp/InputPeakClass.h"
#include "io/AtomicFile.h"

#include <cmath>
#include <cstdio>

namespace {

std::string Db(float Peak) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", 20.0 * std::log10(std::max(static_cast<double>(Peak), 1e-10)));
  return text;
}

}  // namespace

TCalibrationLevel JudgeCalibrationLevel(float Peak) {
  // The verdict is cast directly, so its numbers must match TooLow, Ok and TooHigh (-1, 0, 1).
  return static_cast<TCalibrationLevel>(InputLevelVerdict(ClassifyInputPeak(Peak)));
}

std::string CalibrationLevelText(TCalibrationLevel Level, float Peak) {
  switch (Level) {
    case TCalibrationLevel::TooLow:
      // The limits are formatted the same way as the peak: 0.04 prints as -28.0 and 0.85 as -1.4
      // dBFS.
      return "Level too low at input 1: peak " + Db(Peak) + " dBFS, needs more than " + Db(0.04f) + " dBFS.";
    case TCalibrationLevel::TooHigh:
      return "Level too high at input 1: peak " + Db(Peak) + " dBFS, must not exceed " + Db(0.85f) + " dBFS.";
    case TCalibrationLevel::Ok:
      break;
  }
  return {};
}

bool MakeInterfaceCalibrationCurve(std::span<const float> Centres, std::span<const float> Held, TDatentyp& Curve,
                                   std::string& Why) {
  if (Centres.size() != Held.size()) {
    Why = "the analyzer has " + std::to_string(Centres.size()) + " bands but " + std::to_string(Held.size()) +
          " levels were held";
    return false;
  }
  if (Centres.size() < 2) {
    Why = "no levels were measured";
    return false;
  }
  // A band whose held level is NaN or infinite is named by its centre frequency, truncated to
  // whole hertz.
  for (std::size_t j = 0; j < Held.size(); ++j) {
    if (!std::isfinite(Held[j])) {
      Why = "no level was measured in the band at " + std::to_string(static_cast<int>(Centres[j])) + " Hz";
      return false;
    }
  }
  TDatentyp curve;
  for (std::size_t j = 0; j < Centres.size(); ++j) curve.AddPoint(Centres[j], Held[j]);
  // Curve is assigned only on success, so every failure path leaves the caller's curve untouched.
  if (!NormalizeAtReference(curve, InterfaceCalibrationReferenceHz, 0.0)) {
    Why = "no band lies above 1 kHz";
    return false;
  }
  Curve = std::move(curve);
  return true;
}

TInterfaceCalibrationResult RunInterfaceCalibration(TMeasurementSession& Session,
                                                    const TInterfaceCalibrationOptions& Options,
                                                    const std::function<void(const std::string&)>& Progress) {
  const auto tell = [&](const std::string& Line) {
    if (Progress) Progress(Line);
  };
  // Writability is checked before any audio runs, so a bad path fails at once, not after the
  // sweep.
  if (!Options.FileName.empty()) {
    try {
      TAtomicFile::CheckWritable(Options.FileName);
    } catch (const TAtomicFileError& e) {
      throw TCalibrationError(e.what());
    }
  }
  Session.CreateEngines(Options.SampleRate, InterfaceCalibrationBandsPerOctave, twSlow, 1);
  TAudioDispatcher& d = Session.Dispatcher();
  TInterfaceCalibrationResult result;

  // 1. The level check: the sine at the calibration level, input 1's highest peak.
  TMeasurementRequest check;
  check.SampleRate = Options.SampleRate;
  check.Analyzer.ChannelInputMap[0] = 0;
  check.Analyzer.MeasuredChannel = 0;
  check.Analyzer.HoldBandPeaks = true;
  StartCalibrationStream(Session, check);
  Session.SetSineFrequency(InterfaceCalibrationReferenceHz);
  Session.SetOutput(TOutputSignal::Sine, Options.LevelDb);
  tell("level check: 1 kHz at " + std::to_string(std::lround(Options.LevelDb)) + " dB on the outputs");
  RunCalibrationStream(Session, Options.LevelCheckSeconds, {}, 0.0, {});
  result.LevelCheckPeak = d.HeldInputPeak();
  const TCalibrationLevel level = JudgeCalibrationLevel(result.LevelCheckPeak);
  if (level != TCalibrationLevel::Ok) {
    throw TCalibrationError(CalibrationLevelText(level, result.LevelCheckPeak));
  }
  tell("level check: input 1 peaks at " + Db(result.LevelCheckPeak) + " dBFS, in range");

  // 2. The sweep, holding every band's highest level.
  TMeasurementRequest run;
  run.Kind = TMeasurementKind::InterfaceCalibration;
  run.SampleRate = Options.SampleRate;
  run.Sweep = InterfaceCalibrationSweep;
  run.LevelDb = Options.LevelDb;
  StartCalibrationStream(Session, run);
  const TSweepSpec& s = InterfaceCalibrationSweep;
  bool ended = false;
  std::string overloaded;
  const auto done = [&](std::uint32_t Message) {
    if (Message == WM_GENERATOR_SWEEP_ENDED) ended = true;
    // Clipping spoils the result: no need to sweep on.
    if (JudgeCalibrationLevel(d.HeldInputPeak()) == TCalibrationLevel::TooHigh) overloaded = "stop";
    return ended || !overloaded.empty();
  };
  const auto progress = [&](double Seconds) {
    const double t = std::min(Seconds, static_cast<double>(s.Seconds));
    // Maps elapsed time onto the logarithmic sweep. Halfway (17.5 s) from 15 Hz to 22 kHz gives 15
    // * sqrt(22000 / 15), about 574 Hz.
    const double hz = s.StartHz * std::pow(s.StopHz / s.StartHz, t / s.Seconds);
    char line[96];
    std::snprintf(line, sizeof line, "sweep: %4.1f s of %.0f s, %6.0f Hz", t, static_cast<double>(s.Seconds), hz);
    tell(line);
  };
  // The sweep's end comes with its last block; a little more is allowed before it counts as lost.
  RunCalibrationStream(Session, s.Seconds + 5.0, done, s.Seconds / 10.0, progress);
  result.RunPeak = d.HeldInputPeak();
  const TCalibrationLevel runLevel = JudgeCalibrationLevel(result.RunPeak);
  if (runLevel != TCalibrationLevel::Ok) {
    throw TCalibrationError(CalibrationLevelText(runLevel, result.RunPeak));
  }
  if (!ended) throw TCalibrationError("the sweep did not end");

  std::string why;
  if (!MakeInterfaceCalibrationCurve(d.BandCentres, d.HeldBandLevels(), result.Curve, why)) {
    throw TCalibrationError(why);
  }
  if (!Options.FileName.empty()) {
    // Written only after the curve is complete, so a failed run leaves any existing file as it
    // was.
    if (!WriteCalibrationFile(Options.FileName, result.Curve, '\t', static_cast<int>(Options.SampleRate), &why)) {
      throw TCalibrationError(why);
    }
    tell("written: " + Options.FileName);
  }
  return result;
}
