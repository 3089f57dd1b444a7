#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "RoomTestSignals.h"
#include "io/AtomicFile.h"
#include "io/RoomProjectFile.h"
#include "io/UILanguage.h"
#include "room/TRT60Model.h"
#include "room/TRoomRecovery.h"
#include "room/uRT60Complete.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr float kFs = 48000.0f;

class RoomRecovery : public ::testing::Test {
protected:
  void SetUp() override {
    Folder = fs::temp_directory_path() / ("vemra-room-recovery-" + std::to_string(::getpid()));
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    setenv("VEMRA_CONFIG_DIR", Folder.c_str(), 1);
  }
  void TearDown() override {
    TAtomicFile::SimulateDiskFullAfter(std::nullopt);
    unsetenv("VEMRA_CONFIG_DIR");
    fs::remove_all(Folder);
  }
  void Measure(TRT60Model& M, double T, std::uint64_t Seed) {
    std::vector<float> ir = roomtest::DecayingNoise(1.5 * T, T, kFs, Seed);
    ir[0] = 4.0f;
    ASSERT_TRUE(M.RT60Messen(ir, kFs).Added);
  }
  fs::path Folder;
  TRTPipeline RT{kFs};
  TRT60Model Model{RT};
};

}  // namespace

// The recovery file is a room project in the settings folder: a model that opens it has the measurements
// again, with their values and notes; Discard removes it, and so does storing a model without measurements.
TEST_F(RoomRecovery, KeepsTheMeasurementsInTheSettingsFolderUntilDiscarded) {
  const TRoomRecovery recovery;
  EXPECT_EQ(recovery.FileName(), Folder / "Vemra-room-recovery.vmR6");
  EXPECT_FALSE(recovery.Pending());
  Measure(Model, 0.5, 1);
  Measure(Model, 0.9, 2);
  Model.SetNote(2, "window side");
  const std::time_t before = std::time(nullptr);
  recovery.Store(Model);
  const std::optional<std::time_t> written = recovery.Pending();
  ASSERT_TRUE(written);
  EXPECT_LE(std::abs(*written - before), 2);

  TRTPipeline rt2{kFs};
  TRT60Model restored{rt2};
  ASSERT_TRUE(restored.OpenRT60File(recovery.FileName(), kFs).Ok);
  ASSERT_EQ(restored.MeasurementCount(), 2);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(restored.Messdaten()[i].T20_sec, Model.Messdaten()[i].T20_sec);
    EXPECT_EQ(restored.Messdaten()[i].t30arr, Model.Messdaten()[i].t30arr);
    EXPECT_EQ(restored.Messdaten()[i].C80Arr, Model.Messdaten()[i].C80Arr);
  }
  EXPECT_EQ(restored.Messdaten()[2].stTExt, "window side");

  recovery.Discard();
  EXPECT_FALSE(fs::exists(recovery.FileName()));
  EXPECT_FALSE(recovery.Pending());
  recovery.Discard();  // nothing there: nothing happens

  recovery.Store(Model);
  Model.ClearMeasurements();
  recovery.Store(Model);
  EXPECT_FALSE(recovery.Pending());
}

// A recovery write onto a full disk keeps the recovery of the measurements before and says why.
TEST_F(RoomRecovery, AFailedStoreKeepsTheRecoveryBefore) {
  const TRoomRecovery recovery;
  Measure(Model, 0.5, 1);
  recovery.Store(Model);
  const std::string before = ReadFileText(recovery.FileName());
  Measure(Model, 0.7, 2);
  TAtomicFile::SimulateDiskFullAfter(1000);
  try {
    recovery.Store(Model);
    FAIL() << "the store succeeded on a full disk";
  } catch (const TRoomProjectError& e) {
    EXPECT_NE(std::string(e.what()).find(recovery.FileName().string() + "\": No space left on device"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(ReadFileText(recovery.FileName()), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator{}), 1);
}

// A folder of the recovery file's name is no recovery: nothing is offered and Discard leaves it alone.
TEST_F(RoomRecovery, OnlyARegularFileIsOffered) {
  const TRoomRecovery recovery;
  fs::create_directories(recovery.FileName());
  EXPECT_FALSE(recovery.Pending());
  recovery.Discard();
  EXPECT_TRUE(fs::is_directory(recovery.FileName()));
}

// The question names the time the measurements were kept, in the form of the interface language.
TEST_F(RoomRecovery, QuestionGivesTheDateInTheLanguagesForm) {
  const char* oldTz = std::getenv("TZ");
  const std::string keptTz = oldTz ? oldTz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  const std::time_t written = 1715954700;  // 2024-05-17 14:05 UTC
  ResetLanguageTexts();
  EXPECT_EQ(TRoomRecovery::Question(written), "Restore the room measurements of 2024-05-17 14:05?");
  ASSERT_TRUE(LoadLanguageFile(std::string(VEMRA_FIXTURES_DIR) + "/../../data/" + kLanguageFileName, true));
  EXPECT_EQ(TRoomRecovery::Question(written), "Die Raummessungen vom 17.05.2024 14:05 wiederherstellen?");
  ResetLanguageTexts();
  if (oldTz)
    setenv("TZ", keptTz.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}
