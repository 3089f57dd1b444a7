/*
 * Converts a sound profile to and from its binary file form and moves it to and from disk.
 * Encoding writes the version, the name and each point's values through a TBinaryWriter; decoding
 * reads them back through a TBinaryReader and refuses a wrong version, a malformed point or
 * falling frequencies. Every refusal of content is thrown as a TSoundProfileError whose message is
 * SoundProfileFormatText and whose Detail holds the reason. Writing goes through TAtomicFile, and
 * reading loads at most MaxSoundProfileBytes before decoding. The JSON description for the command
 * line is built on top of the read.
 */
#include "io/SoundProfile.h"

#include <cmath>

#include "io/AtomicFile.h"
#include "io/BinaryStream.h"
#include "io/BoundedFileRead.h"
#include "io/FileDescription.h"

namespace {

// Each content refusal carries the same user message, with the reason kept apart in Detail so a
// caller can tell a format problem from a missing or unreadable file.
[[noreturn]] void NotAProfile(const std::string& Why) { throw TSoundProfileError(SoundProfileFormatText, Why); }

}  // namespace

std::string EncodeSoundProfile(const TSoundProfil& Profile) {
  try {
    TBinaryWriter w;
    // The version stored in the profile is written as it is, not SoundProfileVersion, so a profile
    // whose iVers differs is written but refused when decoded again.
    w.Put<std::int32_t>(Profile.iVers);
    w.Text(Profile.stName);
    w.Count(Profile.xyData.size());
    for (const std::vector<float>& point : Profile.xyData) {
      w.Count(point.size());
      for (float v : point) w.Put<float>(v);
    }
    return w.Take();
  } catch (const TBinaryFormatError& e) {
    // A writer failure becomes a profile error with its reason in the message and an empty Detail.
    throw TSoundProfileError(std::string("cannot write the sound profile: ") + e.what());
  }
}

TSoundProfil DecodeSoundProfile(std::string_view Bytes) {
  TSoundProfil p;
  try {
    TBinaryReader r(Bytes);
    p.iVers = r.Get<std::int32_t>();
    // Checked before anything else is read, so the rest of a file of another version is never
    // interpreted.
    if (p.iVers != SoundProfileVersion) NotAProfile("version " + std::to_string(p.iVers));
    p.stName = r.Text();
    const std::size_t points = r.Count(4);  // every point takes its count at least
    // The reservation stays bounded because Count has already refused a count beyond what the
    // remaining bytes can hold.
    p.xyData.reserve(points);
    for (std::size_t i = 0; i < points; ++i) {
      // Each value is a 4-byte float32, hence the 4 given to Count.
      std::vector<float> values(r.Count(4));
      for (float& v : values) v = r.Get<float>();
      const std::string which = "point " + std::to_string(i + 1);
      if (values.size() < 2) NotAProfile(which + " holds " + std::to_string(values.size()) + " values, not 2");
      if (!std::isfinite(values[0]) || !std::isfinite(values[1])) NotAProfile(which + " is not a finite number");
      // Only a decrease is refused, so equal frequencies pass: 100, 100, 200 is read, while 100,
      // 50 fails at "point 2".
      if (i > 0 && values[0] < p.xyData.back()[0]) NotAProfile("the frequency falls at " + which);
      p.xyData.push_back(std::move(values));
    }
  } catch (const TBinaryFormatError& e) {
    // Bytes that end early or counts that do not fit reach the user as the same format text, with
    // the reader's reason as Detail.
    NotAProfile(e.what());
  }
  return p;
}

void WriteSoundProfile(const std::filesystem::path& FileName, const TSoundProfil& Profile) {
  const std::string bytes = EncodeSoundProfile(Profile);
  try {
    TAtomicFile::Write(FileName, bytes);
  } catch (const TAtomicFileError& e) {
    throw TSoundProfileError(e.what());
  }
}

void ReadSoundProfile(const std::filesystem::path& FileName, TSoundProfil& Profile) {
  const TBoundedRead read = ReadBoundedFile(FileName, MaxSoundProfileBytes);
  if (read.Status != TBoundedReadStatus::Ok)
    throw TSoundProfileError(FileName.string() + " " + BoundedReadProblem(read, "a sound profile"));
  // The decode goes into a temporary first, so Profile is assigned only when the whole file
  // decoded.
  Profile = DecodeSoundProfile(read.Bytes);
}

nlohmann::json DescribeSoundProfileFile(const std::filesystem::path& FileName) {
  TSoundProfil p;
  try {
    ReadSoundProfile(FileName, p);
  } catch (const TSoundProfileError& e) {
    // A file that is there but no profile says so after its name; the others name themselves.
    throw std::runtime_error(e.Detail().empty() ? e.what()
                                                : FileName.string() + ": " + e.what() + " (" + e.Detail() + ")");
  }
  nlohmann::json points = MakeDescriptionTable({"frequency_hz", "level_db"});
  // Indexes 0 and 1 exist because decoding refused points of fewer than two values; any further
  // values are not listed.
  for (const std::vector<float>& point : p.xyData) points["rows"].push_back({ShortestDouble(point[0]), ShortestDouble(point[1])});
  return {{"kind", "sound profile"},
          {"format_version", p.iVers},
          {"name", p.stName},
          {"point_count", p.xyData.size()},
          {"points", points}};
}
