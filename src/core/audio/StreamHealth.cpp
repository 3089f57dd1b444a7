/*
 * Decides whether a stream's health is worth telling, and writes it as one line.
 */
#include "audio/StreamHealth.h"

#include <cstdio>

bool TStreamHealth::Matters() const {
  // Timing counts only with a measured block and a known period. For a 21333 µs period, a block
  // over 21333 µs or a 99th percentile over 10666.5 µs makes the stream slow.
  const bool slow = CallbackTime.Blocks > 0 && BlockPeriodUs > 0 &&
                    (CallbackTime.MaxUs > BlockPeriodUs || CallbackTime.P99Us > 0.5 * BlockPeriodUs);
  return UnusableSamples > 0 || XRuns > 0 || slow;
}

std::string TStreamHealth::Text() const {
  std::string text;
  // The " · " separator goes only between parts, never before the first.
  auto add = [&](const std::string& part) { text += (text.empty() ? "" : " \u00b7 ") + part; };
  if (UnusableSamples > 0) add(std::to_string(UnusableSamples) + " input samples unusable (taken as 0)");
  if (CallbackTime.Blocks > 0 && BlockPeriodUs > 0) {
    char part[160];
    std::snprintf(part, sizeof part, "block handler: longest %.2f ms, 99 %% within %.2f ms of a %.2f ms block",
                  CallbackTime.MaxUs / 1000.0, CallbackTime.P99Us / 1000.0, BlockPeriodUs / 1000.0);
    add(part);
  }
  if (XRuns > 0) add(std::to_string(XRuns) + " xruns");
  return text;
}
