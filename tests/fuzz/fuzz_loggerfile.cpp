// The logger file reader on arbitrary bytes. Besides not crashing, hanging or allocating without bound
// (every count is checked against the bytes that follow): a file it accepts writes back to the same bytes,
// and its CSV export has the heading and one line per point time, a time that a curve holds more than once
// (a break at the time of its last point) as often as the curve that holds it most.

#include "FuzzCheck.h"
#include "io/LoggerFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  TLoggerRecording r;
  try {
    r = DecodeLoggerFile(bytes);
  } catch (const TLoggerFileError&) {
    return 0;
  }
  Check(EncodeLoggerFile(r) == bytes);
  std::map<double, std::size_t> lines;  // point time -> lines of that time
  std::size_t titleLines = 0;
  for (const TLoggerCurve& c : r.Curves) {
    titleLines += static_cast<std::size_t>(std::count(c.Title.begin(), c.Title.end(), '\n'));
    std::map<double, std::size_t> here;
    for (const TLoggerPoint& p : c.Points) ++here[p.Time];
    for (const auto& [time, count] : here) lines[time] = std::max(lines[time], count);
  }
  std::size_t pointLines = 0;
  for (const auto& entry : lines) pointLines += entry.second;
  const std::string csv = LoggerCSVText(r);
  Check(static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')) == pointLines + 1 + titleLines);
  return 0;
}
