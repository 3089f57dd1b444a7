/*
 * Converts between analyzer bars and sound profiles. Bars become a profile referred to 1 kHz, a
 * profile becomes a curve, and that curve is resampled onto any set of bands and raised to the
 * overlay level for drawing.
 */
#include "calibration/SoundProfileCurve.h"

#include "calibration/audio_ASCII_Import.h"

bool MakeSoundProfile(std::span<const float> BandFrequencies, std::span<const float> Levels, const std::string& Name,
                      TSoundProfil& Profile) {
  if (BandFrequencies.size() < 2 || Levels.size() != BandFrequencies.size()) return false;
  TDatentyp curve;
  for (std::size_t j = 0; j < BandFrequencies.size(); ++j) curve.AddPoint(BandFrequencies[j], Levels[j]);
  // Profile is assigned only after normalization succeeds, so every failure leaves it unchanged.
  if (!NormalizeAtReference(curve, SoundProfileReferenceHz, 0.0)) return false;
  TSoundProfil p;
  p.iVers = SoundProfileVersion;
  p.stName = Name;
  p.xyData.reserve(curve.Count());
  for (std::size_t j = 0; j < curve.Count(); ++j) p.xyData.push_back({curve.X()[j], curve.Y()[j]});
  Profile = std::move(p);
  return true;
}

TDatentyp SoundProfileCurve(const TSoundProfil& Profile) {
  TDatentyp curve;
  curve.sttag = Profile.stName;
  for (const std::vector<float>& point : Profile.xyData)
    if (point.size() >= 2) curve.AddPoint(point[0], point[1]);
  return curve;
}

std::vector<float> SoundProfileOverlay(const TSoundProfil& Profile, std::span<const float> BandFrequencies) {
  const TDatentyp curve = SoundProfileCurve(Profile);
  if (curve.Count() < 2) return {};
  std::vector<float> bars;
  bars.reserve(BandFrequencies.size());
  // A profile point at 0 dB is therefore drawn at -60 dBFS.
  for (float f : BandFrequencies) bars.push_back(InterpolateCurve(curve, f) + SoundProfileOverlayLevel);
  return bars;
}
