/*
 * Stores level logger recordings in a binary file of their own and exports them as CSV text and as
 * a description for the command line. EncodeLoggerFile and DecodeLoggerBytes mirror one layout:
 * magic, version, start time and curve count, then for each curve a byte-counted UTF-8 title and a
 * 64-bit count of (time, level) points. Reading goes through ReadBoundedFile and writing through
 * TAtomicFile, and every failure is turned into TLoggerFileError. The CSV and the description walk
 * the curves merged by time with ForEachPointTime, one row per distinct time.
 */
#include "io/LoggerFile.h"

#include "io/AtomicFile.h"
#include "io/BinaryStream.h"
#include "io/BoundedFileRead.h"
#include "io/FileDescription.h"
#include "io/ListViewToCSV.h"
#include "io/TextDecoding.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>

namespace {

constexpr std::string_view kMagic = "VMRY";
// Each point is a double time and a float level, 12 bytes, which is the least a claimed point
// count can cost.
constexpr std::size_t kPointBytes = sizeof(double) + sizeof(float);

void CheckCurveCount(std::size_t Count) {
  // Encoding and decoding both use this check, so a curve count that was written passes it again
  // when read back.
  if (Count == 0 || Count > MaxLoggerCurves) {
    throw TLoggerFileError("a logger file holds 1 to " + std::to_string(MaxLoggerCurves) + " curves, not " +
                           std::to_string(Count));
  }
}

}  // namespace

std::string EncodeLoggerFile(const TLoggerRecording& Recording) {
  CheckCurveCount(Recording.Curves.size());
  TBinaryWriter w;
  w.Bytes(kMagic);
  w.Put<std::uint32_t>(LoggerFileVersion);
  w.Put<double>(Recording.StartTime);
  w.Put<std::uint32_t>(static_cast<std::uint32_t>(Recording.Curves.size()));
  for (const TLoggerCurve& c : Recording.Curves) {
    // Titles are written as raw UTF-8 and counted in bytes; a title that is too long fails the
    // whole encode before any file is touched.
    if (c.Title.size() > MaxLoggerTitleBytes) throw TLoggerFileError("curve title too long: " + c.Title);
    w.Put<std::uint32_t>(static_cast<std::uint32_t>(c.Title.size()));
    w.Bytes(c.Title);
    w.Put<std::uint64_t>(c.Points.size());
    for (const TLoggerPoint& p : c.Points) {
      w.Put<double>(p.Time);
      w.Put<float>(p.Level);
    }
  }
  return w.Take();
}

namespace {

TLoggerRecording DecodeLoggerBytes(std::string_view Bytes) {
  TBinaryReader r(Bytes);
  if (Bytes.size() < kMagic.size() || r.Bytes(kMagic.size()) != kMagic) throw TLoggerFileError("not a logger file");
  const auto version = r.Get<std::uint32_t>();
  // Versions 1 up to LoggerFileVersion are accepted; 0 and anything newer are refused with
  // different messages.
  if (version > LoggerFileVersion) {
    throw TLoggerFileError("written by a newer version of Vemra (logger file format " + std::to_string(version) + ")");
  }
  if (version == 0) throw TLoggerFileError("not a logger file (format 0)");
  TLoggerRecording rec;
  rec.StartTime = r.Get<double>();
  // NaN would also fail IsLoggerTime, but this check runs first so that NaN gets its own message.
  if (!std::isfinite(rec.StartTime)) throw TLoggerFileError("the start time is not a number");
  if (!IsLoggerTime(rec.StartTime)) throw TLoggerFileError("the start time is not between the years 1 and 9999");
  const auto curves = r.Get<std::uint32_t>();
  CheckCurveCount(curves);
  // The resize is bounded by CheckCurveCount above, so a large count in the file cannot force a
  // large allocation.
  rec.Curves.resize(curves);
  for (std::uint32_t k = 0; k < curves; ++k) {
    TLoggerCurve& c = rec.Curves[k];
    const std::string curve = "curve " + std::to_string(k + 1);
    const auto titleBytes = r.Get<std::uint32_t>();
    // The title length is bounded before its bytes are read; a title longer than the rest of the
    // file throws from Bytes as an early end.
    if (titleBytes > MaxLoggerTitleBytes) throw TLoggerFileError("the title of " + curve + " is too long");
    c.Title = std::string(r.Bytes(titleBytes));
    if (!IsValidUtf8(c.Title)) throw TLoggerFileError("the title of " + curve + " is not UTF-8 text");
    // With 1200 bytes left, at most 100 points are accepted. A larger count is refused before the
    // resize, and dividing Left() keeps the comparison from overflowing.
    const auto points = r.Get<std::uint64_t>();
    // Checked against what is left of the file before a single point is allocated.
    if (points > r.Left() / kPointBytes) {
      throw TLoggerFileError(curve + " has more points (" + std::to_string(points) + ") than the file holds");
    }
    c.Points.resize(static_cast<std::size_t>(points));
    // Starting at minus infinity lets the first time pass; later times may repeat but never fall.
    double previous = -std::numeric_limits<double>::infinity();
    for (TLoggerPoint& p : c.Points) {
      p.Time = r.Get<double>();
      p.Level = r.Get<float>();
      if (!std::isfinite(p.Time) || p.Time < previous) {
        throw TLoggerFileError("the times of " + curve + " are not in order");
      }
      if (!IsLoggerTime(p.Time)) throw TLoggerFileError("a time of " + curve + " is not between the years 1 and 9999");
      // NaN levels are kept, since the description counts them as breaks; only infinities are
      // refused.
      if (std::isinf(p.Level)) throw TLoggerFileError(curve + " holds an infinite level");
      previous = p.Time;
    }
  }
  // The file must end exactly after the last point; trailing bytes are refused.
  if (r.Left() != 0) throw TLoggerFileError("the file goes on after its last curve");
  return rec;
}

}  // namespace

