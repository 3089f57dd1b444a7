#pragma once

#include <filesystem>

#include <nlohmann/json.hpp>

// What an interface calibration file ("Vemra.dlc") holds, read as the analyzer reads it (tab-separated),
// for `vemra-cli show`:
//   "kind": "interface calibration", "header": "Vemra 48000", "sample_rate": 48000 (null when the header
//   names none), "point_count", "reference_hz" and "reference_db" (the point at or below 1 kHz, which a
//   measured file has at 0 dB), "lowest_db", "highest_db", and the table "points"
//   {"columns": ["frequency_hz", "level_db"], "rows": [[Hz, dB], ...]}.
// Throws std::runtime_error naming the file and the line at fault when it cannot be read or is not a
// calibration file.
nlohmann::json DescribeCalibrationFile(const std::filesystem::path& FileName);
