#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A recording of the level logger: up to three curves of levels against wall-clock time (RMS, peak, and
// Leq, running Leq or Lex,8h), as the logger window shows them and as its file and CSV export keep them.

// One point of a curve. A level that is not a number marks a break: the curve is interrupted there
// (no usable levels for a while).
struct TLoggerPoint {
  double Time = 0.0;   // seconds since 1970-01-01 00:00 UTC
  float Level = 0.0f;  // dB in the unit the recording was made in
};

struct TLoggerCurve {
  std::string Title;                 // the legend text, as shown (blanks included)
  std::vector<TLoggerPoint> Points;  // times never fall
};

inline constexpr std::size_t MaxLoggerCurves = 3;

struct TLoggerRecording {
  double StartTime = 0.0;             // seconds since 1970 UTC: when the recording was started or cleared
  std::vector<TLoggerCurve> Curves;   // 1 ... 3 in a file; the logger always has 3 (RMS, peak, Leq)
};

class TLoggerFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Logger file (".vmRY"), binary, little-endian:
//   4 bytes "VMRY", uint32 format version (1), float64 start time,
//   uint32 number of curves C (1 ... 3), then per curve:
//     uint32 title length T (at most MaxLoggerTitleBytes), T bytes of UTF-8,
//     uint64 point count N, then N points of float64 time and float32 level.
// Times are seconds since 1970 UTC, finite and never falling within a curve; a level is finite or NaN
// (a break). Nothing follows the last curve.
inline constexpr std::uint32_t LoggerFileVersion = 1;
inline constexpr std::uint32_t MaxLoggerTitleBytes = 1024;
// The largest logger file read: more than 50 days of points at the shortest sampling interval.
inline constexpr std::uintmax_t MaxLoggerFileBytes = std::uintmax_t{256} << 20;

// The file's bytes. Throws TLoggerFileError for no curve or more than three, or a title that is too long.
std::string EncodeLoggerFile(const TLoggerRecording& Recording);
// The recording in the given bytes. Throws TLoggerFileError naming what is wrong: another format, a newer
// version, a count beyond the bytes that follow (checked before anything is allocated for it), bytes that
// end early or go on after the last curve, a title that is not UTF-8, a time that is not finite or falls,
// an infinite level.
TLoggerRecording DecodeLoggerFile(std::string_view Bytes);

// Writes the file as a whole (created or replaced; a failure leaves an existing file as it was).
void WriteLoggerFile(const std::filesystem::path& FileName, const TLoggerRecording& Recording);
// Reads a logger file; only a regular file of at most MaxLoggerFileBytes is read. Throws TLoggerFileError
// with a message fit for the user ("… is not a logger file", "… ends early").
TLoggerRecording ReadLoggerFile(const std::filesystem::path& FileName);

// A time as ISO 8601 in the local time zone, to the millisecond, with the zone's offset:
// "2024-05-17T14:03:27.300+02:00".
std::string LoggerTimeText(double Time);

// The times a logger file may hold: 0001-01-01 ... 9999-12-31 (UTC), as seconds since 1970. A time outside
// (a damaged file) has no calendar text, and the reader refuses it.
inline constexpr double kFirstLoggerTime = -62135596800.0;
inline constexpr double kLastLoggerTime = 253402300799.0;
bool IsLoggerTime(double Time);

// The CSV export for spreadsheets: a line "Time" + the curve titles (blanks at their ends taken off), then
// one line per point time of any curve, rising: the time as LoggerTimeText and each curve's level at that
// time with two decimals and a decimal point, empty where the curve has no point then or breaks there.
// Fields are separated by commas (quoted where needed), lines end with CR LF.
std::string LoggerCSVText(const TLoggerRecording& Recording);
void WriteLoggerCSV(const std::filesystem::path& FileName, const TLoggerRecording& Recording);

// What a logger file holds, for vemra-cli show: the kind, the format version, the start, the curves'
// titles, point counts and breaks, and the table "points" ({"columns": ["time", curve titles...], "rows":
// [[time, level or null per curve], ...]}, the rows of the CSV export). Throws TLoggerFileError.
nlohmann::json DescribeLoggerFile(const std::filesystem::path& FileName);
