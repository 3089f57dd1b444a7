#include "dsp/TLevelLogger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kStart = 1.7e9;  // some afternoon in 2023, seconds since 1970

TBroadbandLevels Set(float Rms, float Peak, float Leq, float Sliding) { return {Rms, Peak, Leq, Sliding}; }

}  // namespace

TEST(LevelLogger, RmsIsTheMeanOfTheDbValuesOrTheirMaximumAndTheOthersAreMaxima) {
  TLevelLogger log;
  log.Clear(kStart);
  log.Messdaten_add(Set(-20, -15, -25, -24), kStart + 0.1);
  log.Messdaten_add(Set(-40, -12, -27, -21), kStart + 0.2);
  const TLoggerTick mean = log.Tick(kStart + 2.0, TLoggerMode::Leq);
  ASSERT_TRUE(mean.HasPoint);
  EXPECT_DOUBLE_EQ(mean.Time, kStart + 2.0);
  EXPECT_FLOAT_EQ(*mean.Rms, -30.0f);  // the mean of the dB numbers, not of the energies (-22.9)
  EXPECT_FLOAT_EQ(*mean.Peak, -12.0f);
  EXPECT_FLOAT_EQ(*mean.Third, -25.0f);
  EXPECT_FALSE(mean.BreakAt);
  EXPECT_EQ(log.LevelSets(), 0);  // the next interval has begun

  log.SetPeakMode(true);
  log.Messdaten_add(Set(-20, -15, -25, -24), kStart + 2.1);
  log.Messdaten_add(Set(-40, -12, -27, -21), kStart + 2.2);
  const TLoggerTick peak = log.Tick(kStart + 2.3, TLoggerMode::RunningLeq);
  EXPECT_FLOAT_EQ(*peak.Rms, -20.0f);
  EXPECT_FLOAT_EQ(*peak.Third, -21.0f);
}

TEST(LevelLogger, ThirdCurveByMode) {
  struct TCase {
    TLoggerMode Mode;
    double Hours;
    float Expected;
  };
  // Lex,8h = Leq + 10 log10(T / 8 h): 1 h of a steady 85 dB gives 75.97 dB; 8 h the Leq itself.
  const TCase cases[] = {{TLoggerMode::Leq, 1.0, 85.0f},         {TLoggerMode::RunningLeq, 1.0, 84.0f},
                         {TLoggerMode::Lex8h, 1.0, 75.97f},      {TLoggerMode::Lex8h, 4.0, 81.99f},
                         {TLoggerMode::Lex8h, 8.0, 85.0f},       {TLoggerMode::Lex8h, 16.0, 88.01f}};
  for (const TCase& c : cases) {
    TLevelLogger log;
    log.Clear(kStart);
    const double now = kStart + c.Hours * 3600.0;
    log.Messdaten_add(Set(85, 90, 85, 84), now - 0.1);
    const TLoggerTick t = log.Tick(now, c.Mode);
    ASSERT_TRUE(t.Third) << static_cast<int>(c.Mode) << " " << c.Hours;
    EXPECT_NEAR(*t.Third, c.Expected, 0.005f) << static_cast<int>(c.Mode) << " " << c.Hours;
  }
  EXPECT_NEAR(TLevelLogger::Lex8h(85.0f, 3600.0), 75.97f, 0.005f);
}

