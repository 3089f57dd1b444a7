#include "room/uRT60Complete.h"

#include "RoomTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

using roomtest::DecayingNoise;
using roomtest::DecayingTone;
using roomtest::Envelope;

namespace {

constexpr double kFs = 48000;

void ExpectAllFinite(const TRTResult& r) {
  for (float v : {r.EDT, r.T20, r.T30, r.R2_EDT, r.R2_T20, r.R2_T30, r.NoiseFloor_dB}) EXPECT_TRUE(std::isfinite(v));
}

bool SameBits(const TRTResult& a, const TRTResult& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(DecayAnalysis, NoiseFreeSixtyDecibelsPerSecondIsOneSecondEverywhere) {
  TRTPipeline rt(48000);
  std::vector<float> ir(static_cast<std::size_t>(2 * kFs));
  for (std::size_t i = 0; i < ir.size(); ++i) ir[i] = static_cast<float>(Envelope(i / kFs, 1.0));
  const TRTResult r = rt.AnalyzeBandISO(ir, kFs);
  EXPECT_NEAR(r.EDT, 1.0f, 5e-4);
  EXPECT_NEAR(r.T20, 1.0f, 5e-4);
  EXPECT_NEAR(r.T30, 1.0f, 5e-4);
  EXPECT_NEAR(r.R2_EDT, 1.0f, 1e-4);
  EXPECT_NEAR(r.R2_T20, 1.0f, 1e-4);
  EXPECT_NEAR(r.R2_T30, 1.0f, 1e-4);
  EXPECT_TRUE(r.ValidEDT && r.ValidT20 && r.ValidT30);
  EXPECT_LT(r.NoiseFloor_dB, -100.0f);
}

// Decays of other lengths, and a long one whose fit spans 100000 points.
TEST(DecayAnalysis, NoiseFreeDecaysOfOtherLengths) {
  TRTPipeline rt(48000);
  for (const double T : {0.3, 2.0, 4.0}) {
    std::vector<float> ir(static_cast<std::size_t>(2.2 * T * kFs));
    for (std::size_t i = 0; i < ir.size(); ++i) ir[i] = static_cast<float>(Envelope(i / kFs, T));
    const TRTResult r = rt.AnalyzeBandISO(ir, kFs);
    EXPECT_NEAR(r.EDT / T, 1.0, 1e-3) << T;
    EXPECT_NEAR(r.T20 / T, 1.0, 1e-3) << T;
    EXPECT_NEAR(r.T30 / T, 1.0, 1e-3) << T;
  }
}

// A decay into a floor 20 dB down: the curve ends where the decay meets the noise, so EDT (to -10 dB) is
// found and T20 and T30 (to -25 and -35 dB) are not; the decay range is 20 dB.
TEST(DecayAnalysis, TheCurveEndsWhereTheDecayMeetsTheNoise) {
  TRTPipeline rt(48000);
  std::vector<float> ir = DecayingNoise(0.3, 0.5, kFs, 11);
  const std::vector<float> floor = roomtest::GaussianNoise(static_cast<std::size_t>(kFs), 12);
  for (float v : floor) ir.push_back(0.1f * v);
  const TRTResult r = rt.AnalyzeBandISO(ir, kFs);
  ASSERT_GT(r.NoiseFloor_dB, -21.0f);
  ASSERT_LT(r.NoiseFloor_dB, -19.0f);
  EXPECT_EQ(r.DynamicRange_dB, -r.NoiseFloor_dB);
  EXPECT_GT(r.EDT, 0.0f);
  EXPECT_EQ(r.T20, 0.0f);
  EXPECT_EQ(r.R2_T20, 0.0f);
  EXPECT_FALSE(r.ValidT20);
  EXPECT_EQ(r.T30, 0.0f);
  EXPECT_FALSE(r.ValidT30);
}

// A step from 0 to -50 dB in one sample: -5 dB and -25 dB (and -35 dB) fall on the same sample, no range.
TEST(DecayAnalysis, AStepThatSkipsTheWholeRangeIsNoFit) {
  TRTPipeline rt(48000);
  std::vector<float> ir(1000, 1e-4f);
  ir[0] = 1.0f;
  const TRTResult r = rt.AnalyzeBandISO(ir, kFs);
  EXPECT_EQ(r.T20, 0.0f);
  EXPECT_FALSE(r.ValidT20);
  EXPECT_EQ(r.T30, 0.0f);
  EXPECT_FALSE(r.ValidT30);
  EXPECT_GT(r.EDT, 0.0f);  // 0 dB to -50 dB in two points is still a falling line for EDT
}

TEST(DecayAnalysis, NothingToAnalyseStaysZeroAndFinite) {
  TRTPipeline rt(48000);
  std::vector<float> nan(4800, 0.1f);
  nan[7] = std::numeric_limits<float>::quiet_NaN();
  for (const std::vector<float>& ir : {std::vector<float>{}, std::vector<float>(4800, 0.0f), nan}) {
    const TRTResult r = rt.AnalyzeBandISO(ir, kFs);
    EXPECT_TRUE(SameBits(r, TRTResult{}));
    for (const TRTResult& b : rt.RT60PerThirdOctave(ir, kFs)) ExpectAllFinite(b);
    const TRoomAnalysis a = rt.AnalyzeImpulseResponse(ir, kFs);
    EXPECT_FALSE(a.Usable);
    EXPECT_TRUE(SameBits(a.Broadband, TRTResult{}));
    EXPECT_EQ(a.Bands.size(), 6u);
    EXPECT_EQ(a.C50, std::vector<float>(6, 0.0f));
    const TClarityResult c = rt.ClarityFromIR(ir, kFs);
    for (float v : {c.C50_dB, c.C80_dB, c.D50_Prozent, c.Ts_ms}) EXPECT_TRUE(std::isfinite(v));
  }
}

// An exponentially decaying tone at each third-octave centre, 50 Hz ... 10 kHz, with T = 0.15, 0.3, 1 and
// 3 s: T20, T30 and EDT of that band within 5 % where 1.5 <= B T < 3 and within 3 % where B T >= 3 (B the
// band's nominal width in Hz). Measured: within 2 % everywhere (the band curves are the band energies of
// each tail filtered whole; a band filter run forward over the response read EDT 472 % long at 50 Hz with
// T = 0.15 s and 33 % long at 250 Hz with T = 0.3 s).
TEST(DecayAnalysis, DecayingTonesOfShortAndLongDecayTimesPerBand) {
  TRTPipeline rt(48000);
  rt.RT60_SetOctaveCenterFrequencies(3);
  double worst = 0;
  for (const double T : {0.15, 0.3, 1.0, 3.0}) {
    for (std::size_t b = 0; b < rt.BandCenters().size(); ++b) {
      const double fc = rt.BandCenters()[b];
      const double BT = fc * (std::pow(2.0, 1.0 / 6) - std::pow(2.0, -1.0 / 6)) * T;
      if (BT < 1.5) continue;
      const double tolerance = BT < 3 ? 0.05 : 0.03;
      const TRoomAnalysis a = rt.AnalyzeImpulseResponse(DecayingTone(fc, std::max(1.2 * T, 0.4), T, kFs), kFs);
      ASSERT_TRUE(a.Usable);
      const TRTResult& r = a.Bands[b];
      EXPECT_NEAR(r.T20 / T, 1.0, tolerance) << fc << " Hz, T " << T;
      EXPECT_NEAR(r.T30 / T, 1.0, tolerance) << fc << " Hz, T " << T;
      EXPECT_NEAR(r.EDT / T, 1.0, tolerance) << fc << " Hz, T " << T;
      EXPECT_TRUE(r.ValidEDT && r.ValidT20 && r.ValidT30) << fc << " Hz, T " << T;
      worst = std::max({worst, std::fabs(r.T20 / T - 1), std::fabs(r.T30 / T - 1), std::fabs(r.EDT / T - 1)});
    }
  }
  RecordProperty("worst_relative_error", std::to_string(worst));
}

// White-noise decays (T = 1 s) into a steady noise floor 45, 35 or 60 dB below their start, through the
// response-from-peak chain, 10 realisations: with 45 dB T30 within 5 % and valid (a range of 45 dB is
// what T30 needs: its lower end at -35 dB lies 10 dB above the noise); with 35 dB T20 within 5 % and
// valid, T30 not valid. The decay range reads the floor's depth. (Before, the noise estimate lay far below
// the real noise: T30 read 35 % long at 45 dB and was marked valid.)
TEST(DecayAnalysis, NoiseFloorsDecayRangeAndValidity) {
  TRTPipeline rt(48000);
  for (const double floorDb : {45.0, 35.0, 60.0}) {
    double t20 = 0, t30 = 0;
    for (int seed = 1; seed <= 10; ++seed) {
      std::vector<float> x = DecayingNoise(3.0, 1.0, kFs, static_cast<std::uint64_t>(seed));
      const std::vector<float> floor = roomtest::GaussianNoise(x.size(), 1000 + static_cast<std::uint64_t>(seed));
      for (std::size_t i = 0; i < x.size(); ++i) x[i] += static_cast<float>(std::pow(10.0, -floorDb / 20) * floor[i]);
      x[0] = 6.0f;  // the peak the chain starts the response at
      const TRTResult r = rt.AnalyzeBandISO(TRTPipeline::ImpulseResponseFromPeak(x, kFs), kFs);
      EXPECT_NEAR(r.DynamicRange_dB, floorDb, 0.5) << floorDb << " seed " << seed;
      EXPECT_TRUE(r.ValidT20) << floorDb << " seed " << seed;
      EXPECT_EQ(r.ValidT30, floorDb >= 45) << floorDb << " seed " << seed;
      t20 += r.T20 / 10;
      t30 += r.T30 / 10;
    }
    EXPECT_NEAR(t20, 1.0, 0.05) << floorDb;
    if (floorDb >= 45) {
      EXPECT_NEAR(t30, 1.0, 0.05) << floorDb;
    }
  }
  // Per band (octaves 63 Hz ... 8 kHz) with 60 dB: every band valid, its decay range near 60 dB (a single
  // realisation in a narrow band scatters by a dB or two).
  rt.RT60_SetOctaveCenterFrequencies(1);
  std::vector<float> x = DecayingNoise(3.0, 1.0, kFs, 7);
  const std::vector<float> floor = roomtest::GaussianNoise(x.size(), 8);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] += 1e-3f * floor[i];
  x[0] = 6.0f;
  const TRoomAnalysis a = rt.AnalyzeImpulseResponse(TRTPipeline::ImpulseResponseFromPeak(x, kFs), kFs);
  for (std::size_t b = 0; b < a.Bands.size(); ++b) {
    EXPECT_NEAR(a.Bands[b].DynamicRange_dB, 60.0, 4.0) << a.BandCenters[b];
    EXPECT_TRUE(a.Bands[b].ValidT20 && a.Bands[b].ValidT30) << a.BandCenters[b];
  }
}

// Rooms with the same T in every band (a white-noise tail, T = 0.7 s) and a direct sound that gives a
// broadband C80 of 6 dB (a far microphone) or 21 dB (a near one), 20 realisations each. Each octave band
// 125 Hz ... 8 kHz has, by definition, the broadband C50 and C80 (within 1 dB) and T20 and T30 (within
// 5 %); in the 6 dB room, EDT from 500 Hz up is the broadband EDT (within 5 %). One realisation of a noise
// tail scatters by itself, the more the narrower the band (at 125 Hz C50 by 2.3 dB, T20 by 10 % and, in
// the 21 dB room where T20 spans only the 11 dB of tail between the direct sound's drop to -14 dB and
// -25 dB, by 20 %): each mean may stray by twice its standard error beyond those limits. Over 100
// realisations every mean lies within 0.4 dB and, from 125 Hz up, 7 % of the definition. (A band filter
// run forward from each band's own peak read C50 1.2 to 3 dB high in the 6 dB room.)
TEST(DecayAnalysis, RoomsWithADirectSound) {
  TRTPipeline rt(48000);
  rt.RT60_SetOctaveCenterFrequencies(1);
  constexpr double T = 0.7;
  constexpr int kSeeds = 20;
  for (const double c80 : {6.0, 21.0}) {
    std::vector<std::vector<double>> t20(8), t30(8), edt(8), dc50(8), dc80(8);
    double bbEdt = 0;
    for (int seed = 1; seed <= kSeeds; ++seed) {
      std::vector<float> x = DecayingNoise(1.6 * T, T, kFs, 77 + static_cast<std::uint64_t>(seed));
      double tail = 0, early = 0;
      for (std::size_t i = 1; i < x.size(); ++i) {
        tail += static_cast<double>(x[i]) * x[i];
        if (i <= 3840) early += static_cast<double>(x[i]) * x[i];
      }
      // The tail alone gives C80 = 5.8 dB: the far microphone hears a direct sound 17 dB below the tail's
      // energy, the near one a direct sound that lifts C80 to 21 dB.
      const double direct = c80 < 10 ? 0.02 * tail : std::pow(10.0, c80 / 10) * (tail - early) - early;
      x[0] = static_cast<float>(std::sqrt(direct));
      const TRoomAnalysis a = rt.AnalyzeImpulseResponse(x, kFs);
      ASSERT_NEAR(a.Clarity.C80_dB, c80, 0.5);
      bbEdt += a.Broadband.EDT / kSeeds;
      for (std::size_t b = 0; b < 8; ++b) {
        t20[b].push_back(a.Bands[b].T20);
        t30[b].push_back(a.Bands[b].T30);
        edt[b].push_back(a.Bands[b].EDT);
        dc50[b].push_back(a.C50[b] - a.Clarity.C50_dB);
        dc80[b].push_back(a.C80[b] - a.Clarity.C80_dB);
      }
    }
    const auto mean = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); };
    const auto stdErr = [&](const std::vector<double>& v) {
      double q = 0;
      for (double x : v) q += (x - mean(v)) * (x - mean(v));
      return std::sqrt(q / (v.size() - 1) / v.size());
    };
    for (std::size_t b = 1; b < 8; ++b) {
      const double fc = rt.BandCenters()[b];
      EXPECT_NEAR(mean(dc50[b]), 0.0, 1.0 + 2 * stdErr(dc50[b])) << c80 << " dB room, " << fc;
      EXPECT_NEAR(mean(dc80[b]), 0.0, 1.0 + 2 * stdErr(dc80[b])) << c80 << " dB room, " << fc;
      EXPECT_NEAR(mean(t20[b]) / T, 1.0, 0.05 + 2 * stdErr(t20[b]) / T) << c80 << " dB room, " << fc;
      EXPECT_NEAR(mean(t30[b]) / T, 1.0, 0.05 + 2 * stdErr(t30[b]) / T) << c80 << " dB room, " << fc;
      if (c80 < 10 && fc >= 500) {
        EXPECT_NEAR(mean(edt[b]) / bbEdt, 1.0, 0.05 + 2 * stdErr(edt[b]) / bbEdt) << fc;
      }
    }
  }
}

