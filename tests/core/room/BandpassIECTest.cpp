#include "room/uBandpassIEC.h"

#include "RoomTestSignals.h"
#include "dsp/BandpassDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Steady-state gain in dB of a sine at f through the filter (mean square over the second second).
double GainDb(double fc, int oktave, double f, double fs = 48000) {
  TBandpassIEC bp(fc, fs, oktave);
  const int n = static_cast<int>(fs * 2);
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const double y = bp.Process(std::sin(2 * std::numbers::pi * f * i / fs));
    if (i >= n / 2) sum += y * y;
  }
  return 10 * std::log10(sum / (n / 2) * 2);
}

}  // namespace

// The room bands are the analyzer's Butterworth bands in double precision: 0 dB at the centre, the
// response of the shared design elsewhere (3.6 dB down at the nominal edges).
TEST(BandpassIEC, ButterworthBandsOfTheSharedDesign) {
  struct Case { double fc; int n; };
  for (const Case c : {Case{63, 1}, Case{500, 1}, Case{50, 3}, Case{1000, 3}, Case{10000, 3}}) {
    EXPECT_NEAR(GainDb(c.fc, c.n, c.fc), 0.0, 0.01) << c.fc;
    const TBandpassDesign d = TBandpassDesign::Octave(c.fc, 48000, c.n);
    for (const double f : {d.LowerEdge, d.UpperEdge, c.fc * 1.9, c.fc / 1.9})
      EXPECT_NEAR(GainDb(c.fc, c.n, f), 10 * std::log10(d.PowerGain(f, 48000)), 0.02) << c.fc << " at " << f;
  }
}

TEST(BandpassIEC, ResetRestartsFromZero) {
  TBandpassIEC a(500, 48000, 3);
  for (int i = 0; i < 5000; ++i) a.Process(std::sin(0.01 * i * i));
  a.Reset();
  TBandpassIEC fresh(500, 48000, 3);
  EXPECT_EQ(a.Process(1.0), fresh.Process(1.0));
  EXPECT_EQ(a.Process(0.0), fresh.Process(0.0));
}

// The tail energy against its definition: the tail In[t ...] alone, run through the filter (forward;
// the energy does not depend on the direction) with enough silence after it for the ringing to die away.
// The time-reversed band signal is the forward filtering of the reversed input.
TEST(BandpassIEC, TailEnergyIsTheBandEnergyOfEachTailFilteredWhole) {
  for (const int n : {1, 3}) {
    for (const double fc : {63.0, 1000.0, 8000.0}) {
      std::vector<float> x = roomtest::DecayingNoise(0.1, 0.2, 48000, 5);
      x[0] = 8.0f;  // a direct sound
      std::vector<float> sq(x.size());
      std::vector<double> tail(x.size());
      TBandpassIEC bp(fc, 48000, n);
      bp.ReversedBandEnergy(x.data(), x.size(), sq.data(), tail.data());
      TBandpassIEC fwd(fc, 48000, n);
      for (std::size_t i = 0; i < x.size(); ++i) {
        const double y = fwd.Process(x[x.size() - 1 - i]);
        ASSERT_NEAR(sq[x.size() - 1 - i], y * y, 1e-6 * (y * y) + 1e-12) << fc << " sample " << i;
      }
      for (const std::size_t t : {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{2000}, x.size() - 10}) {
        TBandpassIEC whole(fc, 48000, n);
        double e = 0;
        for (std::size_t i = t; i < x.size() + 200000; ++i) {
          const double v = whole.Process(i < x.size() ? x[i] : 0.0);
          e += v * v;
        }
        EXPECT_NEAR(tail[t], e, 1e-9 * e + 1e-15) << fc << " N " << n << " t " << t;
      }
    }
  }
}

TEST(BandpassIEC, CentreAtOrAboveHalfTheRatePassesNothing) {
  for (const double fc : {8000.0, 9000.0, 0.0, -5.0}) {
    TBandpassIEC bp(fc, 16000, 1);
    double energy = 0;
    for (int i = 0; i < 1000; ++i) {
      const double y = bp.Process(i == 0 ? 1.0 : std::sin(0.3 * i));
      ASSERT_TRUE(std::isfinite(y));
      energy += y * y;
    }
    EXPECT_EQ(energy, 0.0) << fc;
    std::vector<float> x(100, 1.0f), sq(100);
    std::vector<double> tail(100);
    bp.ReversedBandEnergy(x.data(), x.size(), sq.data(), tail.data());
    EXPECT_EQ(tail[0], 0.0);
  }
}
