#pragma once

#include <span>
#include <string>
#include <vector>

// The level units the analyzer shows: 0 "dBFS", 1 "dBFS RMS" (3 dB above dBFS, so that a full-scale sine
// reads 0) and 2 "SPL dB" (94 dB above dBFS, less the SPL offset measured for the input with a 94 dB
// calibrator, so that the calibrator reads 94). Levels below the unit's floor are shown at the floor.
//
// Every display of a level uses this arithmetic: the bars, the broadband readout, the logger's levels and
// the SPL calibration's reading of the 1 kHz band.
class TLevelUnit {
public:
  // The index as stored in the settings (RTA_Unit); any other value counts as dBFS.
  explicit TLevelUnit(int Unit = 0);

  int Index() const { return FUnit; }
  // "dBFS", "dBFS RMS" or "SPL dB": the level axis's title and the readout's head.
  std::string Title() const;
  // 0, 3 or 94 dB.
  int UnitOffset() const;
  // -120 dB and 0 dB for the dBFS units, 0 dB and 120 dB for SPL dB.
  double Floor() const;
  double Top() const;

  // What is added to a level in dBFS to show it in this unit, for an input with the given SPL offset
  // (which counts in SPL dB only).
  float LevelOffset(double SPLOffset) const;
  // The bar of one band: Level - Correction - Position + LevelOffset(SPLOffset), at least the floor.
  // Position is the channel's offset control (moving it up, to negative values, raises the bars).
  double BarLevel(float Level, float Correction, int Position, double SPLOffset) const;
  // The bars of all bands into Bars (resized to the band count); a band without a correction has none.
  void BarLevels(std::span<const float> Levels, std::span<const float> Corrections, int Position, double SPLOffset,
                 std::vector<double>& Bars) const;

private:
  int FUnit;
};
