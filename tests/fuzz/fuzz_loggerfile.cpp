// The logger file reader on arbitrary bytes. Besides not crashing, hanging or allocating without bound
// (every count is checked against the bytes that follow): a file it accepts writes back to the same bytes,
// and its CSV export has one line per distinct point time plus the heading.

#include "FuzzCheck.h"
#include "io/LoggerFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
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
  std::set<double> times;
  std::size_t titleLines = 0;
  for (const TLoggerCurve& c : r.Curves) {
    titleLines += static_cast<std::size_t>(std::count(c.Title.begin(), c.Title.end(), '\n'));
    for (const TLoggerPoint& p : c.Points) times.insert(p.Time);
  }
  const std::string csv = LoggerCSVText(r);
  Check(static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')) == times.size() + 1 + titleLines);
  return 0;
}
