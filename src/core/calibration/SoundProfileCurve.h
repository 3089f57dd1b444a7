#pragma once

#include <span>
#include <string>
#include <vector>

#include "calibration/TDatentyp.h"
#include "io/SoundProfile.h"

// Sound profiles and the analyzer's bars: a profile is made from channel 1's bars, and shown on the bands
// of the current resolution as channel 1's bars.

// The frequency of the band a profile is referred to, and the level at which a loaded profile's reference
// is drawn (in dBFS, so that live levels of ordinary loudness lie around it).
inline constexpr double SoundProfileReferenceHz = 1000.0;
inline constexpr float SoundProfileOverlayLevel = -60.0f;

// The profile of the bars: one point per band (frequency, level), all levels less the level of the band at
// or below 1 kHz; version 1 and the given name. False, and Profile unchanged, when there are fewer than two
// bands, the counts differ, or no band lies above 1 kHz.
bool MakeSoundProfile(std::span<const float> BandFrequencies, std::span<const float> Levels, const std::string& Name,
                      TSoundProfil& Profile);

// The profile as a curve: x the frequencies, y the levels, titled with its name.
TDatentyp SoundProfileCurve(const TSoundProfil& Profile);

// The bars that show the profile on the given bands: the profile's level at each band centre (linear
// between its points, along its first segment below its first point, its last level above its last point)
// plus SoundProfileOverlayLevel. Empty when the profile has fewer than two points.
std::vector<float> SoundProfileOverlay(const TSoundProfil& Profile, std::span<const float> BandFrequencies);
