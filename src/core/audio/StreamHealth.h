#pragma once

#include <cstdint>
#include <string>

#include "audio/TCallbackTimeHistogram.h"

// How a measurement's stream fares: input samples the level engine could not use (not finite, or beyond
// 120 dB above full scale) and took as 0, overruns and underruns the interface reported, and how long the
// block handler took against the period of one block.
struct TStreamHealth {
  std::uint64_t UnusableSamples = 0;
  std::uint64_t XRuns = 0;
  TCallbackTimeStats CallbackTime;
  double BlockPeriodUs = 0;

  // Worth telling while measuring: unusable samples, xruns, a block that took longer than its period, or
  // one block in a hundred taking more than half of it.
  bool Matters() const;
  // One line, e.g. "12 input samples unusable (taken as 0) · block handler: longest 3.10 ms, 99 % within
  // 0.42 ms of a 21.33 ms block · 2 xruns"; the parts that are 0 are left out, and the block handler's part
  // without a measured block.
  std::string Text() const;
};