// Noise under an envelope of 60 dB/s, decaying 84 dB. Broadband: within 2 % for every realisation.
// Per band, one realisation of noise fluctuates by itself: in third octaves T20 by about 6 % at 1 kHz,
// 3.5 % at 4 kHz and 30 % at 50 Hz (one standard deviation, growing as the band narrows), in octaves
// by about 0.6 times that, T30 by about two thirds of T20's. So the bands of both band sets are judged
// on the mean decay rate (60 dB / T) of 48 realisations: T within 3 % from 1 kHz up; below, within 3 %
// plus three standard errors of that mean.
TEST(DecayAnalysis, DecayingWhiteNoiseBroadbandAndPerBand) {
  TRTPipeline rt(48000);
  constexpr int kSeeds = 48;
  for (const int range : {1, 3}) {
    rt.RT60_SetOctaveCenterFrequencies(range);
    const std::size_t nb = rt.BandCenters().size();
    std::vector<double> rate20(nb, 0.0), rate30(nb, 0.0);
    for (int seed = 1; seed <= kSeeds; ++seed) {
      const TRoomAnalysis a = rt.AnalyzeImpulseResponse(DecayingNoise(1.4, 1.0, kFs, seed), kFs);
      ASSERT_TRUE(a.Usable);
      EXPECT_NEAR(a.Broadband.T20, 1.0, 0.02) << seed;
      EXPECT_NEAR(a.Broadband.T30, 1.0, 0.02) << seed;
      EXPECT_NEAR(a.Broadband.EDT, 1.0, 0.05) << seed;
      EXPECT_TRUE(a.Broadband.ValidT20 && a.Broadband.ValidT30 && a.Broadband.ValidEDT) << seed;
      for (std::size_t b = 0; b < nb; ++b) {
        ASSERT_GT(a.Bands[b].T20, 0.0f) << rt.BandCenters()[b] << " Hz, seed " << seed;
        ASSERT_GT(a.Bands[b].T30, 0.0f) << rt.BandCenters()[b] << " Hz, seed " << seed;
        rate20[b] += 1.0 / a.Bands[b].T20 / kSeeds;
        rate30[b] += 1.0 / a.Bands[b].T30 / kSeeds;
      }
    }
    for (std::size_t b = 0; b < nb; ++b) {
      const double fc = rt.BandCenters()[b];
      const double spread = 0.075 * std::sqrt(1000.0 / fc) * (range == 1 ? 0.6 : 1.0);  // one realisation, T20
      const double tolerance = fc >= 1000 ? 0.03 : 0.03 + 3 * spread / std::sqrt(kSeeds);
      EXPECT_NEAR(1.0 / rate20[b], 1.0, tolerance) << "range " << range << ", " << fc << " Hz";
      EXPECT_NEAR(1.0 / rate30[b], 1.0, tolerance) << "range " << range << ", " << fc << " Hz";
    }
  }
}

