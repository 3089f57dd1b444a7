/*
 * Tests the chart file codec. DecodeChartFile and EncodeChartFile turn bytes into a
 * TChartFileContent and back, and ReadChartFile and WriteChartFile do the same with files. A
 * layout built by hand with TBytes pins the format: magic, version, unit, extra-chart flag and
 * series count, then for each series a title length, 16-bit title units and a point count,
 * followed by X, Y float pairs. The tests also check ChartUnit, ChartResolutionIndex and
 * DescribeChartFile, that malformed or cut bytes are refused, and that a failed read leaves the
 * caller's content unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

#include "io/ChartFile.h"

namespace {

namespace fs = std::filesystem;

// Rising octave frequencies in hertz; the falling-frequencies case reverses them.
const float kOctaves[11] = {16, 31, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

// Appends each value's raw bytes, so numbers land in the host's byte order.
struct TBytes {
  std::string B;
  TBytes& Text(const char* s) { return B.append(s), *this; }
  TBytes& I32(std::int32_t v) { return Raw(v); }
  TBytes& U32(std::uint32_t v) { return Raw(v); }
  TBytes& F32(float v) { return Raw(v); }
  TBytes& U16(char16_t c) { return Raw(static_cast<std::uint16_t>(c)); }
  // An octave series: title "Ch<n>" and the levels Base, Base + 1, ...
  TBytes& Octaves(char n, float Base) {
    // Title length 3 counts 16-bit units, not bytes; 11 is the point count before the X, Y pairs.
    I32(3).U16(u'C').U16(u'h').U16(static_cast<char16_t>(n)).I32(11);
    for (int j = 0; j < 11; ++j) F32(kOctaves[j]).F32(Base + static_cast<float>(j));
    return *this;
  }
  template <typename T>
  TBytes& Raw(T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    B.append(b, sizeof(T));
    return *this;
  }
};

// Four octave series in SPL dB and an extra chart of two points, laid out by hand.
std::string HandWritten() {
  TBytes b;
  // Header: magic, version 1, unit 2 (SPL dB), extra chart shown, five series. The fields at
  // offsets 4, 8, 12 and 16 are the ones the refusal test patches.
  b.Text("VMRB").U32(1).I32(2).U32(1).I32(5);
  b.Octaves('1', 40).Octaves('2', 50).Octaves('3', 60).Octaves('4', 70);
  // The fifth series is the extra chart, titled "-", with points (16, 1) and (31, 2).
  b.I32(1).U16(u'-').I32(2).F32(16).F32(1).F32(31).F32(2);
  return b.B;
}

// Five series on a third-octave grid from 20 Hz; series s sits at Level - s, so Level 70.5 gives
// 70.5 for Ch1 and 66.5 for the snapshot.
TChartFileContent Chart(int Bands, int Unit, float Level) {
  TChartFileContent c;
  c.Unit = Unit;
  for (int s = 0; s < 5; ++s) {
    TChartFileSeries series;
    series.Title = s < 4 ? "Ch" + std::to_string(s + 1) : "Snapshot Ch1";
    for (int j = 0; j < Bands; ++j) {
      series.X.push_back(20.0f * std::pow(2.0f, static_cast<float>(j) / 3.0f));
      series.Y.push_back(Level - static_cast<float>(s));
    }
    c.Series.push_back(series);
  }
  return c;
}

}  // namespace

TEST(ChartFile, ByteLayoutWrittenByHandReadsBackAndIsWrittenTheSame) {
  const TChartFileContent c = DecodeChartFile(HandWritten());
  EXPECT_EQ(c.Unit, 2);
  EXPECT_TRUE(c.ExtraShown);
  ASSERT_EQ(c.Series.size(), 5u);
  EXPECT_EQ(c.Series[2].Title, "Ch3");
  EXPECT_EQ(c.Series[2].X[6], 1000.0f);
  // Ch3 was written with Base 60, so band 6 holds 60 + 6 at 1000 Hz.
  EXPECT_EQ(c.Series[2].Y[6], 66.0f);
  EXPECT_EQ(c.Series[4].Title, "-");
  EXPECT_EQ(c.Series[4].Y, (std::vector<float>{1.0f, 2.0f}));
  EXPECT_EQ(EncodeChartFile(c), HandWritten());
}

TEST(ChartFile, UnitIsTheRecordedOneOrInferredFromTheLevels) {
  struct TCase {
    int Recorded;
    float Level;
    int Unit;
  } const cases[] = {
      {TChartFileContent::NoUnit, 60.0f, 2},  // a level above 1 dB: SPL dB
      {TChartFileContent::NoUnit, 1.0f, 0},   // every level at most 1 dB: dBFS
      {2, 0.0f, 2},                           // a silent SPL chart stays SPL dB
      {1, 2.5f, 1},                           // dBFS RMS above full scale stays dBFS RMS
      {0, -20.0f, 0},
  };
  // With NoUnit the first four series decide: at Level 1 they hold 1, 0, -1 and -2, none above 1
  // dB, so the unit is dBFS (0).
  for (const TCase& c : cases) {
    TChartFileContent chart = Chart(31, c.Recorded, c.Level);
    EXPECT_EQ(ChartUnit(chart), c.Unit) << c.Recorded << " " << c.Level;
  }
  // The extra chart does not count.
  TChartFileContent chart = Chart(11, TChartFileContent::NoUnit, -30.0f);
  // Counted, this 50 dB series would mean SPL dB, yet the result must stay 0.
  chart.Series[4].Y.assign(11, 50.0f);
  EXPECT_EQ(ChartUnit(chart), 0);
}

TEST(ChartFile, ResolutionFromTheBandCount) {
  // Point counts paired with expected indexes; 11 and 12 split 0 from 1, and 61 and 62 split 2
  // from 3.
  const std::pair<std::size_t, int> cases[] = {{0, 0}, {11, 0}, {12, 1}, {31, 1}, {61, 2}, {62, 3},
                                               {91, 3}, {121, 4}, {500, 4}};
  for (const auto& [points, index] : cases) EXPECT_EQ(ChartResolutionIndex(points), index) << points;
}

TEST(ChartFile, BytesThatAreNoChartAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::string good = HandWritten();
  // Overwrites four bytes. Offset 30 is the first series' point count, after its title length at
  // 20 and three 2-byte characters.
  auto patched = [&](std::size_t At, std::int32_t Value) {
    std::string b = good;
    std::memcpy(b.data() + At, &Value, 4);
    return b;
  };
  struct TCase {
    const char* What;
    std::string Bytes;
  } const cases[] = {
      {"another magic", "VMRX" + good.substr(4)},
      {"version 2", patched(4, 2)},
      {"unknown unit", patched(8, 3)},
      {"unknown flag", patched(12, 2)},
      {"no series", patched(16, 0)},
      {"negative series count", patched(16, -1)},
      {"2^31 - 1 series", patched(16, 0x7fffffff)},
      {"negative title length", patched(20, -3)},
      {"2^31 - 1 points", patched(30, 0x7fffffff)},
      {"20 bands", TBytes().Text("VMRB").U32(1).I32(0).U32(0).I32(1).I32(0).I32(20).B + std::string(160, '\0')},
      {"second series shorter", TBytes().Text("VMRB").U32(1).I32(0).U32(0).I32(2).Octaves('1', 0).I32(0).I32(0).B},
      {"not a number", TBytes().Text("VMRB").U32(1).I32(0).U32(0).I32(1).Octaves('1', nan).B},
      {"falling frequencies",
       [] {
         TBytes b;
         b.Text("VMRB").U32(1).I32(0).U32(0).I32(1).I32(0).I32(11);
         for (int j = 0; j < 11; ++j) b.F32(kOctaves[10 - j]).F32(0);
         return b.B;
       }()},
  };
  for (const TCase& c : cases) EXPECT_THROW(DecodeChartFile(c.Bytes), TChartFileError) << c.What;
  // Every prefix shorter than the whole file, from empty to one byte short, must be refused.
  for (std::size_t n = 0; n < good.size(); ++n)
    EXPECT_THROW(DecodeChartFile(std::string_view(good).substr(0, n)), TChartFileError) << n;
  // The writer keeps the same rules: a chart without bands is not saved.
  EXPECT_THROW(EncodeChartFile(TChartFileContent{}), TChartFileError);
  EXPECT_THROW(EncodeChartFile(Chart(0, 0, 0.0f)), TChartFileError);
}

TEST(ChartFile, FilesRoundTripAndAFailedReadChangesNothing) {
  const fs::path dir = fs::temp_directory_path() / ("vemra-chart-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  TChartFileContent c = Chart(31, 2, 70.5f);
  c.Series[0].Title = "Bühne \xF0\x9F\x8E\xB5";
  c.ExtraShown = true;
  WriteChartFile(dir / "a.vmRB", c);
  TChartFileContent back;
  ReadChartFile(dir / "a.vmRB", back);
  EXPECT_EQ(back.Unit, 2);
  EXPECT_TRUE(back.ExtraShown);
  ASSERT_EQ(back.Series.size(), 5u);
  for (std::size_t s = 0; s < 5; ++s) {
    EXPECT_EQ(back.Series[s].Title, c.Series[s].Title);
    EXPECT_EQ(back.Series[s].X, c.Series[s].X);
    EXPECT_EQ(back.Series[s].Y, c.Series[s].Y);
  }

  // A file holding only the first 100 bytes of the hand-written chart.
  std::ofstream(dir / "cut.vmRB", std::ios::binary) << HandWritten().substr(0, 100);
  // No file, a folder, an endless device and a cut file each fail differently; the message must
  // name the path and kept must not change.
  for (const fs::path& f : {dir / "missing.vmRB", dir, fs::path("/dev/zero"), dir / "cut.vmRB"}) {
    TChartFileContent kept = c;
    try {
      ReadChartFile(f, kept);
      ADD_FAILURE() << f;
    } catch (const TChartFileError& e) {
      EXPECT_NE(std::string(e.what()).find(f.string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(kept.Series[0].Title, c.Series[0].Title);
    EXPECT_EQ(kept.Series[3].Y, c.Series[3].Y);
  }
  // Writing below a regular file, as if it were a folder, must fail.
  EXPECT_THROW(WriteChartFile(dir / "a.vmRB" / "b.vmRB", c), TChartFileError);

  const nlohmann::json d = DescribeChartFile(dir / "a.vmRB");
  EXPECT_EQ(d["kind"], "RTA chart");
  EXPECT_EQ(d["unit"], "SPL dB");
  EXPECT_EQ(d["bands_per_octave"], 3);
  EXPECT_EQ(d["points"]["rows"].size(), 5u * 31u);
  // The first row holds series number 1, its title, the first X of 20 Hz and the Ch1 level.
  EXPECT_EQ(d["points"]["rows"][0], nlohmann::json::parse("[1, \"Bühne 🎵\", 20.0, 70.5]"));
  fs::remove_all(dir);
}
