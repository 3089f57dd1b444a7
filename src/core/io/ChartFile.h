#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// One series of the analyzer chart: its legend title and its points (x the band centre in Hz, y the level
// in the unit the chart showed).
struct TChartFileSeries {
  std::string Title;
  std::vector<float> X;
  std::vector<float> Y;
};

// An analyzer chart as a chart file keeps it: the bar series of Ch1 ... Ch4, then the extra chart.
struct TChartFileContent {
  // The level unit of the values (0 dBFS, 1 dBFS RMS, 2 SPL dB), or NoUnit when the file does not say.
  static constexpr std::int32_t NoUnit = -1;
  std::int32_t Unit = NoUnit;
  // The extra chart was in view when the chart was saved.
  bool ExtraShown = false;
  std::vector<TChartFileSeries> Series;
};

// The band counts of the analyzer's resolutions (1, 3, 6, 9, 12 bands per octave).
inline constexpr std::array<std::size_t, 5> ChartBandCounts{11, 31, 61, 91, 121};
inline constexpr std::array<int, 5> ChartBandsPerOctave{1, 3, 6, 9, 12};

// Chart file (".vmRB"), binary, little-endian, in this order:
//   4 bytes  "VMRB"
//   uint32   format version (1)
//   int32    unit: 0 dBFS, 1 dBFS RMS, 2 SPL dB, -1 not recorded
//   uint32   flags: bit 0 = the extra chart was shown (the other bits are 0)
//   int32    S: the number of series (the program writes 5)
//   S times: int32 N, then N UTF-16LE code units: the title;
//            int32 P, then P pairs of float32 (x in Hz, y in the unit)
// A file holds at least one series. The first four are bar series of the analyzer's bands: the same number
// of points, one of ChartBandCounts, at positive frequencies that do not fall; the fifth (the extra chart)
// may have any number of points. Every value is a finite number. A later version of the format will raise
// the version number; this version reads only version 1.
inline constexpr std::uint32_t ChartFileVersion = 1;
inline constexpr std::string_view ChartFileMagic = "VMRB";
// The largest chart file read (a chart of 121 bands takes about 5 kilobytes).
inline constexpr std::uintmax_t MaxChartFileBytes = std::uintmax_t{16} << 20;

// A chart file that cannot be read or written; what() is one line naming the file and the reason.
class TChartFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The file's bytes for a chart; throws TChartFileError for a chart the format does not hold (rules above).
std::string EncodeChartFile(const TChartFileContent& Chart);
// The chart in the bytes; throws TChartFileError (without a file name) when they are no chart file of
// version 1 or break a rule above. Bytes after the last series are ignored.
TChartFileContent DecodeChartFile(std::string_view Bytes);

// Writes the file as a whole (created or replaced; a failure leaves an existing file as it was).
void WriteChartFile(const std::filesystem::path& FileName, const TChartFileContent& Chart);
// Reads a regular file of at most MaxChartFileBytes into Chart; on any failure Chart is left as it was and
// TChartFileError is thrown.
void ReadChartFile(const std::filesystem::path& FileName, TChartFileContent& Chart);

// The unit of the chart's values: the recorded one, else 2 (SPL dB) when any value of the first four series
// lies above 1 dB, else 0 (dBFS).
int ChartUnit(const TChartFileContent& Chart);
// Index of the analyzer's resolution (bands per octave 1, 3, 6, 9, 12) for a bar series of Points bands:
// 0, then 1 above 11 points, 2 above 31, 3 above 61, 4 above 91.
int ChartResolutionIndex(std::size_t Points);

// What `vemra-cli show` prints (io/FileDescription.h): unit, resolution, titles and every point.
nlohmann::json DescribeChartFile(const std::filesystem::path& FileName);
