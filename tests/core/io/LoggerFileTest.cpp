/*
 * Tests the level logger's binary file format and the text made from it. EncodeLoggerFile and
 * DecodeLoggerFile must round-trip a recording exactly, and a hand-built byte string pins down the
 * byte layout. Damaged bytes must each fail with a TLoggerFileError that names the reason.
 * ReadLoggerFile must also name the path and refuse anything that is not a regular file. The CSV
 * text, the time text and the JSON description are checked with TZ pinned by TZoneUTC, so local
 * times are the same on every machine. A NaN level marks a break in a curve.
 */
#include "io/LoggerFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Level of a break point: the CSV shows it as empty cells, and the JSON description as null and in
// the "breaks" count.
constexpr float kBreak = std::numeric_limits<float>::quiet_NaN();
// 2024-05-17 12:00:00 UTC.
constexpr double kNoon = 1715947200.0;

// Three curves: the third has no points at kNoon or kNoon + 0.6, so merged views must leave blanks
// there, and its title ends in a blank that must survive the round trip.
TLoggerRecording Sample() {
  TLoggerRecording r;
  r.StartTime = kNoon - 2.0;
  r.Curves = {{"SPL dB(A)", {{kNoon, 65.25f}, {kNoon + 0.3, 66.5f}, {kNoon + 0.6, kBreak}, {kNoon + 5.0, 70.0f}}},
              {"PeakdB(A)", {{kNoon, 68.0f}, {kNoon + 0.3, 68.0f}, {kNoon + 0.6, kBreak}, {kNoon + 5.0, 71.125f}}},
              {"LAeq-5Min ", {{kNoon + 0.3, 65.0f}, {kNoon + 5.0, 66.0f}}}};
  return r;
}

void ExpectSame(const TLoggerRecording& a, const TLoggerRecording& b) {
  EXPECT_EQ(a.StartTime, b.StartTime);
  ASSERT_EQ(a.Curves.size(), b.Curves.size());
  for (std::size_t k = 0; k < a.Curves.size(); ++k) {
    EXPECT_EQ(a.Curves[k].Title, b.Curves[k].Title);
    ASSERT_EQ(a.Curves[k].Points.size(), b.Curves[k].Points.size());
    for (std::size_t j = 0; j < a.Curves[k].Points.size(); ++j) {
      const TLoggerPoint& p = a.Curves[k].Points[j];
      const TLoggerPoint& q = b.Curves[k].Points[j];
      EXPECT_EQ(p.Time, q.Time);
      // A NaN is never equal to itself, so two breaks count as the same only through isnan.
      EXPECT_TRUE(p.Level == q.Level || (std::isnan(p.Level) && std::isnan(q.Level)));
    }
  }
}

// Appends the raw bytes of v in the host's byte order, which is how the hand-built file below gets
// its numbers.
template <typename T>
void Put(std::string& s, T v) {
  char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  s.append(b, sizeof(T));
}

// A file written byte by byte as the format says: one curve "dB" of two points.
std::string HandWritten() {
  // Layout: magic "VMRY", u32 version 1, f64 start time, u32 curve count, u32 title length, title
  // bytes, u64 point count, then 12 bytes per point (f64 time, f32 level), 58 bytes in all here.
  std::string s = "VMRY";
  Put<std::uint32_t>(s, 1);
  Put<double>(s, kNoon);
  Put<std::uint32_t>(s, 1);
  Put<std::uint32_t>(s, 2);
  s += "dB";
  Put<std::uint64_t>(s, 2);
  Put<double>(s, kNoon + 2.0);
  Put<float>(s, -23.5f);
  Put<double>(s, kNoon + 2.3);
  Put<float>(s, -24.0f);
  return s;
}