// Each band's signal is filtered once for both decay and clarity; the one-pass analysis gives the very
// numbers of the separate operations, whatever the number of threads.
TEST(DecayAnalysis, OnePassEqualsTheSeparateOperationsOnAnyNumberOfThreads) {
  TRTPipeline rt(48000);
  rt.RT60_SetOctaveCenterFrequencies(2);
  const std::vector<float> ir = DecayingNoise(1.2, 0.7, kFs, 5);
  rt.SetAnalysisThreads(1);
  const TRoomAnalysis one = rt.AnalyzeImpulseResponse(ir, kFs);
  rt.SetAnalysisThreads(5);
  const TRoomAnalysis many = rt.AnalyzeImpulseResponse(ir, kFs);
  rt.SetAnalysisThreads(0);
  const std::vector<TRTResult> bands = rt.RT60PerThirdOctave(ir, kFs);
  std::vector<float> c50, c80;
  rt.ComputeBandClarity(ir, kFs, c50, c80);

  ASSERT_EQ(one.Bands.size(), 18u);
  EXPECT_EQ(one.BandCenters, rt.BandCenters());
  EXPECT_TRUE(SameBits(one.Broadband, rt.AnalyzeBandISO(ir, kFs)));
  EXPECT_TRUE(SameBits(many.Broadband, one.Broadband));
  const TClarityResult c = rt.ClarityFromIR(ir, kFs);
  EXPECT_EQ(std::memcmp(&one.Clarity, &c, sizeof c), 0);
  for (std::size_t b = 0; b < 18; ++b) {
    EXPECT_TRUE(SameBits(one.Bands[b], many.Bands[b])) << b;
    EXPECT_TRUE(SameBits(one.Bands[b], bands[b])) << b;
  }
  EXPECT_EQ(one.C50, many.C50);
  EXPECT_EQ(one.C80, many.C80);
  EXPECT_EQ(one.C50, c50);
  EXPECT_EQ(one.C80, c80);
}

// A band with no fit after a band with a fit reports zeros: at 16 kHz the 8 kHz band (half the rate)
// passes nothing.
TEST(DecayAnalysis, ABandWithoutFitAfterOneWithAFitIsZero) {
  TRTPipeline rt(16000);
  rt.RT60_SetOctaveCenterFrequencies(1);
  const std::vector<TRTResult> r = rt.RT60PerThirdOctave(DecayingNoise(1.5, 0.5, 16000, 9), 16000);
  ASSERT_EQ(r.size(), 8u);
  EXPECT_NEAR(r[6].T20, 0.5, 0.03);
  EXPECT_TRUE(SameBits(r[7], TRTResult{}));
}
