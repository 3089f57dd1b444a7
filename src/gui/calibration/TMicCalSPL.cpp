/*
 * Runs one timed SPL reading: Start takes over the controls and starts measuring, the single-shot
 * timer reads the 1 kHz bar and stops the stream, and MeasurementStopped, called by the analyzer
 * when the stream ends, restores the controls and emits Finished. FInput of -1 means idle.
 */
#include "calibration/TMicCalSPL.h"

#include "analyzer/TAnalyzerControl.h"
#include "calibration/SplCalibration.h"

#include <algorithm>
#include <cmath>

TMicCalSPL::TMicCalSPL(TAnalyzerControl& Analyzer, QObject* Parent) : QObject(Parent), FAnalyzer(Analyzer)
{
  FTimer.setSingleShot(true);
  FTimer.setInterval(static_cast<int>(SplCalibrationSeconds * 1000));
  connect(&FTimer, &QTimer::timeout, this, &TMicCalSPL::MicCalSPL_GetOffsetvalue);
  FAnalyzer.Attach(*this);
}

TMicCalSPL::~TMicCalSPL() { FAnalyzer.Detach(*this); }

bool TMicCalSPL::MicCalSPL_Start(int Input)
{
  if (Running() || !FAnalyzer.InterfaceReady())
    return false;
  // A measurement already running is stopped first, so the start below begins with the
  // calibration's controls.
  if (FAnalyzer.Measuring())
    FAnalyzer.PressStart(false);
  FTakeover.Take(FAnalyzer);
  FAnalyzer.SetUnit(0, true);
  FAnalyzer.SetResolution(SplCalibrationResolution);
  FAnalyzer.SetSpeedIndex(SplCalibrationSpeed);
  FAnalyzer.SetChannelInput(0, Input);
  FAnalyzer.SetMeasuredChannel(0);
  FInput = Input;
  FReading.reset();
  FAnalyzer.PressStart(true);
  // A failed start is undone at once, and no Finished is emitted.
  if (!FAnalyzer.Measuring()) {
    FInput = -1;
    FTakeover.Restore(FAnalyzer);
    return false;
  }
  FTimer.start();
  return true;
}

void TMicCalSPL::MicCalSPL_GetOffsetvalue()
{
  if (!Running())
    return;
  const std::vector<float>& centres = FAnalyzer.BandFrequencies();
  // The band of 1 kHz: the highest centre at or below it.
  const auto above = std::upper_bound(centres.begin(), centres.end(), static_cast<float>(SplCalibrationHz));
  // Example: with centres 800, 1000, 1250, upper_bound on 1000 points at 1250, index 2 - 1 = 1,
  // the 1000 band; a first centre above 1 kHz gives no reading.
  if (above != centres.begin() && FAnalyzer.Measuring()) {
    const double bar = FAnalyzer.Bar(0, static_cast<int>(above - centres.begin()) - 1);
    if (std::isfinite(bar) && bar > FAnalyzer.Unit().Floor())
      FReading = bar;
  }
  // Stopped also without a reading; the result comes once the stream has ended.
  if (FAnalyzer.Measuring())
    FAnalyzer.PressStart(false);
  else
    MeasurementStopped();
}

void TMicCalSPL::Abort()
{
  if (!Running())
    return;
  FTimer.stop();
  FReading.reset();
  if (FAnalyzer.Measuring())
    FAnalyzer.PressStart(false);
  else
    MeasurementStopped();
}

void TMicCalSPL::MeasurementStopped()
{
  if (!Running())
    return;
  FTimer.stop();
  FInput = -1;
  FTakeover.Restore(FAnalyzer);
  // Copied and cleared before the signal, so a handler that starts a new run begins without a
  // reading.
  const std::optional<double> reading = FReading;
  FReading.reset();
  emit Finished(reading);
}
