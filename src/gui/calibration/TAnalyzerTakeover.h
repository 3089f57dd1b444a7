#pragma once
// TAnalyzerTakeover: the analyzer's controls a calibration sets for itself (unit, resolution, time
// weighting, frequency weighting, channel 1's input, the measured channel), remembered before and put back
// afterwards, each as the user would choose it.
class TAnalyzerControl;

class TAnalyzerTakeover
{
public:
  // Remembers the controls as they are now (only the first call before a Restore counts).
  void Take(const TAnalyzerControl& Analyzer);
  bool Taken() const { return FTaken; }
  // Puts back what differs; channel 1's input last, because choosing it writes the settings, which then
  // hold the user's choices again.
  void Restore(TAnalyzerControl& Analyzer);

private:
  bool FTaken = false;
  int FUnit = 0;
  int FResolution = 0;
  int FSpeed = 0;
  int FWeighting = 0;
  int FChannel1Input = 0;
  int FMeasuredChannel = 0;
};
