/*
 * Saves six analyzer controls once and puts back only those that differ, so a calibration may
 * change them freely in between; FTaken pairs each Take with one Restore.
 */
#include "calibration/TAnalyzerTakeover.h"

#include "analyzer/TAnalyzerControl.h"

void TAnalyzerTakeover::Take(const TAnalyzerControl& Analyzer)
{
  // A second Take before Restore keeps the first values, so the calibration's own settings never
  // replace the user's.
  if (FTaken)
    return;
  FTaken = true;
  FUnit = Analyzer.Unit().Index();
  FResolution = Analyzer.Resolution();
  FSpeed = Analyzer.SpeedIndex();
  FWeighting = Analyzer.WeightingIndex();
  FChannel1Input = Analyzer.ChannelInput(0);
  FMeasuredChannel = Analyzer.MeasuredChannel();
}

void TAnalyzerTakeover::Restore(TAnalyzerControl& Analyzer)
{
  if (!FTaken)
    return;
  FTaken = false;
  // An unchanged control gets no set call.
  if (Analyzer.Resolution() != FResolution)
    Analyzer.SetResolution(FResolution);
  if (Analyzer.SpeedIndex() != FSpeed)
    Analyzer.SetSpeedIndex(FSpeed);
  if (Analyzer.WeightingIndex() != FWeighting)
    Analyzer.SetWeightingIndex(FWeighting);
  if (Analyzer.MeasuredChannel() != FMeasuredChannel)
    Analyzer.SetMeasuredChannel(FMeasuredChannel);
  if (Analyzer.Unit().Index() != FUnit)
    Analyzer.SetUnit(FUnit, true);
  if (Analyzer.ChannelInput(0) != FChannel1Input)
    Analyzer.SetChannelInput(0, FChannel1Input);
}
