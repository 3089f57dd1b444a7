#include "io/RoomProjectFile.h"

#include "io/AtomicFile.h"
#include "io/BinaryStream.h"
#include "io/BoundedFileRead.h"

namespace {

std::vector<std::string> ReadTexts(TBinaryReader& r) {
  const std::size_t n = r.Count(4);
  std::vector<std::string> v;
  v.reserve(n);
  for (std::size_t i = 0; i < n; ++i) v.push_back(r.Text());
  return v;
}

}  // namespace

std::string EncodeRoomProject(const tReportData& Data) try {
  TBinaryWriter w;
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
} catch (const TBinaryFormatError& e) {
  throw TRoomProjectError(std::string("project file: ") + e.what());
}

tReportData DecodeRoomProject(std::string_view Bytes) try {
  TBinaryReader r(Bytes);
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
  d.stKommentar = ReadTexts(r);
  d.stProjektData = ReadTexts(r);
  const std::size_t n = r.Count(4);
  d.data.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<float> ir(r.Count(4));
    for (float& x : ir) x = r.Get<float>();
    d.data.push_back(std::move(ir));
  }
  return d;
} catch (const TBinaryFormatError& e) {
  throw TRoomProjectError(std::string("project file: ") + e.what());
}

void WriteRoomProject(const std::filesystem::path& FileName, const tReportData& Data) {
  const std::string bytes = EncodeRoomProject(Data);
  try {
    TAtomicFile::Write(FileName, bytes);
  } catch (const TAtomicFileError& e) {
    throw TRoomProjectError(e.what());
  }
}

void ReadRoomProject(const std::filesystem::path& FileName, tReportData& Data) {
  const TBoundedRead read = ReadBoundedFile(FileName, MaxRoomProjectBytes);
  if (read.Status != TBoundedReadStatus::Ok)
    throw TRoomProjectError(FileName.string() + " " + BoundedReadProblem(read, "a room project"));
  Data = DecodeRoomProject(read.Bytes);
}
