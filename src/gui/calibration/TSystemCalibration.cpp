/*
 * Drives two jobs through the analyzer, which calls back as an attached module: a level check that
 * plays a reference sine while the analyzer judges input 1, and a calibration run that sweeps and
 * turns the held band levels into a calibration file. FChecking and FRunning exclude each other;
 * both jobs take the analyzer's controls with TAnalyzerTakeover and get them back in
 * MeasurementStopped, reached when the stream ends, also after a failed or aborted run.
 */
#include "calibration/TSystemCalibration.h"

#include "analyzer/TAnalyzerControl.h"
#include "app/TAudioMessageRouter.h"
#include "audio/TMeasurementSession.h"
#include "calibration/BandCorrectionBuild.h"
#include "calibration/InterfaceCalibration.h"
#include "calibration/audio_ASCII_Import.h"
#include "io/UILanguage.h"
#include "io/ini_data.h"
#include "widgets/MessageService.h"

#include <algorithm>
#include <cmath>

namespace {

QString Tr(const char* English, int Id) { return QString::fromStdString(Translate(English, Id)); }

}  // namespace

TSystemCalibration::TSystemCalibration(TMeasurementSession& Session, TAudioMessageRouter& Router,
                                       TAnalyzerControl& Analyzer, QObject* Parent)
    : QObject(Parent), FSession(Session), FAnalyzer(Analyzer), FLevelDb(InterfaceCalibrationLevelDefaultDb)
{
  TimerCheckCh1Level.setInterval(500);
  connect(&TimerCheckCh1Level, &QTimer::timeout, this, &TSystemCalibration::TimerCheckCh1LevelTimer);
  // The sweep's end comes from the router, not from a frame; OnSweepEnded then stops the stream.
  connect(&Router, &TAudioMessageRouter::GeneratorSweepEnded, this, &TSystemCalibration::OnSweepEnded);
  FAnalyzer.Attach(*this);
}

TSystemCalibration::~TSystemCalibration() { FAnalyzer.Detach(*this); }

// =====================================================================================================
// Level check
// =====================================================================================================

bool TSystemCalibration::sbCheckLevelCh1Click(bool Down)
{
  // Every press or release starts from no verdict, so a verdict left from an earlier check cannot
  // end a new one at its first tick.
  FVerdict = -1;
  if (!Down) {
    if (!FChecking)
      return true;
    TimerCheckCh1Level.stop();
    // The stream's end puts the controls back and tells that the check is over.
    if (FAnalyzer.Measuring())
      FAnalyzer.PressStart(false);
    else
      MeasurementStopped();
    return true;
  }
  // Refused while either job runs or without a ready interface; false means nothing started.
  if (FChecking || FRunning || !FAnalyzer.InterfaceReady())
    return false;
  if (FAnalyzer.Measuring())
    FAnalyzer.PressStart(false);
  FTakeover.Take(FAnalyzer);
  FAnalyzer.SetChannelInput(0, 0);
  FAnalyzer.SetMeasuredChannel(0);
  FChecking = true;
  FAnalyzer.PressStart(true);
  // The start failed: the check is dropped and the controls put back here.
  if (!FAnalyzer.Measuring()) {
    FChecking = false;
    FTakeover.Restore(FAnalyzer);
    return false;
  }
  // After the start, which set the outputs as the generator has them: the check's sine.
  FSession.SetSineFrequency(InterfaceCalibrationReferenceHz);
  FSession.SetOutput(TOutputSignal::Sine, FLevelDb);
  TimerCheckCh1Level.start();
  return true;
}

void TSystemCalibration::SetLevel(int LevelDb)
{
  // Example: a level above InterfaceCalibrationLevelMaxDb is stored as that maximum; a running
  // check's sine follows at once, otherwise the level waits for the next check.
  FLevelDb = std::clamp(LevelDb, InterfaceCalibrationLevelMinDb, InterfaceCalibrationLevelMaxDb);
  if (FChecking && FAnalyzer.Measuring())
    FSession.SetOutput(TOutputSignal::Sine, FLevelDb);
}

void TSystemCalibration::TimerCheckCh1LevelTimer()
{
  if (!FChecking)
    return;
  // No verdict yet gives 34, verdict 0 gives 68, any other verdict 100.
  emit MeterChanged(FVerdict < 0 ? 34 : FVerdict == 0 ? 68 : 100);
  // Verdict 0 ends the check as a release of the button would, then tells the user to go on.
  if (FVerdict == 0) {
    sbCheckLevelCh1Click(false);
    TMessageService::Information(Tr("Level ok. Start calibration.", 328));
  }
}

// =====================================================================================================
// The run
// =====================================================================================================

bool TSystemCalibration::sbSystemCalStartClick()
{
  if (FRunning || FChecking || !FAnalyzer.InterfaceReady())
    return false;
  if (FAnalyzer.Measuring())
    FAnalyzer.PressStart(false);
  // Taken before the changes below, so Restore brings back the user's choices.
  FTakeover.Take(FAnalyzer);
  FAnalyzer.SetWeightingIndex(0);
  FAnalyzer.SetResolution(InterfaceCalibrationResolution);
  FAnalyzer.SetChannelInput(0, 0);
  FAnalyzer.SetMeasuredChannel(0);
  FAnalyzer.SetUnit(0, true);
  FAnalyzer.SetSpeedIndex(InterfaceCalibrationSpeed);
  FSweepEnded = false;
  FFailure.clear();
  FAnalyzer.SetFrameCountdown(InterfaceCalibrationFrames);
  // True only while PressStart runs, so PrepareStart changes this start's request and no other.
  FStartPending = true;
  // Progress measures the sweep's elapsed time from this block count.
  FBlocksAtStart = FSession.Dispatcher().BlockCount();
  FAnalyzer.PressStart(true);
  FStartPending = false;
  // The run counts only if the session measures with the request PrepareStart filled in; otherwise
  // any started stream is stopped and everything undone.
  FRunning = FAnalyzer.Measuring() && FSession.Request().Kind == TMeasurementKind::InterfaceCalibration;
  if (!FRunning) {
    if (FAnalyzer.Measuring())
      FAnalyzer.PressStart(false);
    FAnalyzer.SetFrameCountdown(0);
    FTakeover.Restore(FAnalyzer);
    return false;
  }
  emit ProgressChanged(0);
  return true;
}

