#include "calibration/CalibrationFileInfo.h"

#include "calibration/audio_ASCII_Import.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace {

// A 32-bit value as the shortest decimal that reads back as it.
double Shortest(float Value) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, Value);
  double out = Value;
  std::from_chars(buf, res.ptr, out);
  return out;
}

}  // namespace

nlohmann::json DescribeCalibrationFile(const std::filesystem::path& FileName) {
  const std::string name = FileName.string();
  TCurveImportDetails details;
  std::string text, header;
  if (!ReadCurveText(name, text, &details)) throw std::runtime_error(name + ": " + details.Message());
  TDatentyp curve;
  if (!ImportAsciiCurveText(text, curve, '\t', header, &details)) {
    throw std::runtime_error(name + ": " + details.Message());
  }
  if (curve.Count() == 0) throw std::runtime_error(name + ": no calibration points (frequency, a tab, level)");

  int rate = 0;
  if (header.rfind("Vemra ", 0) == 0) {
    const auto [end, ec] = std::from_chars(header.data() + 6, header.data() + header.size(), rate);
    if (ec != std::errc() || end != header.data() + header.size()) rate = 0;
  }
  nlohmann::json points{{"columns", {"frequency_hz", "level_db"}}, {"rows", nlohmann::json::array()}};
  for (std::size_t i = 0; i < curve.Count(); ++i) {
    points["rows"].push_back({Shortest(curve.X()[i]), Shortest(curve.Y()[i])});
  }
  // The point the run refers the curve to: the last one at or below 1 kHz.
  std::size_t ref = 0;
  while (ref + 1 < curve.Count() && curve.X()[ref + 1] <= 1000.0f) ++ref;
  const auto [low, high] = std::minmax_element(curve.Y().begin(), curve.Y().end());
  return {{"kind", "interface calibration"},
          {"header", header},
          {"sample_rate", rate > 0 ? nlohmann::json(rate) : nlohmann::json(nullptr)},
          {"point_count", curve.Count()},
          {"reference_hz", Shortest(curve.X()[ref])},
          {"reference_db", Shortest(curve.Y()[ref])},
          {"lowest_db", Shortest(*low)},
          {"highest_db", Shortest(*high)},
          {"points", points}};
}
