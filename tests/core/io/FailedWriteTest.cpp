// Every kind of file the programs write, written again onto a full disk: the write fails with a message
// that names the file and the reason, the file keeps its previous bytes and no temporary file is left.
// The disk is full in two ways: the atomic writer's fault seam (ENOSPC once the content outgrows the free
// bytes) and the process's file size limit, which makes the kernel refuse a write in the middle of the
// content, inside the code that formats it.
#include "calibration/audio_ASCII_Import.h"
#include "io/AtomicFile.h"
#include "io/ChartFile.h"
#include "io/ListViewToCSV.h"
#include "io/LoggerFile.h"
#include "io/RoomProjectFile.h"
#include "io/SoundFile.h"
#include "io/SoundProfile.h"
#include "io/ini_data.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> FolderEntries(const fs::path& Folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Folder)) names.push_back(e.path().filename().string());
  return names;
}

// One kind of file: its name and a writer that writes version V of some content (versions differ, each
// is more than 600 bytes long).
struct TKind {
  const char* Name;
  std::function<void(const fs::path&, int V)> Write;
};

std::vector<TKind> Kinds() {
  return {
      {"Vemra.INI",
       [](const fs::path& f, int v) {
         IniData = tinidata();
         IniData.screen_left = 100 + v;
         IniData.Report_Autor = "Author " + std::to_string(v);
         WriteIniData(f, TNumberFormat('.'));
       }},
      {"Vemra.dlc",
       [](const fs::path& f, int v) {
         TDatentyp curve;
         for (int j = 0; j < 61; ++j)
           curve.AddPoint(20.0f * std::pow(2.0f, j / 6.0f), 0.1f * static_cast<float>(v * j % 7));
         std::string why;
         if (!WriteCalibrationFile(f.string(), curve, '\t', 48000, &why)) throw std::runtime_error(why);
       }},
      {"chart.vmRB",
       [](const fs::path& f, int v) {
         TChartFileContent c;
         c.Unit = 2;
         for (int s = 0; s < 5; ++s) {
           TChartFileSeries series{"Ch" + std::to_string(s + 1), {}, {}};
           for (int j = 0; j < 31; ++j) {
             series.X.push_back(20.0f * std::pow(2.0f, j / 3.0f));
             series.Y.push_back(static_cast<float>(40 + v + s));
           }
           c.Series.push_back(series);
         }
         WriteChartFile(f, c);
       }},
      {"profile.vmo",
       [](const fs::path& f, int v) {
         TSoundProfil p;
         p.stName = "profile.vmo";
         for (int j = 0; j < 121; ++j) p.xyData.push_back({20.0f * std::pow(2.0f, j / 12.0f), static_cast<float>(v)});
         WriteSoundProfile(f, p);
       }},
      {"log.vmRY",
       [](const fs::path& f, int v) {
         TLoggerRecording r;
         r.StartTime = 1715947200.0;
         r.Curves = {{"SPL dB(A)", {}}, {"PeakdB(A)", {}}, {"LAeq-5Min ", {}}};
         for (int j = 0; j < 200; ++j)
           for (TLoggerCurve& c : r.Curves) c.Points.push_back({r.StartTime + j, static_cast<float>(50 + v)});
         WriteLoggerFile(f, r);
       }},
      {"log.csv",
       [](const fs::path& f, int v) {
         TLoggerRecording r;
         r.StartTime = 1715947200.0;
         r.Curves = {{"SPL dB(A)", {}}};
         for (int j = 0; j < 200; ++j) r.Curves[0].Points.push_back({r.StartTime + j, static_cast<float>(60 + v)});
         WriteLoggerCSV(f, r);
       }},
      {"room.vmR6",
       [](const fs::path& f, int v) {
         tReportData d;
         d.iAnzahlEinträge = 2;
         d.stReportTitle = "Room " + std::to_string(v);
         d.stKommentar = {"Room A MicIn:1", "Room A MicIn:1"};
         d.data = {std::vector<float>(1000, 0.01f * static_cast<float>(v)), std::vector<float>(800, 0.5f)};
         WriteRoomProject(f, d);
       }},
      {"list.csv",
       [](const fs::path& f, int v) {
         TListTable t;
         t.Columns = {"#", "RT60(s)", "Note"};
         for (int j = 0; j < 100; ++j) t.Rows.push_back({std::to_string(j), {std::to_string(v), "note"}, true});
         ListViewToCSV(t, f, ";");
       }},
      {"ir.wav",
       [](const fs::path& f, int v) {
         TSoundFile::WriteMonoFloatWav(f, std::vector<float>(4000, 0.1f * static_cast<float>(v)), 48000);
       }},
  };
}

class FailedWrite : public ::testing::Test {
protected:
  void SetUp() override {
    Folder = fs::temp_directory_path() / ("vemra-failed-write-" + std::to_string(::getpid()));
    fs::remove_all(Folder);
    fs::create_directories(Folder);
  }
  void TearDown() override {
    TAtomicFile::SimulateDiskFullAfter(std::nullopt);
    fs::remove_all(Folder);
    IniData = tinidata();
  }

  // Writes version 1, then version 2 between MakeFull and Empty: that write must fail with a message
  // naming the file and Reason, and leave the file and its folder as they were.
  void Check(const TKind& Kind, const std::function<void()>& MakeFull, const std::function<void()>& Empty,
             const std::string& Reason) {
    SCOPED_TRACE(Kind.Name);
    const fs::path file = Folder / Kind.Name;
    Kind.Write(file, 1);
    const std::string before = ReadFileText(file);
    ASSERT_GT(before.size(), 600u);
    std::string message;
    MakeFull();
    try {
      Kind.Write(file, 2);
    } catch (const std::exception& e) {
      message = e.what();
    }
    Empty();
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    EXPECT_NE(message.find(Reason), std::string::npos) << message;
    EXPECT_EQ(ReadFileText(file), before);
    EXPECT_EQ(FolderEntries(Folder), std::vector<std::string>{Kind.Name});
    // The disk has room again: the same write succeeds and changes the file.
    Kind.Write(file, 2);
    EXPECT_NE(ReadFileText(file), before);
    fs::remove(file);
  }

  fs::path Folder;
};

}  // namespace

TEST_F(FailedWrite, ADiskThatFillsUpLeavesEveryKindOfFileAsItWas) {
  for (const TKind& kind : Kinds()) {
    Check(kind, [] { TAtomicFile::SimulateDiskFullAfter(500); }, [] { TAtomicFile::SimulateDiskFullAfter(std::nullopt); },
          "No space left on device");
  }
}

TEST_F(FailedWrite, AWriteTheKernelRefusesHalfwayLeavesEveryKindOfFileAsItWas) {
  // Writes beyond the limit fail with EFBIG instead of raising SIGXFSZ.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  for (const TKind& kind : Kinds()) {
    Check(kind,
          [&] {
            rlimit small = old;
            small.rlim_cur = 500;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
          },
          [&] { ::setrlimit(RLIMIT_FSIZE, &old); }, "File too large");
  }
  std::signal(SIGXFSZ, oldHandler);
}

// The seam models free space: content that fits is written whole.
TEST_F(FailedWrite, ContentThatFitsTheFreeSpaceIsWritten) {
  TAtomicFile::SimulateDiskFullAfter(5);
  TAtomicFile::Write(Folder / "a.txt", "12345");
  EXPECT_EQ(ReadFileText(Folder / "a.txt"), "12345");
  EXPECT_THROW(TAtomicFile::Write(Folder / "a.txt", "123456"), TAtomicFileError);
  EXPECT_EQ(ReadFileText(Folder / "a.txt"), "12345");
}