bool TSystemCalibration::PrepareStart(TMeasurementRequest& Request)
{
  if (FStartPending) {
    // Other modules' starts pass unchanged; a start is never refused here.
    Request.Kind = TMeasurementKind::InterfaceCalibration;
    Request.Sweep = InterfaceCalibrationSweep;
    Request.LevelDb = FLevelDb;
  }
  return true;
}

double TSystemCalibration::Progress() const
{
  if (!FRunning)
    return 0.0;
  const TAudioDispatcher& d = FSession.Dispatcher();
  // Example: 200 blocks of 1024 frames at 48000 Hz are about 4.27 s, 0.43 of a 10 s sweep. The
  // clamp keeps the result within 0 ... 1.
  const double seconds = static_cast<double>(d.BlockCount() - FBlocksAtStart) * d.PreparedBufferSize() /
                         FSession.Request().SampleRate;
  return std::clamp(seconds / InterfaceCalibrationSweep.Seconds, 0.0, 1.0);
}

void TSystemCalibration::FrameShown(const std::optional<TBroadbandLevels>& Readout)
{
  (void)Readout;
  if (FChecking)
    FVerdict = FAnalyzer.InputOneLevelVerdict();
  if (!FRunning)
    return;
  emit ProgressChanged(static_cast<int>(std::lround(100.0 * Progress())));
  // A clipping interface spoils the result: no need to sweep on.
  const float peak = FSession.Dispatcher().HeldInputPeak();
  // Only the first clipping frame records a failure and stops the stream; MeasurementStopped
  // reports it.
  if (FFailure.isEmpty() && JudgeCalibrationLevel(peak) == TCalibrationLevel::TooHigh) {
    FFailure = QString::fromStdString(CalibrationLevelText(TCalibrationLevel::TooHigh, peak));
    FAnalyzer.PressStart(false);
  }
}

void TSystemCalibration::OnSweepEnded()
{
  // A repeated end signal, or one outside a run, is ignored; FSweepEnded is what lets
  // MeasurementStopped write a result.
  if (!FRunning || FSweepEnded)
    return;
  FSweepEnded = true;
  FAnalyzer.SetFrameCountdown(0);
  FAnalyzer.PressStart(false);
}

void TSystemCalibration::Abort()
{
  if (FChecking) {
    sbCheckLevelCh1Click(false);
  } else if (FRunning) {
    // Cleared so that the stop that follows writes nothing, even if the sweep had already ended.
    FSweepEnded = false;
    if (FAnalyzer.Measuring())
      FAnalyzer.PressStart(false);
    else
      MeasurementStopped();
  }
}

void TSystemCalibration::MeasurementStopped()
{
  if (FChecking) {
    FChecking = false;
    TimerCheckCh1Level.stop();
    FTakeover.Restore(FAnalyzer);
    emit LevelCheckEnded();
    return;
  }
  if (!FRunning)
    return;
  FRunning = false;
  FAnalyzer.SetFrameCountdown(0);
  QString failure = FFailure;
  // Written only with no recorded failure and an ended sweep; otherwise && skips Finish. A user
  // stop leaves failure empty, so only RunEnded(false) follows.
  const bool written = failure.isEmpty() && FSweepEnded && Finish(failure);
  FTakeover.Restore(FAnalyzer);
  emit ProgressChanged(written ? 100 : 0);
  if (written) {
    FAnalyzer.CorrectionsChanged();
    TMessageService::Information(Tr("System calibration finished.", 114));
  } else if (!failure.isEmpty()) {
    TMessageService::Error(failure + "\n" + "The calibration has stopped; nothing was written.");
  }
  emit RunEnded(written);
}

bool TSystemCalibration::Finish(QString& Failure)
{
  // The stream has stopped: the held levels are the block handler's no more.
  const TAudioDispatcher& d = FSession.Dispatcher();
  const float peak = d.HeldInputPeak();
  const TCalibrationLevel level = JudgeCalibrationLevel(peak);
  // Unlike FrameShown, which stops only on TooHigh, any level other than Ok fails here, judged on
  // the peak held over the run.
  if (level != TCalibrationLevel::Ok) {
    Failure = QString::fromStdString(CalibrationLevelText(level, peak));
    return false;
  }
  TDatentyp curve;
  std::string why;
  // Either step's failure text comes back in why; the file is written tab-separated at the
  // analyzer's sample rate.
  if (!MakeInterfaceCalibrationCurve(d.BandCentres, d.HeldBandLevels(), curve, why) ||
      !WriteCalibrationFile(CalibrationFileLocation(), curve, '\t', static_cast<int>(FAnalyzer.SampleRate()), &why)) {
    Failure = QString::fromStdString(why);
    return false;
  }
  // The calibration is switched on in the settings only after its file was written.
  IniData.SysCalAktiv = true;
  return true;
}
