/*
 * Turns a room project into the binary file layout and back, and reads and writes such files.
 * TWriter adds int32 counts and UTF-16 texts to TByteWriter's primitives. TReader checks each
 * count against the bytes left before anything is sized from it. Encode and decode must keep the
 * same field order, since the file has no field tags. Writing goes through TAtomicFile; reading
 * goes through ReadBoundedFile, whose statuses become TRoomProjectError messages.
 */
#include "io/RoomProjectFile.h"

#include <cstring>
#include <limits>

#include "io/AtomicFile.h"
#include "io/BoundedFileRead.h"
#include "io/ByteStream.h"
#include "io/TextDecoding.h"

namespace {

// --- Writing -------------------------------------------------------------------------------------------

class TWriter : public TByteWriter {
public:
  void Count(std::size_t n) {
    // The file stores counts as int32, so a size above 2147483647 items or code units is refused
    // rather than wrapped to a negative number.
    if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      throw TRoomProjectError("too many items for a project file");
    Put<std::int32_t>(static_cast<std::int32_t>(n));
  }
  void Text(std::string_view s) {
    // The count written is in UTF-16 code units, not UTF-8 bytes: "Ø" is two bytes in memory but
    // one unit in the file.
    const std::u16string u = Utf8ToUtf16(s);
    Count(u.size());
    for (char16_t c : u) Put<std::uint16_t>(static_cast<std::uint16_t>(c));
  }
};

// --- Reading -------------------------------------------------------------------------------------------

class TReader : public TByteReader<TRoomProjectError> {
public:
  explicit TReader(std::string_view Bytes) : TByteReader(Bytes, "project file ends early") {}

  // A count of items that take at least ItemBytes each: negative or beyond the rest of the bytes fails.
  std::size_t Count(std::size_t ItemBytes) {
    const auto n = Get<std::int32_t>();
    if (n < 0) throw TRoomProjectError("negative count in project file");
    const auto count = static_cast<std::size_t>(n);
    // Dividing Remaining() instead of multiplying count by ItemBytes cannot overflow. For example,
    // with 10 bytes left and ItemBytes 4, at most 2 items pass. ItemBytes 0 skips this check.
    if (ItemBytes > 0 && count > Remaining() / ItemBytes) throw TRoomProjectError("project file ends early");
    return count;
  }
  std::string Text() {
    const std::size_t n = Count(2);
    std::u16string u(n, u'\0');
    for (std::size_t i = 0; i < n; ++i) u[i] = static_cast<char16_t>(Get<std::uint16_t>());
    return Utf16ToUtf8(u);
  }
  std::vector<std::string> Texts() {
    // Each text takes at least its 4-byte count, so 4 bounds how many texts can follow before
    // reserve allocates for them.
    const std::size_t n = Count(4);
    std::vector<std::string> v;
    v.reserve(n);
    for (std::size_t i = 0; i < n; ++i) v.push_back(Text());
    return v;
  }
};

}  // namespace

std::string EncodeRoomProject(const tReportData& Data) {
  TWriter w;
  w.Put<std::int32_t>(RoomProjectVersion);
  w.Put<double>(Data.dtReportDate);
  w.Put<std::int32_t>(Data.iAnzahlEinträge);
  w.Put<std::int32_t>(Data.iRoomtype);
  w.Text(Data.stReportTitle);
  w.Text(Data.stRoomSize);
  w.Text(Data.stTempHumidity);
  w.Text(Data.stMemoText);
  w.Text(Data.stName);
  w.Count(Data.stKommentar.size());
  for (const auto& s : Data.stKommentar) w.Text(s);
  w.Count(Data.stProjektData.size());
  for (const auto& s : Data.stProjektData) w.Text(s);
  w.Count(Data.data.size());
  for (const auto& ir : Data.data) {
    w.Count(ir.size());
    for (float x : ir) w.Put<float>(x);
  }
  return w.Take();
}

tReportData DecodeRoomProject(std::string_view Bytes) {
  TReader r(Bytes);
  // A different version stops decoding before any field is read.
  if (r.Get<std::int32_t>() != RoomProjectVersion) throw TRoomProjectError("Falsches Dateiformat");
  tReportData d;
  d.dtReportDate = r.Get<double>();
  d.iAnzahlEinträge = r.Get<std::int32_t>();
  d.iRoomtype = r.Get<std::int32_t>();
  d.stReportTitle = r.Text();
  d.stRoomSize = r.Text();
  d.stTempHumidity = r.Text();
  d.stMemoText = r.Text();
  d.stName = r.Text();
  d.stKommentar = r.Texts();
  d.stProjektData = r.Texts();
  // Each response takes at least its 4-byte sample count, and each sample is a 4-byte float, so 4
  // bounds both the response count and each sample count.
  const std::size_t n = r.Count(4);
  d.data.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<float> ir(r.Count(4));
    for (float& x : ir) x = r.Get<float>();
    d.data.push_back(std::move(ir));
  }
  return d;
}

void WriteRoomProject(const std::filesystem::path& FileName, const tReportData& Data) {
  // Encoding is done before the file is touched, so an oversized count throws without writing
  // anything.
  const std::string bytes = EncodeRoomProject(Data);
  try {
    TAtomicFile::Write(FileName, bytes);
  } catch (const TAtomicFileError& e) {
    // Atomic-file failures are rethrown with the same text as TRoomProjectError, so callers catch
    // a single error type.
    throw TRoomProjectError(e.what());
  }
}

namespace {

std::string Why(int Error) { return std::strerror(Error); }

}  // namespace

void ReadRoomProject(const std::filesystem::path& FileName, tReportData& Data) {
  const TBoundedRead read = ReadBoundedFile(FileName, MaxRoomProjectBytes);
  const std::string name = FileName.string();
  switch (read.Status) {
    // DecodeRoomProject builds a separate value and Data is assigned only after it returns, so
    // undecodable bytes leave Data unchanged.
    case TBoundedReadStatus::Ok: Data = DecodeRoomProject(read.Bytes); return;
    case TBoundedReadStatus::NotFound: throw TRoomProjectError(name + " not found");
    case TBoundedReadStatus::Folder: throw TRoomProjectError(name + " is a folder");
    case TBoundedReadStatus::NotRegular: throw TRoomProjectError(name + " is not a regular file");
    case TBoundedReadStatus::TooLarge: throw TRoomProjectError(name + " is too large for a room project");
    case TBoundedReadStatus::CannotOpen: throw TRoomProjectError("cannot open " + name + ": " + Why(read.Error));
    // A read error leaves the switch and reaches the throw below, which also covers any status not
    // listed.
    case TBoundedReadStatus::ReadError: break;
  }
  throw TRoomProjectError("cannot read " + name + ": " + Why(read.Error));
}
