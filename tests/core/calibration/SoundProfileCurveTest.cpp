#include "calibration/SoundProfileCurve.h"

#include "dsp/RTAEngineIEC1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<float> BandCentres(int BandsPerOctave) {
  const TRTAEngineIEC1 engine(48000.0f, BandsPerOctave);
  const auto c = engine.CenterFreqs();
  return {c.begin(), c.end()};
}

}  // namespace

// A spectrum whose 1 kHz band reads -23 dBFS: the profile holds 0 dB at 1 kHz and every other band 23 dB
// above its dBFS value.
TEST(SoundProfileCurve, ProfileOfASpectrumIsReferredToItsOneKilohertzBand) {
  const std::vector<float> f = BandCentres(3);
  ASSERT_EQ(f.size(), 31u);
  std::vector<float> levels;
  for (std::size_t j = 0; j < f.size(); ++j) levels.push_back(f[j] == 1000.0f ? -23.0f : -40.0f + 0.75f * j);
  TSoundProfil p;
  ASSERT_TRUE(MakeSoundProfile(f, levels, "room.vmo", p));
  EXPECT_EQ(p.iVers, 1);
  EXPECT_EQ(p.stName, "room.vmo");
  ASSERT_EQ(p.xyData.size(), 31u);
  for (std::size_t j = 0; j < f.size(); ++j) {
    ASSERT_EQ(p.xyData[j].size(), 2u);
    EXPECT_EQ(p.xyData[j][0], f[j]);
    EXPECT_FLOAT_EQ(p.xyData[j][1], f[j] == 1000.0f ? 0.0f : levels[j] + 23.0f) << f[j];
  }
  // Nothing to make a profile of: the profile stays as it was.
  const TSoundProfil before = p;
  const float one[] = {1000.0f};
  EXPECT_FALSE(MakeSoundProfile(one, std::vector<float>{-3.0f}, "x.vmo", p));
  EXPECT_FALSE(MakeSoundProfile(f, std::vector<float>(5, 0.0f), "x.vmo", p));
  const float low[] = {100.0f, 200.0f, 400.0f};
  EXPECT_FALSE(MakeSoundProfile(low, std::vector<float>{1, 2, 3}, "x.vmo", p));
  EXPECT_EQ(p.xyData, before.xyData);
}

// A third-octave profile shown at 1/12 octave: interpolated on the 121 band centres, drawn at -60 dBFS at
// 1 kHz, extrapolated along its first segment below its first point and held at its last level above its
// last point.
TEST(SoundProfileCurve, OverlayOnTwelfthOctaveBands) {
  TSoundProfil p;
  p.xyData = {{100.0f, -6.0f}, {200.0f, -2.0f}, {1000.0f, 0.0f}, {4000.0f, 3.0f}};
  const std::vector<float> f = BandCentres(12);
  ASSERT_EQ(f.size(), 121u);
  const std::vector<float> bars = SoundProfileOverlay(p, f);
  ASSERT_EQ(bars.size(), 121u);
  for (std::size_t j = 0; j < f.size(); ++j) {
    const double x = f[j];
    double expected;
    if (x < 200.0)
      expected = -6.0 + (x - 100.0) * 4.0 / 100.0;  // below 100 Hz as well: along the first segment
    else if (x < 1000.0)
      expected = -2.0 + (x - 200.0) * 2.0 / 800.0;
    else if (x <= 4000.0)
      expected = (x - 1000.0) * 3.0 / 3000.0;
    else
      expected = 3.0;
    EXPECT_NEAR(bars[j], expected - 60.0, 1e-4) << x;
  }
  EXPECT_FLOAT_EQ(bars[static_cast<std::size_t>(std::find(f.begin(), f.end(), 1000.0f) - f.begin())], -60.0f);
  // A profile of fewer than two points shows nothing.
  p.xyData.resize(1);
  EXPECT_TRUE(SoundProfileOverlay(p, f).empty());
}
