/*
 * Maps the stored unit index to its title, offset and display range, and turns band levels in dBFS
 * into bar heights. Every method dispatches on the single index fixed at construction.
 */
#include "dsp/TLevelUnit.h"

#include "io/LevelUnitNames.h"

#include <algorithm>

// Values other than 1 and 2 fall back to 0, keeping the index Title uses at 0, 1 or 2.
TLevelUnit::TLevelUnit(int Unit) : FUnit(Unit == 1 || Unit == 2 ? Unit : 0) {}

std::string TLevelUnit::Title() const { return std::string(LevelUnitNames[static_cast<std::size_t>(FUnit)]); }

int TLevelUnit::UnitOffset() const { return FUnit == 1 ? 3 : FUnit == 2 ? 94 : 0; }

double TLevelUnit::Floor() const { return FUnit == 2 ? 0.0 : -120.0; }

double TLevelUnit::Top() const { return FUnit == 2 ? 120.0 : 0.0; }

float TLevelUnit::LevelOffset(double SPLOffset) const {
  // In SPL dB the shift is 94 minus the input's SPL offset; e.g. an offset of 10 gives 84.
  return FUnit == 2 ? static_cast<float>(94.0 - SPLOffset) : static_cast<float>(UnitOffset());
}

double TLevelUnit::BarLevel(float Level, float Correction, int Position, double SPLOffset) const {
  const double shift = static_cast<double>(LevelOffset(SPLOffset)) - Position;
  // E.g. in dBFS with level -130, no correction and Position 0, the bar is raised to the -120
  // floor.
  return std::max(static_cast<double>(Level) - Correction + shift, Floor());
}

void TLevelUnit::BarLevels(std::span<const float> Levels, std::span<const float> Corrections, int Position,
                           double SPLOffset, std::vector<double>& Bars) const {
  Bars.resize(Levels.size());
  for (std::size_t j = 0; j < Levels.size(); ++j)
    Bars[j] = BarLevel(Levels[j], j < Corrections.size() ? Corrections[j] : 0.0f, Position, SPLOffset);
}
