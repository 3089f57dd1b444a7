/*
 * Checks the binary room-project format. EncodeRoomProject and DecodeRoomProject turn a
 * tReportData into bytes and back, and WriteRoomProject and ReadRoomProject do the same through a
 * file. A byte string built by hand pins the layout, a sample with awkward text survives a round
 * trip through a file, and damaged or unreadable input must throw TRoomProjectError while leaving
 * the target as it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "io/RoomProjectFile.h"

namespace {

// The sample holds a CR LF line break, non-ASCII text, semicolons inside texts, an empty text and
// an empty response, so a round trip covers each of them.
tReportData Sample() {
  tReportData d;
  d.iAnzahlEinträge = 3;
  d.stMemoText = "line 1\r\nline 2";
  d.stName = "Jürgen";
  d.stRoomSize = "Width(m):2 Depth(m):5 Height(m):3";
  d.stTempHumidity = "21 °C / 45 %";
  d.iRoomtype = 4;
  d.stReportTitle = "Hall \xF0\x9F\x8E\xB5";  // a character outside the 16-bit plane
  d.dtReportDate = 45500.5;
  d.stKommentar = {"a", "x;y", ""};
  d.stProjektData = {"note; with; semicolons;RT60(s);3,2,1,"};
  d.data = {{1.0f, 0.5f, -0.25f}, {}, {0.125f}};
  return d;
}

// Compares field by field; the tests use it both for round trips and to show that a failed read
// left the target unchanged.
void ExpectSame(const tReportData& a, const tReportData& b) {
  EXPECT_EQ(a.iAnzahlEinträge, b.iAnzahlEinträge);
  EXPECT_EQ(a.stMemoText, b.stMemoText);
  EXPECT_EQ(a.stName, b.stName);
  EXPECT_EQ(a.stRoomSize, b.stRoomSize);
  EXPECT_EQ(a.stTempHumidity, b.stTempHumidity);
  EXPECT_EQ(a.iRoomtype, b.iRoomtype);
  EXPECT_EQ(a.stReportTitle, b.stReportTitle);
  EXPECT_EQ(a.dtReportDate, b.dtReportDate);
  EXPECT_EQ(a.stKommentar, b.stKommentar);
  EXPECT_EQ(a.stProjektData, b.stProjektData);
  EXPECT_EQ(a.data, b.data);
}

// Appends the raw in-memory bytes of v, so the expected layout uses the same byte order as the
// machine running the test.
template <typename T>
void Put(std::string& s, T v) {
  char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  s.append(b, sizeof(T));
}

}  // namespace

TEST(RoomProjectFile, ByteLayoutWrittenByHand) {
  tReportData d;
  d.iAnzahlEinträge = 1;
  d.iRoomtype = 2;
  d.dtReportDate = 1.5;
  d.stReportTitle = "Aé";
  d.stKommentar = {"n"};
  d.data = {{0.5f, -1.0f}};

  std::string e;
  Put<std::int32_t>(e, 1);    // version
  Put<double>(e, 1.5);        // date
  Put<std::int32_t>(e, 1);    // measurements
  Put<std::int32_t>(e, 2);    // room type
  // Texts are an int32 count of 16-bit code units followed by the units: "Aé" is 2 units, 'A' and
  // 0xE9.
  Put<std::int32_t>(e, 2);    // title: 2 code units
  Put<std::uint16_t>(e, 'A');
  Put<std::uint16_t>(e, 0xE9);
  // Empty texts still take space: four int32 counts of 0.
  for (int i = 0; i < 4; ++i) Put<std::int32_t>(e, 0);  // room size, temp/humidity, notes, author
  Put<std::int32_t>(e, 1);    // one note
  Put<std::int32_t>(e, 1);
  Put<std::uint16_t>(e, 'n');
  Put<std::int32_t>(e, 0);    // no compare items
  // Responses are a count of responses, then for each response its sample count and that many
  // floats.
  Put<std::int32_t>(e, 1);    // one response of two samples
  Put<std::int32_t>(e, 2);
  Put<float>(e, 0.5f);
  Put<float>(e, -1.0f);

  EXPECT_EQ(EncodeRoomProject(d), e);
  ExpectSame(DecodeRoomProject(e), d);
}

TEST(RoomProjectFile, RoundTripThroughAFile) {
  const auto path = std::filesystem::temp_directory_path() / ("vemra_proj_" + std::to_string(::getpid()) + ".vmR6");
  const tReportData d = Sample();
  WriteRoomProject(path, d);
  tReportData back;
  ReadRoomProject(path, back);
  ExpectSame(back, d);
  std::filesystem::remove(path);
}

TEST(RoomProjectFile, BadFilesFailAndChangeNothing) {
  const std::string good = EncodeRoomProject(Sample());
  tReportData keep;
  keep.stName = "unchanged";
  keep.data = {{9.0f}};

  // Every truncation fails.
  for (std::size_t n = 0; n < good.size(); ++n) {
    tReportData d = keep;
    // The assignment sits inside EXPECT_THROW, so d changes only if a decode of the first n bytes
    // returns; this runs for every n from 0 up to one byte short of the whole.
    EXPECT_THROW(d = DecodeRoomProject(std::string_view(good).substr(0, n)), TRoomProjectError) << n;
    ExpectSame(d, keep);
  }

  // Another version.
  std::string v2 = good;
  // Overwrites the first byte of the leading int32 version field.
  v2[0] = 2;
  try {
    DecodeRoomProject(v2);
    ADD_FAILURE() << "version 2 accepted";
  } catch (const TRoomProjectError& e) {
    EXPECT_STREQ(e.what(), "Falsches Dateiformat");
  }

  // A count far beyond the rest of the file, and a negative one (first text count, at offset 20).
  for (std::int32_t bad : {0x7FFFFFFF, -1}) {
    std::string b = good;
    // Offset 20 is 4 bytes of version, 8 of date, 4 of measurement count and 4 of room type, which
    // puts it on the title's unit count.
    std::memcpy(b.data() + 20, &bad, 4);
    EXPECT_THROW(DecodeRoomProject(b), TRoomProjectError);
  }

  // Through the file functions: missing file, folder, unwritable target.
  const auto dir = std::filesystem::temp_directory_path() / ("vemra_projbad_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  tReportData d = keep;
  EXPECT_THROW(ReadRoomProject(dir / "missing.vmR6", d), TRoomProjectError);
  EXPECT_THROW(ReadRoomProject(dir, d), TRoomProjectError);
  EXPECT_THROW(ReadRoomProject("/dev/zero", d), TRoomProjectError);  // a device that never ends
  {
    std::ofstream(dir / "v2.vmR6", std::ios::binary) << v2;
  }
  EXPECT_THROW(ReadRoomProject(dir / "v2.vmR6", d), TRoomProjectError);
  ExpectSame(d, keep);
  // The parent path is a regular file, so no file can be created beneath it.
  EXPECT_THROW(WriteRoomProject(dir / "v2.vmR6" / "x.vmR6", Sample()), TRoomProjectError);
  std::filesystem::remove_all(dir);
}
