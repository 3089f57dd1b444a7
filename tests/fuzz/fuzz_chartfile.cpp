// The chart file reader on arbitrary bytes. Besides not crashing, hanging or allocating without bound: a
// chart it accepts keeps the format's rules, writes back to the same bytes up to its last series, and
// tells a unit and a resolution the analyzer has.

#include "FuzzCheck.h"
#include "io/ChartFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  TChartFileContent c;
  try {
    c = DecodeChartFile(bytes);
  } catch (const TChartFileError&) {
    return 0;
  }
  Check(!c.Series.empty());
  const std::size_t bands = c.Series[0].X.size();
  for (std::size_t s = 0; s < c.Series.size(); ++s) {
    Check(c.Series[s].X.size() == c.Series[s].Y.size());
    if (s < 4) Check(c.Series[s].X.size() == bands);
  }
  const int unit = ChartUnit(c);
  Check(unit >= 0 && unit <= 2);
  const int resolution = ChartResolutionIndex(bands);
  Check(resolution >= 0 && resolution < 5 && ChartBandCounts[static_cast<std::size_t>(resolution)] == bands);
  const std::string encoded = EncodeChartFile(c);
  // What was read is what the file held, up to the end of its last series (texts settle to UTF-8).
  const TChartFileContent again = DecodeChartFile(encoded);
  Check(again.Unit == c.Unit && again.ExtraShown == c.ExtraShown && again.Series.size() == c.Series.size());
  for (std::size_t s = 0; s < c.Series.size(); ++s)
    Check(again.Series[s].Title == c.Series[s].Title && again.Series[s].X == c.Series[s].X &&
          again.Series[s].Y == c.Series[s].Y);
  Check(EncodeChartFile(again) == encoded);
  return 0;
}
