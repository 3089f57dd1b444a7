#pragma once
// TMicCalSPL: the SPL calibration of one input through the analyzer. It takes over the analyzer's controls
// (unit dBFS, sixth-octave bands, impulse time weighting, channel 1 measuring the input), measures for five
// seconds, reads the bar of the 1 kHz band as drawn (in dBFS, after the band's correction and channel 1's
// display offset), stops and puts the controls back. Closing the setup or a lost stream ends it without a
// reading.
#include "analyzer/TAnalyzerModule.h"
#include "calibration/TAnalyzerTakeover.h"

#include <QObject>
#include <QTimer>

#include <optional>

class TAnalyzerControl;

class TMicCalSPL : public QObject, public TAnalyzerModule
{
  Q_OBJECT
public:
  TMicCalSPL(TAnalyzerControl& Analyzer, QObject* Parent = nullptr);
  ~TMicCalSPL() override;

  bool Running() const { return FInput >= 0; }
  // Starts the measurement of Input (from 0); false (nothing started) when the analyzer cannot start.
  bool MicCalSPL_Start(int Input);
  // Ends a running calibration without a reading.
  void Abort();

signals:
  // The measurement is over and the analyzer's controls are back: the 1 kHz band's level in dBFS, or
  // nothing when there was no reading.
  void Finished(std::optional<double> Level);

private:
  void MicCalSPL_GetOffsetvalue();
  void MeasurementStopped() override;

  TAnalyzerControl& FAnalyzer;
  TAnalyzerTakeover FTakeover;
  QTimer FTimer;
  int FInput = -1;
  std::optional<double> FReading;
};