TLoggerRecording DecodeLoggerFile(std::string_view Bytes) {
  try {
    return DecodeLoggerBytes(Bytes);
  } catch (const TBinaryFormatError&) {
    // Get and Bytes throw only when data runs out, so every TBinaryFormatError here means the file
    // ended early.
    throw TLoggerFileError("the file ends early");
  }
}

void WriteLoggerFile(const std::filesystem::path& FileName, const TLoggerRecording& Recording) {
  std::string bytes;
  try {
    bytes = EncodeLoggerFile(Recording);
  } catch (const TLoggerFileError& e) {
    // Encoding errors do not name the file, so they get the same "Cannot write" prefix that
    // TAtomicFile uses for its own errors.
    throw TLoggerFileError("Cannot write \"" + FileName.string() + "\": " + e.what());
  }
  try {
    TAtomicFile::Write(FileName, bytes);
  } catch (const TAtomicFileError& e) {
    throw TLoggerFileError(e.what());
  }
}

TLoggerRecording ReadLoggerFile(const std::filesystem::path& FileName) {
  const TBoundedRead read = ReadBoundedFile(FileName, MaxLoggerFileBytes);
  const std::string name = FileName.string();
  // Each status becomes its own message naming the file; ReadError and any other value fall
  // through to the read error after the switch.
  switch (read.Status) {
    case TBoundedReadStatus::Ok:
      try {
        return DecodeLoggerFile(read.Bytes);
      } catch (const TLoggerFileError& e) {
        throw TLoggerFileError(name + ": " + e.what());
      }
    case TBoundedReadStatus::NotFound: throw TLoggerFileError(name + " not found");
    case TBoundedReadStatus::Folder: throw TLoggerFileError(name + " is a folder");
    case TBoundedReadStatus::NotRegular: throw TLoggerFileError(name + " is not a regular file");
    case TBoundedReadStatus::TooLarge: throw TLoggerFileError(name + " is too large for a logger file");
    case TBoundedReadStatus::CannotOpen:
      throw TLoggerFileError("cannot open " + name + ": " + std::strerror(read.Error));
    case TBoundedReadStatus::ReadError: break;
  }
  throw TLoggerFileError("cannot read " + name + ": " + std::strerror(read.Error));
}

bool IsLoggerTime(double Time) { return Time >= kFirstLoggerTime && Time <= kLastLoggerTime; }

std::string LoggerTimeText(double Time) {
  if (!IsLoggerTime(Time)) return "";
  // Whole milliseconds first, so that 59.9996 s becomes the next minute and not "59.1000".
  const auto ms = static_cast<long long>(std::llround(Time * 1000.0));
  // Floor division keeps the milliseconds in 0..999 for times before the epoch: ms -1500 gives
  // seconds -2 and milli 500.
  const auto seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  const int milli = static_cast<int>(ms - static_cast<long long>(seconds) * 1000);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return "";
  char text[64];
  // tm_gmtoff is in seconds east of UTC; an offset of -330 minutes prints as -05:30, after the
  // local time with milliseconds.
  const long offsetMinutes = local.tm_gmtoff / 60;
  const long absOffset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, milli,
                offsetMinutes < 0 ? '-' : '+', absOffset / 60, absOffset % 60);
  return text;
}

