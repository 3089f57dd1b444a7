/*
 * Converts analyzer charts to and from the binary chart file format and describes them for the
 * command line. Check holds the format's rules and runs before encoding and after decoding, so a
 * chart that breaks them is neither written nor returned. The byte work goes through TBinaryWriter
 * and TBinaryReader, whose errors become TChartFileError. The file functions add the file's name
 * and go through TAtomicFile and ReadBoundedFile.
 */
#include "io/ChartFile.h"

#include <algorithm>
#include <cmath>

#include "io/AtomicFile.h"
#include "io/BinaryStream.h"
#include "io/BoundedFileRead.h"
#include "io/FileDescription.h"
#include "io/LevelUnitNames.h"

namespace {

// This is bit 0 of the flags word; decoding refuses a file with any other bit set.
constexpr std::uint32_t ExtraShownFlag = 1;
// The first four series are bar series that must share the band count of series 1; later ones are
// not held to it.
constexpr std::size_t BarSeries = 4;

[[noreturn]] void Refuse(const std::string& Why) { throw TChartFileError(Why); }

// The rules of the format's header comment; Refuse says which one a chart breaks.
void Check(const TChartFileContent& c) {
  // Valid units run from NoUnit to the last index of LevelUnitNames, so with its three names from
  // -1 to 2.
  if (c.Unit < TChartFileContent::NoUnit || c.Unit >= static_cast<std::int32_t>(LevelUnitNames.size()))
    Refuse("unknown level unit " + std::to_string(c.Unit));
  if (c.Series.empty()) Refuse("no series");
  // Series 1 sets the band count; Series[0] exists because an empty list was refused just above.
  const std::size_t bands = c.Series[0].X.size();
  if (std::find(ChartBandCounts.begin(), ChartBandCounts.end(), bands) == ChartBandCounts.end())
    Refuse("channel 1 has " + std::to_string(bands) + " bands, which is no resolution of the analyzer");
  for (std::size_t s = 0; s < c.Series.size(); ++s) {
    const TChartFileSeries& series = c.Series[s];
    const std::string which = "series " + std::to_string(s + 1);
    if (series.Y.size() != series.X.size()) Refuse(which + " has not as many levels as frequencies");
    if (s < BarSeries && series.X.size() != bands) Refuse(which + " has another number of bands than channel 1");
    for (std::size_t j = 0; j < series.X.size(); ++j) {
      if (!std::isfinite(series.X[j]) || !std::isfinite(series.Y[j]))
        Refuse(which + " holds a value that is no finite number");
      if (!(series.X[j] > 0.0f) || (j > 0 && series.X[j] < series.X[j - 1]))
        Refuse(which + " has frequencies that are not positive and rising");
    }
  }
}

}  // namespace

std::string EncodeChartFile(const TChartFileContent& Chart) {
  Check(Chart);
  try {
    TBinaryWriter w;
    w.Bytes(ChartFileMagic);
    w.Put<std::uint32_t>(ChartFileVersion);
    w.Put<std::int32_t>(Chart.Unit);
    w.Put<std::uint32_t>(Chart.ExtraShown ? ExtraShownFlag : 0);
    w.Count(Chart.Series.size());
    for (const TChartFileSeries& s : Chart.Series) {
      w.Text(s.Title);
      w.Count(s.X.size());
      for (std::size_t j = 0; j < s.X.size(); ++j) {
        w.Put<float>(s.X[j]);
        w.Put<float>(s.Y[j]);
      }
    }
    return w.Take();
  } catch (const TBinaryFormatError& e) {
    throw TChartFileError(e.what());
  }
}

TChartFileContent DecodeChartFile(std::string_view Bytes) {
  TChartFileContent c;
  try {
    TBinaryReader r(Bytes);
    // Testing the length first makes a short input report a wrong kind of file rather than an
    // early end.
    if (r.Left() < ChartFileMagic.size() || r.Bytes(ChartFileMagic.size()) != ChartFileMagic)
      Refuse("not a Vemra chart file");
    const auto version = r.Get<std::uint32_t>();
    if (version != ChartFileVersion)
      Refuse("chart file format " + std::to_string(version) + ", this version of Vemra reads format " +
             std::to_string(ChartFileVersion));
    c.Unit = r.Get<std::int32_t>();
    const auto flags = r.Get<std::uint32_t>();
    if (flags & ~ExtraShownFlag) Refuse("unknown flags");
    c.ExtraShown = (flags & ExtraShownFlag) != 0;
    // A series takes two counts at least; a point two floats.
    c.Series.resize(r.Count(8));
    for (TChartFileSeries& s : c.Series) {
      s.Title = r.Text();
      // Count(8) bounds the number by the bytes left before anything is resized: with 800 bytes
      // left, at most 100 points are accepted.
      const std::size_t points = r.Count(8);
      s.X.resize(points);
      s.Y.resize(points);
      for (std::size_t j = 0; j < points; ++j) {
        s.X[j] = r.Get<float>();
        s.Y[j] = r.Get<float>();
      }
    }
  } catch (const TBinaryFormatError& e) {
    // Reader errors become "the file ends early" or "the file negative count". A Refuse inside the
    // try is a TChartFileError and passes this handler untouched.
    Refuse(std::string("the file ") + e.what());
  }
  // The loop above only follows the layout; the rules are checked on the whole result, so bytes
  // past the last series are never looked at.
  Check(c);
  return c;
}

