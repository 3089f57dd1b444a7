#pragma once

#include "dsp/TBroadbandReadout.h"
#include "dsp/TLevelUnit.h"
#include "io/LoggerFile.h"

#include <array>
#include <optional>
#include <string>

// What the third curve of the logger shows (the setting RTA_LeqMode).
enum class TLoggerMode { Leq = 0, RunningLeq = 1, Lex8h = 2 };

// The result of one sampling tick. Without a point the interval had no usable levels. Levels that are
// not finite numbers are not plotted; the other curves of the same tick still are.
struct TLoggerTick {
  bool HasPoint = false;
  double Time = 0.0;  // the tick's time, seconds since 1970 UTC: the x value of its points
  float AveUrms = 0.0f;  // the interval results the y-axis rule looks at (also without a point)
  float AveUpeak = 0.0f;
  std::optional<float> Rms, Peak, Third;
  // The curves break here, before this tick's points: an interval in between had no usable levels.
  std::optional<double> BreakAt;
};

// The level logger's sampling, without a window: every level set the analyzer's readout obtains (one per
// drawn frame: RMS, peak, Leq and sliding Leq in the display unit) is gathered, and at every sampling tick
// the sets of the interval become one point per curve:
//  - RMS: the mean of the RMS levels as dB numbers (not as energies), or their maximum in peak mode;
//  - peak, Leq, sliding Leq: the largest value of the interval;
//  - the third curve by mode: the Leq, the sliding Leq or the daily exposure level Lex,8h from the Leq
//    and the time since the start.
// An interval with no level set, or with any result below -300 dB (no signal: the engines read -600 dB
// on digital silence), gives no point. An interval that got nothing at all merges into the next one; one
// whose levels were unusable is dropped, so that silence never lowers the mean of the levels after it.
// The curves break (TLoggerTick::BreakAt) where unusable levels came, or where nothing came for at least
// BreakAfterSeconds.
class TLevelLogger {
public:
  static constexpr float NoData = -999.0f;       // accumulator of an empty interval
  static constexpr float NoDataBelow = -300.0f;  // an interval result below this counts as no data
  static constexpr double BreakAfterSeconds = 1.0;

  // Accumulates one level set that arrived at Now (seconds since 1970 UTC).
  void Messdaten_add(const TBroadbandLevels& Levels, double Now);
  // One sampling tick at Now: the interval's results, and its points unless it had no usable levels.
  // The next interval begins (except after an interval that got nothing at all).
  TLoggerTick Tick(double Now, TLoggerMode Mode);
  // A new recording starting at Now: accumulators reset, no break pending.
  void Clear(double Now);
  // RMS curve as the maximum of the interval (true) or the mean (false); the accumulators restart.
  void SetPeakMode(bool On);
  bool PeakMode() const { return boYtRmsPeak; }
  double StartTime() const { return dtYtStartzeit; }
  // Level sets gathered in the current interval.
  int LevelSets() const { return fmesspunkt_counter; }
  float Lex8hValue() const { return fLex8h; }

  // The daily noise exposure level of a Leq measured over Seconds: Leq + 10 log10(Te / 8 h), Te in hours
  // in single precision. Equal to the Leq after 8 hours, 3.01 dB below it after 4.
  static float Lex8h(float Leq, double Seconds);

  // The three legend texts: the unit's title ("dBFS", "dBFS RMS", "SPL dB"), "PeakdB", each with "(A)" or
  // "(C)" for weighting 1 or 2; and by mode "Leq" / "LAeq" / "LCeq", "Leq-" + whole minutes of the
  // window + "Min " (with its blank; "LAeq-5Min " for A and 300 s), or "Lex,8h", "Lex,8h(A)", "Lex,8h(C)".
  static std::array<std::string, 3> SeriesTitles(const TLevelUnit& Unit, int Weighting, TLoggerMode Mode,
                                                 int LeqWindowSec);
  // Appends a tick's break and points to a recording of three curves.
  static void Append(const TLoggerTick& Tick, TLoggerRecording& Recording);

private:
  void ResetMittelwert();
  void Messdaten_Mittelwertbilden();

  int fmesspunkt_counter = 0;
  float fmesspunktSumme_RMS = 0.0f;
  float fmesspunktSumme_Leq = NoData;
  float fmesspunktSumme_Leq_Sliding = NoData;
  float fmesspunktSumme_Peak = NoData;
  float fAveUrms = NoData;
  float fAveUpeak = NoData;
  float fAveLeq = NoData;
  float fAveLeqSliding = NoData;
  float fLex8h = NoData;
  double dtYtStartzeit = 0.0;
  bool boYtRmsPeak = false;
  // Breaks: when the last level set arrived, whether the recording has a point yet, and where a pending
  // break goes (the first tick without usable levels).
  std::optional<double> FLastArrival;
  bool FHasPoints = false;
  std::optional<double> FBreakAt;
};
