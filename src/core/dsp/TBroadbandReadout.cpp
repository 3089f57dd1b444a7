/*
 * Reads the four broadband levels from the RTA engine as one set and formats them as the
 * single-line channel readout. Text shows the Leq or the sliding Leq, choosing by the same Sliding
 * flag that picks its label.
 */
#include "dsp/TBroadbandReadout.h"

#include "io/FormatFixed.h"

std::optional<TBroadbandLevels> TBroadbandReadout::Read(TRTAEngineIEC1& Engine, float Offset,
                                                        std::span<const float> Correction) {
  TBroadbandLevels l;
  // The && chain stops at the first refused value, so later levels stay unread and no partial set
  // is returned.
  if (Engine.GetWeightingValue(exRMS, Offset, l.RMS, Correction) &&
      Engine.GetWeightingValue(exLeq, Offset, l.Leq, Correction) &&
      Engine.GetWeightingValue(exPeak, Offset, l.Peak, Correction) &&
      Engine.GetWeightingValue(exLeqSliding, Offset, l.LeqSliding, Correction)) {
    return l;
  }
  return std::nullopt;
}

std::string TBroadbandReadout::Text(int Channel, const TLevelUnit& Unit, int Weighting, bool Sliding, int LeqWindowSec,
                                    const TBroadbandLevels& Levels, char DecimalSeparator) {
  // Any weighting other than 1 or 2 gives an empty mark, so Z shows a plain "Leq" label and no
  // "(..)" after the head.
  const char* mark = Weighting == 1 ? "A" : Weighting == 2 ? "C" : "";
  const std::string weighted = *mark ? std::string("(") + mark + ")" : std::string();
  std::string leq = std::string(" L") + mark + "eq";
  // Integer division truncates, so a 90 s window shows as "-1".
  if (Sliding) leq += "-" + std::to_string(LeqWindowSec / 60);
  auto number = [&](float v) { return FormatFixed(v, 4, 1, DecimalSeparator); };
  // Channel is zero-based here and shown from 1.
  return "Ch" + std::to_string(Channel + 1) + " " + Unit.Title() + weighted + ":" + number(Levels.RMS) + " Peak" +
         weighted + ":" + number(Levels.Peak) + leq + ":" + number(Sliding ? Levels.LeqSliding : Levels.Leq);
}