TEST(LevelLogger, IntervalsWithoutUsableLevelsGiveNoPointAndBreakTheCurves) {
  TLevelLogger log;
  log.Clear(kStart);
  // Nothing arrived yet: no point, and nothing to break.
  EXPECT_FALSE(log.Tick(kStart + 2.0, TLoggerMode::Leq).HasPoint);
  log.Messdaten_add(Set(-30, -28, -30, -30), kStart + 2.1);
  const TLoggerTick first = log.Tick(kStart + 2.3, TLoggerMode::Leq);
  ASSERT_TRUE(first.HasPoint);
  EXPECT_FALSE(first.BreakAt);

  // One short interval without a level set merges into the next one without a break.
  EXPECT_FALSE(log.Tick(kStart + 2.6, TLoggerMode::Leq).HasPoint);
  log.Messdaten_add(Set(-20, -20, -20, -20), kStart + 2.7);
  log.Messdaten_add(Set(-40, -20, -20, -20), kStart + 2.8);
  const TLoggerTick merged = log.Tick(kStart + 2.9, TLoggerMode::Leq);
  ASSERT_TRUE(merged.HasPoint);
  EXPECT_FLOAT_EQ(*merged.Rms, -30.0f);
  EXPECT_FALSE(merged.BreakAt);

  // Digital silence (-600 dB) for a while: no points, and the silent sets do not pull the next mean down.
  for (int i = 0; i < 10; ++i) {
    log.Messdaten_add(Set(-600, -600, -600, -600), kStart + 3.0 + i);
    EXPECT_FALSE(log.Tick(kStart + 3.2 + i, TLoggerMode::Leq).HasPoint);
  }
  log.Messdaten_add(Set(-30, -25, -31, -32), kStart + 13.1);
  const TLoggerTick back = log.Tick(kStart + 13.3, TLoggerMode::Leq);
  ASSERT_TRUE(back.HasPoint);
  EXPECT_FLOAT_EQ(*back.Rms, -30.0f);
  ASSERT_TRUE(back.BreakAt);
  EXPECT_DOUBLE_EQ(*back.BreakAt, kStart + 3.2);

  // Nothing at all for more than a second (the analyzer stalled): a break as well.
  EXPECT_FALSE(log.Tick(kStart + 13.6, TLoggerMode::Leq).HasPoint);
  EXPECT_FALSE(log.Tick(kStart + 14.6, TLoggerMode::Leq).HasPoint);
  log.Messdaten_add(Set(-30, -25, -31, -32), kStart + 14.7);
  const TLoggerTick late = log.Tick(kStart + 14.9, TLoggerMode::Leq);
  ASSERT_TRUE(late.BreakAt);
  EXPECT_DOUBLE_EQ(*late.BreakAt, kStart + 14.6);

  TLoggerRecording rec;
  for (const TLoggerTick& t : {first, merged, back, late}) TLevelLogger::Append(t, rec);
  ASSERT_EQ(rec.Curves.size(), 3u);
  for (const TLoggerCurve& c : rec.Curves) {
    ASSERT_EQ(c.Points.size(), 6u);
    EXPECT_TRUE(std::isnan(c.Points[2].Level));
    EXPECT_DOUBLE_EQ(c.Points[2].Time, kStart + 3.2);
    EXPECT_TRUE(std::isnan(c.Points[4].Level));
  }
}

TEST(LevelLogger, ValuesThatAreNotFiniteAreLeftOutOfTheirCurveOnly) {
  TLevelLogger log;
  log.Clear(kStart);
  log.Messdaten_add(Set(-30, INFINITY, -30, -30), kStart + 0.1);
  TLoggerTick t = log.Tick(kStart + 2.0, TLoggerMode::Leq);
  ASSERT_TRUE(t.HasPoint);
  EXPECT_FLOAT_EQ(*t.Rms, -30.0f);
  EXPECT_FALSE(t.Peak);
  EXPECT_FLOAT_EQ(*t.Third, -30.0f);
  // A level set whose RMS is not a number makes the interval's mean one.
  log.Messdaten_add(Set(NAN, -25, -30, -30), kStart + 2.1);
  log.Messdaten_add(Set(-30, -25, -30, -30), kStart + 2.2);
  t = log.Tick(kStart + 2.3, TLoggerMode::Leq);
  ASSERT_TRUE(t.HasPoint);
  EXPECT_FALSE(t.Rms);
  EXPECT_FLOAT_EQ(*t.Peak, -25.0f);
  // Lex,8h at the start itself is minus infinity: not plotted.
  log.Clear(kStart);
  log.Messdaten_add(Set(-30, -25, -30, -30), kStart);
  t = log.Tick(kStart, TLoggerMode::Lex8h);
  ASSERT_TRUE(t.HasPoint);
  EXPECT_FALSE(t.Third);
}

TEST(LevelLogger, SeriesTitles) {
  struct TCase {
    int Unit, Weighting;
    TLoggerMode Mode;
    int Window;
    std::array<std::string, 3> Titles;
  };
  const TCase cases[] = {
      {0, 0, TLoggerMode::Leq, 300, {"dBFS", "PeakdB", "Leq"}},
      {1, 2, TLoggerMode::Leq, 300, {"dBFS RMS(C)", "PeakdB(C)", "LCeq"}},
      {2, 1, TLoggerMode::RunningLeq, 300, {"SPL dB(A)", "PeakdB(A)", "LAeq-5Min "}},
      {0, 0, TLoggerMode::RunningLeq, 600, {"dBFS", "PeakdB", "Leq-10Min "}},
      {0, 0, TLoggerMode::RunningLeq, 659, {"dBFS", "PeakdB", "Leq-10Min "}},
      {0, 0, TLoggerMode::Lex8h, 300, {"dBFS", "PeakdB", "Lex,8h"}},
      {2, 1, TLoggerMode::Lex8h, 300, {"SPL dB(A)", "PeakdB(A)", "Lex,8h(A)"}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(TLevelLogger::SeriesTitles(TLevelUnit(c.Unit), c.Weighting, c.Mode, c.Window), c.Titles)
        << c.Unit << " " << c.Weighting << " " << static_cast<int>(c.Mode);
  }
}
