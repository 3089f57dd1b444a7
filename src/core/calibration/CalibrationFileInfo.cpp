/*
 * Reads a calibration file through the same text reader and tab-separated curve import the
 * analyzer uses, then describes it as JSON: the header, a sample rate parsed from it, the point
 * table, the reference point and the level extremes. A failure in either reading stage is rethrown
 * as std::runtime_error, prefixed with the file name and the importer's message.
 */
#include "calibration/CalibrationFileInfo.h"

#include "calibration/audio_ASCII_Import.h"
#include "io/FileDescription.h"

#include <algorithm>
#include <stdexcept>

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

  // The rate stays 0 unless the header is exactly "Vemra " followed by an integer. "Vemra 48000"
  // gives 48000, but "Vemra 48000 Hz" fails the end check and is reported as null.
  int rate = 0;
  if (header.rfind("Vemra ", 0) == 0) {
    const auto [end, ec] = std::from_chars(header.data() + 6, header.data() + header.size(), rate);
    if (ec != std::errc() || end != header.data() + header.size()) rate = 0;
  }
  nlohmann::json points = MakeDescriptionTable({"frequency_hz", "level_db"});
  for (std::size_t i = 0; i < curve.Count(); ++i) {
    points["rows"].push_back({ShortestDouble(curve.X()[i]), ShortestDouble(curve.Y()[i])});
  }
  // The point the run refers the curve to: the last one at or below 1 kHz.
  std::size_t ref = 0;
  while (ref + 1 < curve.Count() && curve.X()[ref + 1] <= 1000.0f) ++ref;
  // The empty-curve check above ensures minmax_element returns iterators that can be dereferenced.
  const auto [low, high] = std::minmax_element(curve.Y().begin(), curve.Y().end());
  return {{"kind", "interface calibration"},
          {"header", header},
          {"sample_rate", rate > 0 ? nlohmann::json(rate) : nlohmann::json(nullptr)},
          {"point_count", curve.Count()},
          {"reference_hz", ShortestDouble(curve.X()[ref])},
          {"reference_db", ShortestDouble(curve.Y()[ref])},
          {"lowest_db", ShortestDouble(*low)},
          {"highest_db", ShortestDouble(*high)},
          {"points", points}};
}
