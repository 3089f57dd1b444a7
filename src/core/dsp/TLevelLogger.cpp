/*
 * Turns the level sets that arrive with each frame into one point per curve at each sampling tick.
 * Messdaten_add accumulates into the fmesspunktSumme fields. Tick derives the interval results
 * through Messdaten_Mittelwertbilden, decides between a point and a break, and restarts the
 * accumulators through ResetMittelwert. Clear sets the start time that Lex8h counts from.
 * SeriesTitles and Append are static helpers that label the three curves and add a tick to a
 * recording.
 */
#include "dsp/TLevelLogger.h"

#include <cmath>
#include <limits>

void TLevelLogger::Messdaten_add(const TBroadbandLevels& Levels, double Now) {
  if (boYtRmsPeak) {
    // In peak mode the RMS accumulator holds the interval's maximum, starting from NoData;
    // otherwise it is a running sum that is divided at the tick.
    if (Levels.RMS > fmesspunktSumme_RMS) fmesspunktSumme_RMS = Levels.RMS;
  } else {
    fmesspunktSumme_RMS += Levels.RMS;
  }
  // These start at NoData (-999), so the first set always replaces them and they end up holding
  // the interval maxima.
  if (Levels.Peak > fmesspunktSumme_Peak) fmesspunktSumme_Peak = Levels.Peak;
  if (Levels.Leq > fmesspunktSumme_Leq) fmesspunktSumme_Leq = Levels.Leq;
  if (Levels.LeqSliding > fmesspunktSumme_Leq_Sliding) fmesspunktSumme_Leq_Sliding = Levels.LeqSliding;
  ++fmesspunkt_counter;
  FLastArrival = Now;
}

void TLevelLogger::ResetMittelwert() {
  // A maximum must start at NoData but a sum at 0; a sum started at -999 would pull the mean of
  // two -20 dB sets to -519.5.
  fmesspunktSumme_RMS = boYtRmsPeak ? NoData : 0.0f;
  fmesspunktSumme_Leq = NoData;
  fmesspunktSumme_Leq_Sliding = NoData;
  fmesspunktSumme_Peak = NoData;
  fmesspunkt_counter = 0;
}

void TLevelLogger::Messdaten_Mittelwertbilden() {
  if (boYtRmsPeak) {
    fAveUrms = fmesspunktSumme_RMS;
  } else {
    // An empty interval yields NoData instead of dividing by zero.
    fAveUrms = fmesspunkt_counter > 0 ? fmesspunktSumme_RMS / static_cast<float>(fmesspunkt_counter) : NoData;
  }
  fAveUpeak = fmesspunktSumme_Peak;
  fAveLeq = fmesspunktSumme_Leq;
  fAveLeqSliding = fmesspunktSumme_Leq_Sliding;
}

float TLevelLogger::Lex8h(float Leq, double Seconds) {
  const float hours = static_cast<float>(Seconds / 3600.0);
  // E.g. Leq 80 dB over 4 hours: 10 log10(0.5) = -3.01, giving 76.99 dB. At 0 seconds log10(0) is
  // minus infinity, which Tick keeps off the curve.
  return 10.0f * std::log10(hours / 8.0f) + Leq;
}

TLoggerTick TLevelLogger::Tick(double Now, TLoggerMode Mode) {
  TLoggerTick tick;
  tick.Time = Now;
  Messdaten_Mittelwertbilden();
  tick.AveUrms = fAveUrms;
  tick.AveUpeak = fAveUpeak;
  // Any result below -300 dB, the untouched NoData accumulators included, makes the interval
  // unusable.
  const bool noData = fmesspunkt_counter == 0 || fAveUrms < NoDataBelow || fAveUpeak < NoDataBelow ||
                      fAveLeq < NoDataBelow || fAveLeqSliding < NoDataBelow;
  if (noData) {
    bool gap = false;
    if (fmesspunkt_counter > 0) {
      // Levels came but are unusable: they are dropped rather than averaged into the next point.
      ResetMittelwert();
      gap = true;
    } else {
      // With nothing arrived, a gap counts only when no set has ever come or the last one is at
      // least BreakAfterSeconds old; otherwise the interval merges into the next.
      gap = !FLastArrival || Now - *FLastArrival >= BreakAfterSeconds;
    }
    // Only the first unusable tick after a plotted point records the break position; later ones
    // keep it.
    if (gap && FHasPoints && !FBreakAt) FBreakAt = Now;
    return tick;
  }
  tick.HasPoint = true;
  auto usable = [](float v) { return std::isfinite(v) ? std::optional<float>(v) : std::nullopt; };
  tick.Rms = usable(fAveUrms);
  tick.Peak = usable(fAveUpeak);
  switch (Mode) {
    case TLoggerMode::Leq: tick.Third = usable(fAveLeq); break;
    case TLoggerMode::RunningLeq: tick.Third = usable(fAveLeqSliding); break;
    case TLoggerMode::Lex8h:
      fLex8h = Lex8h(fAveLeq, Now - dtYtStartzeit);
      // Lex8h is plotted only when the Leq itself is finite, while fLex8h is updated either way.
      if (std::isfinite(fAveLeq)) tick.Third = usable(fLex8h);
      break;
  }
  if (FBreakAt) tick.BreakAt = FBreakAt;
  // The pending break is used up by this point.
  FBreakAt.reset();
  FHasPoints = true;
  ResetMittelwert();
  return tick;
}

void TLevelLogger::Clear(double Now) {
  dtYtStartzeit = Now;
  ResetMittelwert();
  // With no last arrival, the next empty tick counts as a gap, but FHasPoints being false keeps
  // any break from being set until a point exists.
  FLastArrival.reset();
  FHasPoints = false;
  FBreakAt.reset();
}

void TLevelLogger::SetPeakMode(bool On) {
  boYtRmsPeak = On;
  ResetMittelwert();
}

std::array<std::string, 3> TLevelLogger::SeriesTitles(const TLevelUnit& Unit, int Weighting, TLoggerMode Mode,
                                                       int LeqWindowSec) {
  const std::string suffix = Weighting == 1 ? "(A)" : Weighting == 2 ? "(C)" : "";
  const std::string leq = Weighting == 1 ? "LAeq" : Weighting == 2 ? "LCeq" : "Leq";
  std::string third;
  switch (Mode) {
    case TLoggerMode::Leq: third = leq; break;
    case TLoggerMode::RunningLeq: third = leq + "-" + std::to_string(LeqWindowSec / 60) + "Min "; break;
    case TLoggerMode::Lex8h: third = "Lex,8h" + suffix; break;
  }
  return {Unit.Title() + suffix, "PeakdB" + suffix, third};
}

void TLevelLogger::Append(const TLoggerTick& Tick, TLoggerRecording& Recording) {
  // Curves are created on demand, so an empty recording needs no setup.
  if (Recording.Curves.size() < 3) Recording.Curves.resize(3);
  if (Tick.BreakAt) {
    for (TLoggerCurve& c : Recording.Curves) {
      // A NaN point at BreakAt splits each curve that already has points; empty curves get none,
      // so no curve starts with a gap.
      if (!c.Points.empty()) c.Points.push_back({*Tick.BreakAt, std::numeric_limits<float>::quiet_NaN()});
    }
  }
  const std::optional<float> values[3] = {Tick.Rms, Tick.Peak, Tick.Third};
  for (std::size_t k = 0; k < 3; ++k) {
    // A missing value skips only its own curve.
    if (values[k]) Recording.Curves[k].Points.push_back({Tick.Time, *values[k]});
  }
}
