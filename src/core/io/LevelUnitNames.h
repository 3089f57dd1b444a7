#pragma once

#include <array>
#include <string_view>

// The analyzer's level units by their index as the settings and our chart files store it: the level
// axis's title and the readout's head (the arithmetic is TLevelUnit's).
inline constexpr std::array<std::string_view, 3> LevelUnitNames{"dBFS", "dBFS RMS", "SPL dB"};
