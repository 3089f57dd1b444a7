#pragma once

#include "dsp/RTAEngineIEC1.h"

#include <array>

// How the analyzer measures: what the level engines are set to at the start of a measurement, which input
// each analyzer channel Ch1 ... Ch4 takes its levels from, and which channel is measured.
struct TAnalyzerSettings {
  static constexpr int Channels = 4;

  TFreqWeighting Weighting = fwZ;
  TRTATimeWeight TimeWeight = twFast;
  int LeqWindowSec = 600;
  // Input (0-based) of each analyzer channel, and the channel that is measured (0 ... 3).
  std::array<int, Channels> ChannelInputMap{0, 1, 2, 3};
  int MeasuredChannel = 0;
  // Blocks at the start whose band levels only settle the filters and are not handed over.
  int SkipBlocks = 0;
  // The level every band starts from in the hand-over arrays (the display's floor).
  float FloorLevel = -120.0f;
  // Keep the highest level of every band of the measured channel, and the highest peak of its input, over
  // every block (the interface calibration's peak hold, which must not depend on how many frames the
  // display draws).
  bool HoldBandPeaks = false;
};
