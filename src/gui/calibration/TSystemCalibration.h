#pragma once
// TSystemCalibration: the interface calibration through the analyzer, with output 1 cabled to input 1.
//
// The level check ("Level?") plays a 1 kHz sine at the calibration level while channel 1 measures input 1;
// every 500 ms the verdict on input 1's peak shows on the meter, and once it is in range the check ends by
// itself ("Level ok. Start calibration."). The run (Start) takes over the analyzer's controls (Z weighting,
// sixth-octave bands, slow time weighting, channel 1 measuring input 1, unit dBFS) and plays a 35 s sweep
// while the block handler holds the highest level of every band; when the sweep has ended the held levels,
// referred to 1 kHz, are written to the calibration file "Vemra.dlc" and switched on. A level out of range,
// a lost stream or closing the setup ends the run without writing anything. The analyzer's controls are
// put back after the check and after the run.
#include "analyzer/TAnalyzerModule.h"
#include "calibration/TAnalyzerTakeover.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>

class TAnalyzerControl;
class TAudioMessageRouter;
class TMeasurementSession;

class TSystemCalibration : public QObject, public TAnalyzerModule
{
  Q_OBJECT
public:
  TSystemCalibration(TMeasurementSession& Session, TAudioMessageRouter& Router, TAnalyzerControl& Analyzer,
                     QObject* Parent = nullptr);
  ~TSystemCalibration() override;

  // ---- level check ----
  // "Level?" pressed (true) or released; false when the check could not start.
  bool sbCheckLevelCh1Click(bool Down);
  bool LevelCheckRunning() const { return FChecking; }
  // iCh1LEvelOk: -1 too low (also at the start of every check), 0 in range, 1 too high.
  int LevelVerdict() const { return FVerdict; }
  // The output level in dB (-30 ... 0); heard at once while the check plays.
  void SetLevel(int LevelDb);
  int Level() const { return FLevelDb; }

  // ---- the run ----
  // Start; false when the analyzer could not start.
  bool sbSystemCalStartClick();
  bool Running() const { return FRunning; }
  // Share of the sweep played, 0 ... 1.
  double Progress() const;

  // Ends the check or the run; a run writes nothing.
  void Abort();

signals:
  // Every 500 ms of the check: the meter's value (34 too low, 68 in range, 100 too high).
  void MeterChanged(int Value);
  // The check has ended (released, in range, or its stream lost).
  void LevelCheckEnded();
  void ProgressChanged(int Percent);
  // The run has ended, the controls are back; Written: the calibration file was written and switched on.
  void RunEnded(bool Written);

private:
  void TimerCheckCh1LevelTimer();
  void OnSweepEnded();
  // The run's result once the stream has stopped; a text for the user when nothing was written.
  bool Finish(QString& Failure);

  bool PrepareStart(TMeasurementRequest& Request) override;
  void FrameShown(const std::optional<TBroadbandLevels>& Readout) override;
  void MeasurementStopped() override;

  TMeasurementSession& FSession;
  TAnalyzerControl& FAnalyzer;
  TAnalyzerTakeover FTakeover;
  QTimer TimerCheckCh1Level;
  int FLevelDb;
  bool FChecking = false;
  int FVerdict = -1;
  bool FStartPending = false;
  bool FRunning = false;
  bool FSweepEnded = false;
  std::uint64_t FBlocksAtStart = 0;
  QString FFailure;
};