namespace {

std::string Trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  // Only spaces and tabs are removed; an all-blank title gives an empty text.
  return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

std::string LevelText(float Level) {
  // A NaN level, which is a break in the curve, is written as an empty cell.
  if (std::isnan(Level)) return "";
  // Room for the largest float in full: 39 digits, sign, point and two decimals.
  char buf[48];
  // Fixed notation with two decimals, so 40.1f gives "40.10".
  const auto result = std::to_chars(buf, buf + sizeof buf, Level, std::chars_format::fixed, 2);
  return std::string(buf, result.ptr);
}

}  // namespace

namespace {

// Walks the curves' times merged: every step takes the next time of any curve and the points of all
// curves that have a point at exactly that time (nullptr for the others).
void ForEachPointTime(const TLoggerRecording& Recording,
                      const std::function<void(double, const std::vector<const TLoggerPoint*>&)>& Visit) {
  // next[k] indexes curve k's first point not yet visited. The vector at is refilled on each step
  // and passed to Visit by reference, so its contents change after Visit returns.
  std::vector<std::size_t> next(Recording.Curves.size(), 0);
  std::vector<const TLoggerPoint*> at(Recording.Curves.size());
  for (;;) {
    double t = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < next.size(); ++k) {
      const auto& points = Recording.Curves[k].Points;
      if (next[k] < points.size()) t = std::min(t, points[next[k]].Time);
    }
    // Infinity remains only when every curve is used up, which ends the walk.
    if (std::isinf(t)) return;
    for (std::size_t k = 0; k < next.size(); ++k) {
      const auto& points = Recording.Curves[k].Points;
      // Only points at exactly t advance. Curves with times 0, 1 and 1, 2 give steps 0 (first
      // only), 1 (both) and 2 (second only).
      at[k] = next[k] < points.size() && points[next[k]].Time == t ? &points[next[k]++] : nullptr;
    }
    Visit(t, at);
  }
}

}  // namespace

std::string LoggerCSVText(const TLoggerRecording& Recording) {
  constexpr std::string_view sep = ",";
  std::string out = "Time";
  // Titles are trimmed and quoted for the comma separator, and lines end in CR LF.
  for (const TLoggerCurve& c : Recording.Curves) out += std::string(sep) + QuoteCSVField(Trimmed(c.Title), sep);
  out += "\r\n";
  ForEachPointTime(Recording, [&](double Time, const std::vector<const TLoggerPoint*>& At) {
    out += LoggerTimeText(Time);
    for (const TLoggerPoint* p : At) {
      out += sep;
      // A curve with no point at this time, or with a NaN level, leaves its cell empty.
      if (p) out += LevelText(p->Level);
    }
    out += "\r\n";
  });
  return out;
}

void WriteLoggerCSV(const std::filesystem::path& FileName, const TLoggerRecording& Recording) {
  try {
    TAtomicFile::Write(FileName, LoggerCSVText(Recording));
  } catch (const TAtomicFileError& e) {
    throw TLoggerFileError(e.what());
  }
}

nlohmann::json DescribeLoggerFile(const std::filesystem::path& FileName) {
  const TLoggerRecording rec = ReadLoggerFile(FileName);
  nlohmann::json titles = nlohmann::json::array(), counts = nlohmann::json::array(),
                 breaks = nlohmann::json::array();
  std::vector<std::string> columns{"time"};
  for (const TLoggerCurve& c : rec.Curves) {
    titles.push_back(c.Title);
    counts.push_back(c.Points.size());
    // A break is a point whose level is NaN; the count for each curve goes into "breaks".
    breaks.push_back(std::count_if(c.Points.begin(), c.Points.end(), [](const TLoggerPoint& p) {
      return std::isnan(p.Level);
    }));
    columns.push_back(Trimmed(c.Title));
  }
  nlohmann::json points = MakeDescriptionTable(columns);
  nlohmann::json& rows = points["rows"];
  ForEachPointTime(rec, [&](double Time, const std::vector<const TLoggerPoint*>& At) {
    nlohmann::json row = nlohmann::json::array({LoggerTimeText(Time)});
    for (const TLoggerPoint* p : At) {
      // Missing points and breaks both become null in the table.
      if (p && !std::isnan(p->Level))
        row.push_back(ShortestDouble(p->Level));
      else
        row.push_back(nullptr);
    }
    rows.push_back(std::move(row));
  });
  return {{"kind", "Level logger recording"},
          {"format_version", LoggerFileVersion},
          {"start", LoggerTimeText(rec.StartTime)},
          {"curves", std::move(titles)},
          {"point_counts", std::move(counts)},
          {"breaks", std::move(breaks)},
          {"points", std::move(points)}};
}
