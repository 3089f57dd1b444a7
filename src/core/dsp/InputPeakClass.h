#pragma once

// How loud an input's peak magnitude (full scale 1.0) in the last block is, as the analyzer's input level
// panels show it (silver, green, lime, red) and the interface calibration's level check judges it.
enum class TInputPeakClass {
  Silent,  // up to 0.0001
  Low,     // up to 0.04: too low for the level check
  Good,    // up to 0.85
  Over,    // above 0.85: too high
};

inline TInputPeakClass ClassifyInputPeak(float Peak) {
  const float p = Peak < 0.0f ? -Peak : Peak;
  if (p > 0.85f) return TInputPeakClass::Over;
  if (p > 0.04f) return TInputPeakClass::Good;
  if (p > 0.0001f) return TInputPeakClass::Low;
  return TInputPeakClass::Silent;
}

// The level check's verdict: -1 too low, 0 in range, 1 too high.
inline int InputLevelVerdict(TInputPeakClass Class) {
  return Class == TInputPeakClass::Over ? 1 : Class == TInputPeakClass::Good ? 0 : -1;
}
