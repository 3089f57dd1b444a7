#pragma once

#include <filesystem>

#include <nlohmann/json.hpp>

// What an interface calibration file ("Vemra.dlc") holds, read as the analyzer reads it (tab-separated):
//   {"kind": "interface calibration", "file": ..., "header": "Vemra 48000", "sample_rate": 48000 (null when
//    the header names none), "points": [[Hz, dB], ...], "reference": {"hz", "db"} (the point at or below
//    1 kHz, which a measured file has at 0 dB), "lowest_db", "highest_db"}
// Throws std::runtime_error naming the file and the line at fault when it cannot be read or is not a
// calibration file.
nlohmann::ordered_json DescribeCalibrationFile(const std::filesystem::path& FileName);