// Sets TZ to UTC for one test and puts the old value back (or removes it) on destruction; tzset
// makes the C library reread TZ both times.
struct TZoneUTC {
  std::string Old;
  bool Had = false;
  TZoneUTC() {
    if (const char* tz = std::getenv("TZ")) {
      Old = tz;
      Had = true;
    }
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~TZoneUTC() {
    if (Had)
      setenv("TZ", Old.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
};

fs::path TempDir() {
  const fs::path d = fs::temp_directory_path() / ("vemra-loggerfile-" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}

}  // namespace

TEST(LoggerFile, RoundTripKeepsTitlesBlanksBreaksAndPoints) {
  const TLoggerRecording r = Sample();
  ExpectSame(DecodeLoggerFile(EncodeLoggerFile(r)), r);
  const fs::path file = TempDir() / "round.vmRY";
  WriteLoggerFile(file, r);
  ExpectSame(ReadLoggerFile(file), r);
  // Fewer curves are a file as well (what a reader does with them is the caller's choice).
  TLoggerRecording one = r;
  one.Curves.resize(1);
  ExpectSame(DecodeLoggerFile(EncodeLoggerFile(one)), one);
  fs::remove_all(file.parent_path());
}

TEST(LoggerFile, ReadsAFileWrittenByHand) {
  const TLoggerRecording r = DecodeLoggerFile(HandWritten());
  EXPECT_EQ(r.StartTime, kNoon);
  ASSERT_EQ(r.Curves.size(), 1u);
  EXPECT_EQ(r.Curves[0].Title, "dB");
  ASSERT_EQ(r.Curves[0].Points.size(), 2u);
  EXPECT_EQ(r.Curves[0].Points[1].Time, kNoon + 2.3);
  EXPECT_EQ(r.Curves[0].Points[1].Level, -24.0f);
  EXPECT_EQ(EncodeLoggerFile(r), HandWritten());
}

TEST(LoggerFile, RefusesDamagedFilesWithTheReason) {
  const std::string good = HandWritten();
  // Overwrites bytes in place at an offset without changing the length, so each case damages
  // exactly one field.
  auto with = [&](std::size_t At, const std::string& Bytes) {
    std::string s = good;
    s.replace(At, Bytes.size(), Bytes);
    return s;
  };
  auto u32 = [](std::uint32_t v) {
    std::string s;
    Put(s, v);
    return s;
  };
  auto u64 = [](std::uint64_t v) {
    std::string s;
    Put(s, v);
    return s;
  };
  auto f64 = [](double v) {
    std::string s;
    Put(s, v);
    return s;
  };
  auto f32 = [](float v) {
    std::string s;
    Put(s, v);
    return s;
  };
  struct TCase {
    std::string Bytes;
    const char* Reason;
  };
  // Offsets: magic 0, version 4, start 8, curves 16, title length 20, title 24, count 26, points 34 and 46.
  const TCase cases[] = {
      {"", "not a logger file"},
      {"VMR", "not a logger file"},
      {with(0, "VMRB"), "not a logger file"},
      {with(4, u32(2)), "newer version"},
      {with(4, u32(0)), "not a logger file"},
      {with(8, f64(NAN)), "start time"},
      {with(8, f64(-1e300)), "years 1 and 9999"},
      {with(34, f64(-9.3e15)), "years 1 and 9999"},
      {with(16, u32(0)), "1 to 3 curves"},
      {with(16, u32(4)), "1 to 3 curves"},
      {with(20, u32(5000)), "too long"},
      {with(20, u32(100)), "ends early"},
      {with(24, "\xff\xfe"), "not UTF-8"},
      {with(26, u64(3)), "more points (3)"},
      {with(26, u64(~std::uint64_t{0})), "more points"},
      {with(46, f64(kNoon)), "not in order"},
      {with(34, f64(INFINITY)), "not in order"},
      {with(54, f32(-INFINITY)), "infinite level"},
      {good.substr(0, good.size() - 1), "more points (2)"},
      {good.substr(0, 30), "ends early"},
      {good + "x", "goes on after"},
  };
  for (const TCase& c : cases) {
    try {
      DecodeLoggerFile(c.Bytes);
      // Reached only if the damaged bytes decoded without an error, which fails the test and names
      // the reason that was expected.
      ADD_FAILURE() << "accepted: " << c.Reason;
    } catch (const TLoggerFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Reason), std::string::npos) << e.what();
    }
  }
}

TEST(LoggerFile, ReadsOnlyRegularFilesAndNamesThem) {
  const fs::path dir = TempDir();
  const fs::path fifo = dir / "pipe.vmRY";
  // A FIFO exists under the path but is not a regular file, so the reader must refuse it by its
  // kind.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::pair<fs::path, const char*> cases[] = {
      {dir / "missing.vmRY", "not found"}, {dir, "is a folder"}, {fifo, "not a regular file"}};
  for (const auto& [path, reason] : cases) {
    try {
      ReadLoggerFile(path);
      ADD_FAILURE() << path;
    } catch (const TLoggerFileError& e) {
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
  }
  // Four bytes, the magic alone: the message is exactly the path, ": ", and the reason, with
  // nothing else.
  std::ofstream(dir / "bad.vmRY") << "VMRY";
  try {
    ReadLoggerFile(dir / "bad.vmRY");
    ADD_FAILURE();
  } catch (const TLoggerFileError& e) {
    EXPECT_EQ(std::string(e.what()), (dir / "bad.vmRY").string() + ": the file ends early");
  }
  fs::remove_all(dir);
}

TEST(LoggerFile, CsvMergesTheCurvesByTimeWithBlanksForMissingPointsAndBreaks) {
  TZoneUTC utc;
  TLoggerRecording r = Sample();
  r.Curves[2].Title = "Lex,8h(A)";
  // The rows are the union of all point times, in order. The third curve has no point at .000, so
  // that row ends in an empty cell. The .600 break gives three empty cells. 71.125 is written with
  // two decimals as 71.12, and a title containing a comma is quoted.
  EXPECT_EQ(LoggerCSVText(r),
            "Time,SPL dB(A),PeakdB(A),\"Lex,8h(A)\"\r\n"
            "2024-05-17T12:00:00.000+00:00,65.25,68.00,\r\n"
            "2024-05-17T12:00:00.300+00:00,66.50,68.00,65.00\r\n"
            "2024-05-17T12:00:00.600+00:00,,,\r\n"
            "2024-05-17T12:00:05.000+00:00,70.00,71.12,66.00\r\n");
  // Titles lose the blanks at their ends.
  r.Curves[2].Title = "LAeq-5Min ";
  // The header is exactly 36 characters, so this substring is the header line alone, ending in
  // CRLF.
  EXPECT_EQ(LoggerCSVText(r).substr(0, 36), "Time,SPL dB(A),PeakdB(A),LAeq-5Min\r\n");
  // A damaged file's absurd level is written in full, not as whatever a short buffer held.
  r.Curves[0].Points[0].Level = -std::numeric_limits<float>::max();
  // -FLT_MAX has 39 integer digits, and all of them must appear in the cell followed by ".00".
  EXPECT_NE(LoggerCSVText(r).find("\r\n2024-05-17T12:00:00.000+00:00,-340282346638528859811704183484516925440.00,68.00,\r\n"),
            std::string::npos);
}

TEST(LoggerFile, TimesAreLocalWithTheZoneOffset) {
  TZoneUTC utc;
  // 0.9996 s rounds to the next whole second, so the carry reaches the seconds field:
  // 12:00:01.000.
  EXPECT_EQ(LoggerTimeText(kNoon + 0.9996), "2024-05-17T12:00:01.000+00:00");
  // POSIX rule: UTC+1 in winter and UTC+2 in summer, switching on the last Sundays of March and
  // October. Noon UTC in May is 14:00 +02:00, and 150 days earlier (19 December) it is 13:00
  // +01:00.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  EXPECT_EQ(LoggerTimeText(kNoon + 59.25), "2024-05-17T14:00:59.250+02:00");
  EXPECT_EQ(LoggerTimeText(kNoon - 150 * 86400.0), "2023-12-19T13:00:00.000+01:00");
  // A time no calendar holds has no text (and no arithmetic overflows on the way).
  EXPECT_EQ(LoggerTimeText(-9.3e15), "");
  EXPECT_EQ(LoggerTimeText(1e300), "");
}

TEST(LoggerFile, DescribesWhatTheFileHolds) {
  TZoneUTC utc;
  const fs::path file = TempDir() / "describe.vmRY";
  TLoggerRecording r = Sample();
  r.Curves[0].Points[1].Level = -23.45f;
  WriteLoggerFile(file, r);
  // "breaks" counts the NaN points in each curve: 1, 1 and 0 here.
  const nlohmann::json d = DescribeLoggerFile(file);
  EXPECT_EQ(d["kind"], "Level logger recording");
  EXPECT_EQ(d["start"], "2024-05-17T11:59:58.000+00:00");
  EXPECT_EQ(d["curves"], nlohmann::json({"SPL dB(A)", "PeakdB(A)", "LAeq-5Min "}));
  EXPECT_EQ(d["point_counts"], nlohmann::json({4, 4, 2}));
  EXPECT_EQ(d["breaks"], nlohmann::json({1, 1, 0}));
  const nlohmann::json& points = d["points"];
  // The point columns use trimmed titles ("LAeq-5Min"), while "curves" above keeps the stored
  // title with its blank.
  EXPECT_EQ(points["columns"], nlohmann::json({"time", "SPL dB(A)", "PeakdB(A)", "LAeq-5Min"}));
  // Four rows, one per distinct time across the curves. A curve with no point at that time, or a
  // break there, gives null.
  ASSERT_EQ(points["rows"].size(), 4u);
  EXPECT_EQ(points["rows"][0], nlohmann::json({"2024-05-17T12:00:00.000+00:00", 65.25, 68.0, nullptr}));
  EXPECT_EQ(points["rows"][1], nlohmann::json({"2024-05-17T12:00:00.300+00:00", -23.45, 68.0, 65.0}));
  EXPECT_EQ(points["rows"][2], nlohmann::json({"2024-05-17T12:00:00.600+00:00", nullptr, nullptr, nullptr}));
  fs::remove_all(file.parent_path());
}
