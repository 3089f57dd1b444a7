#include "dsp/BandpassDesign.h"
#include "dsp/IecClass1Limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Integral of |H|^2 over ln f from 1 Hz to half the rate, by the trapezoid rule on a fine grid.
double LogEffectiveWidth(const TBandpassDesign& d, double fs) {
  const double u0 = 0, u1 = std::log(fs / 2);
  const int n = 400000;
  const double h = (u1 - u0) / n;
  double sum = 0;
  for (int i = 0; i <= n; ++i) sum += (i == 0 || i == n ? 0.5 : 1.0) * d.PowerGain(std::exp(u0 + i * h), fs);
  return sum * h;
}

bool Stable(const TBandpassSection& s) { return s.a2 < 1 && std::fabs(s.a1) < 1 + s.a2; }

}  // namespace

// The effective bandwidth on a log-frequency scale is the nominal ln(2)/N: pink noise reads the power of
// the nominal band. 0 dB at the centre; the edges about 3.6 dB down.
TEST(BandpassDesign, EffectiveBandwidthIsTheNominalWidth) {
  struct TCase {
    double fc, fs;
    int N;
  };
  for (const TCase c : {TCase{1000, 48000, 1}, TCase{16000, 48000, 1}, TCase{50, 48000, 3}, TCase{20158.7, 48000, 3},
                        TCase{19.686, 48000, 12}, TCase{8000, 44100, 3}}) {
    const TBandpassDesign d = TBandpassDesign::Octave(c.fc, c.fs, c.N);
    ASSERT_TRUE(d.Valid);
    EXPECT_NEAR(LogEffectiveWidth(d, c.fs) / std::log(d.UpperEdge / d.LowerEdge), 1.0, 2e-4) << c.fc << " " << c.N;
    EXPECT_NEAR(10 * std::log10(d.PowerGain(c.fc, c.fs)), 0.0, 1e-9) << c.fc;
    if (c.fc < 5000) {
      EXPECT_NEAR(-10 * std::log10(d.PowerGain(d.UpperEdge, c.fs)), 3.6, 0.1) << c.fc;
      EXPECT_NEAR(-10 * std::log10(d.PowerGain(d.LowerEdge, c.fs)), 3.6, 0.1) << c.fc;
    }
    for (const TBandpassSection& s : d.Sections) EXPECT_TRUE(Stable(s));
  }
}

// A band reaching beyond half the rate is drawn in below it (stable, finite); one lying beyond it, or a
// centre or rate that is not a positive number, has no filter.
TEST(BandpassDesign, BandsAtAndBeyondHalfTheRate) {
  const TBandpassDesign top = TBandpassDesign::Octave(20158.7, 44100, 3);
  ASSERT_TRUE(top.Valid);
  EXPECT_LT(top.UpperEdge, 22050);
  for (const TBandpassSection& s : top.Sections) EXPECT_TRUE(Stable(s));
  EXPECT_TRUE(std::isfinite(top.PowerGain(21000, 44100)));
  for (const double fc : {22050.0, 30000.0, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    const TBandpassDesign d = TBandpassDesign::Octave(fc, 44100, 3);
    EXPECT_FALSE(d.Valid) << fc;
    EXPECT_EQ(d.PowerGain(1000, 44100), 0.0);
  }
  EXPECT_FALSE(TBandpassDesign::Octave(1000, 0, 3).Valid);
}

TEST(IecClass1Limits, BandFilterTableAnchors) {
  const auto at = [](double w, int N) { return BandFilterClass1Limits(w, N); };
  EXPECT_DOUBLE_EQ(at(1.0, 1).Min, -0.4);
  EXPECT_DOUBLE_EQ(at(1.0, 1).Max, 0.4);
  EXPECT_NEAR(at(std::sqrt(2.0) * (1 - 1e-9), 1).Max, 5.3, 1e-6);
  EXPECT_NEAR(at(std::sqrt(2.0) * (1 + 1e-9), 1).Min, 1.2, 1e-6);
  EXPECT_TRUE(std::isinf(at(std::sqrt(2.0) * (1 + 1e-9), 1).Max));
  EXPECT_DOUBLE_EQ(at(2.0, 1).Min, 16.6);
  EXPECT_DOUBLE_EQ(at(0.5, 1).Min, 16.6);  // the low side mirrors the high side
  EXPECT_DOUBLE_EQ(at(32.0, 1).Min, 70.0);
  EXPECT_NEAR(at(std::pow(2.0, 1.5), 1).Min, (16.6 + 40.5) / 2, 0.02);  // halfway between G and G^2 in log
  // Third octaves: G^1 maps to 1 + (2^(1/6) - 1) / (2^(1/2) - 1).
  const double g1 = 1 + (std::pow(2.0, 1.0 / 6) - 1) / (std::sqrt(2.0) - 1);
  EXPECT_NEAR(at(g1, 3).Min, 16.6, 1e-9);
  const std::vector<double> bp = BandFilterBreakpoints(3);
  EXPECT_EQ(bp.size(), 19u);  // centre, 4 + 5 on each side
  EXPECT_TRUE(std::is_sorted(bp.begin(), bp.end()));
}

TEST(IecClass1Limits, WeightingTable) {
  const auto t = WeightingClass1Tolerances();
  ASSERT_EQ(t.size(), 34u);
  EXPECT_DOUBLE_EQ(t.front().Nominal, 10);
  EXPECT_TRUE(std::isinf(t.front().Lower));
  EXPECT_DOUBLE_EQ(t[20].Nominal, 1000);
  EXPECT_DOUBLE_EQ(t[20].Upper, 0.7);
  EXPECT_NEAR(t[5].Exact(), 31.6228, 1e-4);
  EXPECT_NEAR(t.back().Exact(), 19952.6, 0.1);
}
