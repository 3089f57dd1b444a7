#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// A sound profile: the spectrum of channel 1 at the time it was saved, referred to 0 dB at 1 kHz, so that a
// live channel can be compared with its shape.
struct TSoundProfil {
  std::int32_t iVers = 1;
  std::string stName;  // the profile's file name without folder, with extension (UTF-8 in memory)
  // One entry per point: value 0 the frequency in Hz, value 1 the level in dB relative to 1 kHz. A point
  // read from a file may carry further values; they are kept and written back.
  std::vector<std::vector<float>> xyData;
};

// Sound profile file (".vmo"), binary, little-endian, in this order:
//   int32 format version (1)
//   int32 N, then N UTF-16LE code units: stName, no terminator (N = 0 for an empty name)
//   int32 M: the number of points
//   M times: int32 K (2 when written), then K float32 values
inline constexpr std::int32_t SoundProfileVersion = 1;
// The largest profile read: a few hundred bands take a few kilobytes.
inline constexpr std::uintmax_t MaxSoundProfileBytes = std::uintmax_t{16} << 20;
// The text of a profile that is not one this program reads.
inline constexpr const char* SoundProfileFormatText = "Falsches Dateiformat";

// A profile file that cannot be read or written. what() is the message for the user: "Falsches
// Dateiformat" for a file that is not a profile of version 1 or does not hold what its counts say, else
// the file's name and what went wrong ("... not found"). Detail says why a file is not a profile.
class TSoundProfileError : public std::runtime_error {
public:
  explicit TSoundProfileError(const std::string& Message, std::string Detail = {})
      : std::runtime_error(Message), FDetail(std::move(Detail)) {}
  const std::string& Detail() const { return FDetail; }

private:
  std::string FDetail;
};

// The file's bytes for a profile.
std::string EncodeSoundProfile(const TSoundProfil& Profile);
// The profile in the given bytes. Refused (TSoundProfileError "Falsches Dateiformat"): another version, a
// count that is negative or beyond the rest of the bytes, bytes that end early, a point of fewer than two
// values, a frequency or level that is no finite number, and frequencies that fall. Bytes after the last
// point are ignored.
TSoundProfil DecodeSoundProfile(std::string_view Bytes);

// Writes the file as a whole (created or replaced; a failure leaves an existing file as it was).
void WriteSoundProfile(const std::filesystem::path& FileName, const TSoundProfil& Profile);
// Reads a regular file of at most MaxSoundProfileBytes into Profile; on any failure Profile is left as it
// was and TSoundProfileError is thrown.
void ReadSoundProfile(const std::filesystem::path& FileName, TSoundProfil& Profile);

// What `vemra-cli show` prints (io/FileDescription.h): name, version and the points.
nlohmann::json DescribeSoundProfileFile(const std::filesystem::path& FileName);
