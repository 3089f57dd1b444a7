/*
 * Checks the sound-profile format. DecodeSoundProfile and EncodeSoundProfile turn bytes into a
 * TSoundProfil and back, and ReadSoundProfile and WriteSoundProfile do the same through files. As
 * built here, a profile is an int32 version, an int32 name length followed by that many 16-bit
 * units, an int32 point count, and for each point an int32 value count followed by that many
 * floats. Bad input throws TSoundProfileError with a fixed what() text and a Detail() that names
 * the fault.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

#include "io/SoundProfile.h"

namespace {

namespace fs = std::filesystem;

// Bytes laid out field by field as the format's table gives them.
struct TBytes {
  // Each call returns *this, so a layout reads left to right in one chained expression.
  std::string B;
  TBytes& I32(std::int32_t v) { return Raw(v); }
  TBytes& F32(float v) { return Raw(v); }
  TBytes& U16(char16_t c) { return Raw(static_cast<std::uint16_t>(c)); }
  template <typename T>
  TBytes& Raw(T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    B.append(b, sizeof(T));
    return *this;
  }
};

// "Kü.vmo" with three points, as a person would lay it out from the table.
std::string HandWritten() {
  TBytes b;
  // The name length of 6 counts 16-bit units, not bytes; the decoded name comes back as UTF-8.
  b.I32(1).I32(6).U16(u'K').U16(u'\u00fc').U16(u'.').U16(u'v').U16(u'm').U16(u'o');
  b.I32(3);
  // Each point holds a frequency and a value. The frequencies rise from 125 to 1000 to 8000, as
  // decoding requires.
  b.I32(2).F32(125.0f).F32(-4.5f);
  b.I32(2).F32(1000.0f).F32(0.0f);
  b.I32(2).F32(8000.0f).F32(2.25f);
  return b.B;
}

fs::path TempDir() {
  const fs::path dir = fs::temp_directory_path() / ("vemra-profile-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

}  // namespace

TEST(SoundProfile, ByteTableWrittenByHandReadsBackAndIsWrittenTheSame) {
  const TSoundProfil p = DecodeSoundProfile(HandWritten());
  EXPECT_EQ(p.iVers, 1);
  EXPECT_EQ(p.stName, "K\xC3\xBC.vmo");
  const std::vector<std::vector<float>> expected{{125.0f, -4.5f}, {1000.0f, 0.0f}, {8000.0f, 2.25f}};
  EXPECT_EQ(p.xyData, expected);
  EXPECT_EQ(EncodeSoundProfile(p), HandWritten());
}

TEST(SoundProfile, EmptyNameAndFurtherValuesOfAPoint) {
  TBytes b;
  // A name length of 0 gives an empty name. The second point holds three values; the extra value
  // is kept and written back, so the bytes come out the same.
  b.I32(1).I32(0).I32(2).I32(2).F32(100.0f).F32(1.0f).I32(3).F32(200.0f).F32(2.0f).F32(7.0f);
  const TSoundProfil p = DecodeSoundProfile(b.B);
  EXPECT_EQ(p.stName, "");
  ASSERT_EQ(p.xyData.size(), 2u);
  EXPECT_EQ(p.xyData[1], (std::vector<float>{200.0f, 2.0f, 7.0f}));
  EXPECT_EQ(EncodeSoundProfile(p), b.B);
}

TEST(SoundProfile, FilesThatAreNoProfileAreRefusedWithTheFormatText) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct TCase {
    const char* What;
    std::string Bytes;
    const char* Detail;
  };
  // A huge count yields "ends early", the same detail as a short file. A point needs exactly two
  // values at the least, its values must be finite, and the frequencies must not fall. Points are
  // numbered from 1 in the details.
  const TCase cases[] = {
      {"version 2", TBytes().I32(2).I32(0).I32(0).B, "version 2"},
      {"version 0", TBytes().I32(0).B, "version 0"},
      {"empty file", "", "ends early"},
      {"negative name length", TBytes().I32(1).I32(-1).B, "negative count"},
      {"name longer than the file", TBytes().I32(1).I32(1000).U16(u'a').B, "ends early"},
      {"four bytes claiming 2^31 - 1 points", TBytes().I32(1).I32(0).I32(0x7fffffff).B, "ends early"},
      {"negative point count", TBytes().I32(1).I32(0).I32(-5).B, "negative count"},
      {"point of one value", TBytes().I32(1).I32(0).I32(1).I32(1).F32(100.0f).B, "point 1 holds 1 values, not 2"},
      {"point claiming 2^31 - 1 values", TBytes().I32(1).I32(0).I32(1).I32(0x7fffffff).F32(1.0f).B, "ends early"},
      {"not a number", TBytes().I32(1).I32(0).I32(1).I32(2).F32(nan).F32(0.0f).B, "point 1 is not a finite number"},
      {"falling frequency", TBytes().I32(1).I32(0).I32(2).I32(2).F32(200.0f).F32(0.0f).I32(2).F32(100.0f).F32(0.0f).B,
       "the frequency falls at point 2"},
  };
  for (const TCase& c : cases) {
    try {
      DecodeSoundProfile(c.Bytes);
      ADD_FAILURE() << c.What << " was read";
    } catch (const TSoundProfileError& e) {
      EXPECT_STREQ(e.what(), "Falsches Dateiformat") << c.What;
      EXPECT_EQ(e.Detail(), c.Detail) << c.What;
    }
  }
  // A file cut anywhere before its end is refused the same way.
  const std::string good = HandWritten();
  // Every prefix of a valid file, from empty to one byte short, must be refused.
  for (std::size_t n = 0; n < good.size(); ++n)
    EXPECT_THROW(DecodeSoundProfile(std::string_view(good).substr(0, n)), TSoundProfileError) << n;
}

// A written profile must read back equal, and each failed read must leave the target profile as it
// was.
TEST(SoundProfile, FilesAreWrittenWholeAndAFailedReadChangesNothing) {
  const fs::path dir = TempDir();
  TSoundProfil p = DecodeSoundProfile(HandWritten());
  WriteSoundProfile(dir / "k.vmo", p);
  TSoundProfil back;
  ReadSoundProfile(dir / "k.vmo", back);
  EXPECT_EQ(back.xyData, p.xyData);
  EXPECT_EQ(back.stName, p.stName);

  std::ofstream(dir / "v2.vmo", std::ios::binary) << TBytes().I32(2).I32(0).I32(0).B;
  // A missing file, a folder, an endless device and a file of the wrong version: each must throw
  // and change nothing.
  const fs::path bad[] = {dir / "missing.vmo", dir, "/dev/zero", dir / "v2.vmo"};
  for (const fs::path& f : bad) {
    TSoundProfil kept = p;
    EXPECT_THROW(ReadSoundProfile(f, kept), TSoundProfileError) << f;
    EXPECT_EQ(kept.xyData, p.xyData) << f;
    EXPECT_EQ(kept.stName, p.stName) << f;
  }
  // A file in place of the folder: the write fails and names the file.
  EXPECT_THROW(WriteSoundProfile(dir / "k.vmo" / "x.vmo", p), TSoundProfileError);
  fs::remove_all(dir);
}
