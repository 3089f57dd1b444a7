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

nlohmann::ordered_json DescribeCalibrationFile(const std::filesystem::path& FileName) {
  const std::string name = FileName.string();
  TCurveImportDetails details;
  std::string text, header;
  if (!ReadCurveText(name, text, &details)) throw std::runtime_error(name + ": " + details.Message());
  TDatentyp curve;
  if (!ImportAsciiCurveText(text, curve, '\t', header, &details)) {
    throw std::runtime_error(name + ": " + details.Message());
  }
  if (curve.Count() == 0) throw std::runtime_error(name + ": no calibration points (frequency, a tab, level)");

  nlohmann::ordered_json doc;
  doc["kind"] = "interface calibration";
  doc["file"] = name;
  doc["header"] = header;
  int rate = 0;
  if (header.rfind("Vemra ", 0) == 0) {
    const char* first = header.data() + 6;
    const auto [end, ec] = std::from_chars(first, header.data() + header.size(), rate);
    if (ec != std::errc() || end != header.data() + header.size()) rate = 0;
  }
  doc["sample_rate"] = rate > 0 ? nlohmann::ordered_json(rate) : nlohmann::ordered_json(nullptr);
  doc["points"] = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < curve.Count(); ++i) doc["points"].push_back({Shortest(curve.X()[i]), Shortest(curve.Y()[i])});
  // The point the run refers the curve to: the last one at or below 1 kHz.
  std::size_t ref = 0;
  while (ref + 1 < curve.Count() && curve.X()[ref + 1] <= 1000.0f) ++ref;
  doc["reference"] = {{"hz", Shortest(curve.X()[ref])}, {"db", Shortest(curve.Y()[ref])}};
  const auto [low, high] = std::minmax_element(curve.Y().begin(), curve.Y().end());
  doc["lowest_db"] = Shortest(*low);
  doc["highest_db"] = Shortest(*high);
  return doc;
}