void WriteChartFile(const std::filesystem::path& FileName, const TChartFileContent& Chart) {
  std::string bytes;
  try {
    bytes = EncodeChartFile(Chart);
  } catch (const TChartFileError& e) {
    // An encoding failure does not name the file, so the name is added here; errors from
    // TAtomicFile already carry it.
    throw TChartFileError("cannot save the chart as " + FileName.string() + ": " + e.what());
  }
  try {
    TAtomicFile::Write(FileName, bytes);
  } catch (const TAtomicFileError& e) {
    throw TChartFileError(e.what());
  }
}

void ReadChartFile(const std::filesystem::path& FileName, TChartFileContent& Chart) {
  const TBoundedRead read = ReadBoundedFile(FileName, MaxChartFileBytes);
  if (read.Status != TBoundedReadStatus::Ok)
    throw TChartFileError(FileName.string() + " " + BoundedReadProblem(read, "a chart file"));
  try {
    // Chart is assigned only after a complete decode, so any failure leaves the caller's chart as
    // it was.
    Chart = DecodeChartFile(read.Bytes);
  } catch (const TChartFileError& e) {
    throw TChartFileError(FileName.string() + ": " + e.what());
  }
}

int ChartUnit(const TChartFileContent& Chart) {
  if (Chart.Unit != TChartFileContent::NoUnit) return Chart.Unit;
  // Without a recorded unit, the unit is guessed: any bar-series level above 1 gives 2 (SPL dB),
  // otherwise 0 (dBFS). The extra chart is not looked at.
  for (std::size_t s = 0; s < Chart.Series.size() && s < BarSeries; ++s)
    for (float y : Chart.Series[s].Y)
      if (y > 1.0f) return 2;
  return 0;
}

int ChartResolutionIndex(std::size_t Points) {
  int index = 0;
  // The index is the last i whose previous band count is exceeded: 31 points give 1 (31 > 11 but
  // not > 31), 61 give 2, 5 give 0 and 200 give 4.
  for (std::size_t i = 1; i < ChartBandCounts.size(); ++i)
    if (Points > ChartBandCounts[i - 1]) index = static_cast<int>(i);
  return index;
}

nlohmann::json DescribeChartFile(const std::filesystem::path& FileName) {
  TChartFileContent c;
  ReadChartFile(FileName, c);
  const int unit = ChartUnit(c);
  nlohmann::json titles = nlohmann::json::array();
  nlohmann::json points = MakeDescriptionTable({"series", "title", "frequency_hz", "level_db"});
  for (std::size_t s = 0; s < c.Series.size(); ++s) {
    const TChartFileSeries& series = c.Series[s];
    titles.push_back(series.Title);
    for (std::size_t j = 0; j < series.X.size(); ++j)
      points["rows"].push_back({s + 1, series.Title, ShortestDouble(series.X[j]), ShortestDouble(series.Y[j])});
  }
  // Both table indexes are in range. After Check the unit is -1 to 2, ChartUnit replaces -1 by 0
  // or 2, and ChartResolutionIndex returns 0 to 4.
  return {{"kind", "RTA chart"},
          {"format_version", ChartFileVersion},
          {"unit", LevelUnitNames[static_cast<std::size_t>(unit)]},
          {"unit_recorded", c.Unit != TChartFileContent::NoUnit},
          {"bands_per_octave", ChartBandsPerOctave[static_cast<std::size_t>(ChartResolutionIndex(c.Series[0].X.size()))]},
          {"band_count", c.Series[0].X.size()},
          {"extra_chart_shown", c.ExtraShown},
          {"series", titles},
          {"points", points}};
}
