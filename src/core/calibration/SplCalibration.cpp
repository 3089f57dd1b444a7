/*
 * Runs a headless SPL calibration. It builds one engine at 48 kHz in sixth-octave bands with
 * impulse weighting, then streams the input with the output off. Once the stream stops, it reads
 * the band whose centre is at or below 1 kHz. That band's correction is applied to get the bar
 * level in dBFS. A level that is not finite or sits at the unit's floor is rejected. Otherwise the
 * level is rounded into the offset.
 */
#include "calibration/SplCalibration.h"

#include "audio/TMeasurementSession.h"
#include "calibration/CalibrationStream.h"
#include "dsp/TLevelUnit.h"
#include "io/FormatFixed.h"
#include "io/NumberFormat.h"

#include <cmath>

std::string SplOffsetText(double Level, char DecimalSeparator) { return FormatFixed(Level, 4, 2, DecimalSeparator); }

TSplCalibrationResult MeasureSplOffset(TMeasurementSession& Session, TSplCalibrationOptions Options,
                                       const std::function<void(double Seconds)>& Progress) {
  const double rate = 48000.0;
  Session.CreateEngines(rate, SplCalibrationBandsPerOctave, twImpulse, 1);
  TMeasurementRequest request;
  request.SampleRate = rate;
  request.Analyzer.TimeWeight = twImpulse;
  request.Analyzer.ChannelInputMap[0] = Options.Input;
  request.Analyzer.MeasuredChannel = 0;
  request.Analyzer.SkipBlocks = 0;
  StartCalibrationStream(Session, request);
  Session.SetOutput(TOutputSignal::Off, -144.0);
  RunCalibrationStream(Session, Options.Seconds, {}, 1.0, Progress);

  // The stream has stopped: the engine's levels after the last block.
  const TRTAEngineIEC1& engine = *Session.Engine(0);
  std::vector<float> centres(static_cast<std::size_t>(engine.BandCount())), levels(centres.size());
  engine.GetBandData(centres, levels);
  // Gives the last band whose rounded centre is at most 1000 Hz. It returns -1 only when the
  // engine has no bands.
  const int band = engine.GetBandindexZurF(static_cast<float>(SplCalibrationHz));
  if (band < 0) throw TCalibrationError("the analyzer has no bands");

  TBandCorrectionInput& corrections = Options.Corrections;
  corrections.MeasuredInput = Options.Input;
  corrections.BandFrequencies = centres;
  corrections.InterfaceCalibrationRunning = false;
  TBandCorrectionBuild build = BuildBandCorrection(corrections);

  TSplCalibrationResult r;
  const std::size_t j = static_cast<std::size_t>(band);
  r.BandHz = centres[j];
  // The correction is zero when the build holds no value for this band.
  r.CorrectionDb = j < build.BandCorrection.Y().size() ? build.BandCorrection.Y()[j] : 0.0f;
  // The bar the analyzer would draw in dBFS, without a display offset.
  r.LevelDb = TLevelUnit(0).BarLevel(levels[j], static_cast<float>(r.CorrectionDb), 0, 0.0);
  r.Messages = std::move(build.Messages);
  if (!std::isfinite(r.LevelDb) || r.LevelDb <= TLevelUnit(0).Floor()) {
    throw TCalibrationError("input " + std::to_string(Options.Input + 1) +
                               " hears nothing at 1 kHz: is the calibrator on its microphone and switched on?");
  }
  // The offset is passed through its stored text with '.' so that it equals what is stored, e.g.
  // "-30.25". The unrounded level stands if the parse fails.
  r.OffsetDb = TNumberFormat('.').ParseFloat(SplOffsetText(r.LevelDb)).value_or(r.LevelDb);
  return r;
}
