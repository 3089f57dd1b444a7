#pragma once

#include "dsp/RTAEngineIEC1.h"
#include "dsp/TLevelUnit.h"

#include <optional>
#include <span>
#include <string>

// The four broadband levels of the measured channel that the analyzer shows over its chart and hands to
// the level logger, in dB of the display unit.
struct TBroadbandLevels {
  float RMS = 0.0f;         // since the previous reading (reading it starts the next interval)
  float Peak = 0.0f;        // the highest RMS since the engine's last reset
  float Leq = 0.0f;
  float LeqSliding = 0.0f;
};

// Reading them and the text they are shown as.
class TBroadbandReadout {
public:
  // RMS, Leq, peak and sliding Leq of Engine, in this order, each with Offset added (the Leq, which the
  // engine sums from its bands, with Correction taken off each band). Nothing when the engine refuses any
  // of them (a block was in progress); the RMS interval has then been restarted all the same.
  static std::optional<TBroadbandLevels> Read(TRTAEngineIEC1& Engine, float Offset,
                                              std::span<const float> Correction);

  // "Ch" + (Channel + 1) + " " + head + RMS + peak label + peak + Leq label + Leq, for example
  // "Ch1 dBFS(A):-23.4 Peak(A):-20.1 LAeq-10:-25.0": head and labels by Weighting (0 Z, 1 A, 2 C), the
  // Leq label with the window in whole minutes and the sliding Leq when Sliding, else the Leq; numbers
  // with one decimal (at most 4 significant digits) and DecimalSeparator.
  static std::string Text(int Channel, const TLevelUnit& Unit, int Weighting, bool Sliding, int LeqWindowSec,
                          const TBroadbandLevels& Levels, char DecimalSeparator = '.');
};
