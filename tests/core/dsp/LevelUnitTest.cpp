#include "dsp/InputPeakClass.h"
#include "dsp/TBroadbandReadout.h"
#include "dsp/TLevelUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

TEST(LevelUnit, TitlesOffsetsAndRanges) {
  struct Case {
    int Unit;
    const char* Title;
    int Offset;
    double Floor, Top;
  };
  for (const Case& c : {Case{0, "dBFS", 0, -120, 0}, Case{1, "dBFS RMS", 3, -120, 0}, Case{2, "SPL dB", 94, 0, 120},
                        Case{7, "dBFS", 0, -120, 0}, Case{-1, "dBFS", 0, -120, 0}}) {
    const TLevelUnit u(c.Unit);
    EXPECT_EQ(u.Title(), c.Title) << c.Unit;
    EXPECT_EQ(u.UnitOffset(), c.Offset) << c.Unit;
    EXPECT_EQ(u.Floor(), c.Floor) << c.Unit;
    EXPECT_EQ(u.Top(), c.Top) << c.Unit;
  }
  // The SPL offset of the input counts in SPL dB only.
  EXPECT_FLOAT_EQ(TLevelUnit(2).LevelOffset(20.0), 74.0f);
  EXPECT_FLOAT_EQ(TLevelUnit(1).LevelOffset(20.0), 3.0f);
}

TEST(LevelUnit, BarsWithCorrectionOffsetAndFloor) {
  struct Case {
    int Unit;
    double SPLOffset;
    float Correction;
    int Position;
    float Level;
    double Bar;
  };
  const Case cases[] = {
      {2, 20.0, 0.0f, 0, -30.0f, 44.0},     // a 94 dB calibrator read -20 dBFS: -30 dBFS is 44 dB SPL
      {2, 20.0, 0.0f, 0, -80.0f, 0.0},      // below the SPL floor
      {0, 20.0, 0.0f, 0, -30.0f, -30.0},
      {0, 0.0, 0.0f, 0, -150.0f, -120.0},   // below the dBFS floor
      {1, 0.0, 0.0f, 0, -30.0f, -27.0},
      {0, 0.0, 2.0f, 3, -30.0f, -35.0},     // correction and offset control both lower the bar
      {0, 0.0, 0.0f, -5, -30.0f, -25.0},    // the control moved up raises it
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(TLevelUnit(c.Unit).BarLevel(c.Level, c.Correction, c.Position, c.SPLOffset), c.Bar);

  std::vector<double> bars;
  const std::vector<float> levels{-10.0f, -20.0f, -200.0f};
  const std::vector<float> corrections{1.0f};  // the other bands have none
  TLevelUnit(0).BarLevels(levels, corrections, 0, 0.0, bars);
  EXPECT_EQ(bars, (std::vector<double>{-11.0, -20.0, -120.0}));
}

TEST(BroadbandReadout, TextByWeightingModeAndSeparator) {
  const TBroadbandLevels l{-23.44f, -20.06f, -24.1f, -25.04f};
  EXPECT_EQ(TBroadbandReadout::Text(0, TLevelUnit(0), 1, true, 600, l), "Ch1 dBFS(A):-23.4 Peak(A):-20.1 LAeq-10:-25.0");
  EXPECT_EQ(TBroadbandReadout::Text(2, TLevelUnit(1), 0, false, 600, l), "Ch3 dBFS RMS:-23.4 Peak:-20.1 Leq:-24.1");
  EXPECT_EQ(TBroadbandReadout::Text(3, TLevelUnit(2), 2, true, 90, {94.04f, 100.0f, 93.96f, 93.9f}, ','),
            "Ch4 SPL dB(C):94,0 Peak(C):100,0 LCeq-1:93,9");
  // A weighting's Leq in plain mode, and a value that needs more than four digits.
  EXPECT_EQ(TBroadbandReadout::Text(0, TLevelUnit(0), 1, false, 600, {-600.0f, -600.0f, -289.44f, 0.0f}),
            "Ch1 dBFS(A):-600.0 Peak(A):-600.0 LAeq:-289.4");
}

TEST(BroadbandReadout, ReadsAKnownSineWithOffsetAndCorrection) {
  constexpr int N = 1024;
  TRTAEngineIEC1 e(48000.0f, 3);
  e.SetWeigthing(fwZ, N);
  std::vector<float> block(N);
  int skip = 0;
  for (int b = 0; b < 60; ++b) {
    for (int j = 0; j < N; ++j)
      block[static_cast<std::size_t>(j)] =
          0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * (b * N + j) / 48000.0));
    e.ProcessBlock(block, skip);
  }
  // Amplitude 0.5: -9.03 dBFS; in SPL dB with an input offset of 20 dB: 64.97; the Leq, summed from the
  // bands, loses a flat band correction of 1 dB.
  const std::vector<float> correction(static_cast<std::size_t>(e.BandCount()), 1.0f);
  const auto l = TBroadbandReadout::Read(e, TLevelUnit(2).LevelOffset(20.0), correction);
  ASSERT_TRUE(l);
  EXPECT_NEAR(l->Leq, 64.97f - 1.0f, 0.2f);
  EXPECT_NEAR(l->RMS, 64.97f, 0.2f);
  EXPECT_GE(l->Peak, l->RMS - 0.01f);
}

TEST(InputPeak, ClassesAndTheLevelChecksVerdict) {
  struct Case {
    float Peak;
    TInputPeakClass Class;
    int Verdict;
  };
  for (const Case& c : {Case{0.0f, TInputPeakClass::Silent, -1}, Case{0.0001f, TInputPeakClass::Silent, -1},
                        Case{0.001f, TInputPeakClass::Low, -1}, Case{0.04f, TInputPeakClass::Low, -1},
                        Case{-0.05f, TInputPeakClass::Good, 0}, Case{0.85f, TInputPeakClass::Good, 0},
                        Case{0.86f, TInputPeakClass::Over, 1}}) {
    EXPECT_EQ(ClassifyInputPeak(c.Peak), c.Class) << c.Peak;
    EXPECT_EQ(InputLevelVerdict(ClassifyInputPeak(c.Peak)), c.Verdict) << c.Peak;
  }
}
