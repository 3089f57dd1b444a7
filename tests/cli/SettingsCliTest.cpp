/*
 * Tests the settings command of the command-line program end to end, each test in its own settings
 * folder. Run starts the program with a given locale and the test's folder as the settings folder.
 * ShowJson and IniText read back what was stored, through the program and straight from the file.
 * The tests cover reading defaults without writing, setting values through the checks the program
 * uses on load, refusing bad input without touching the file, storing correction files by full
 * path, and reporting a failed write.
 */
#include "CliRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class SettingsCli : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs and separate tests from sharing a
    // settings folder.
    Folder = fs::temp_directory_path() / ("vemra-cli-settings-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removing first clears anything a crashed earlier run left, so each test starts with no
    // Vemra.INI.
    fs::remove_all(Folder);
    fs::create_directories(Folder);
  }
  void TearDown() override { fs::remove_all(Folder); }

  TCliRun Run(const std::string& Args, const std::string& Locale = "en_US.UTF-8") {
    // Sets LC_ALL and VEMRA_CONFIG_DIR for the command; the folder is single-quoted so a path with
    // spaces stays one value.
    return RunCli(Args, "LC_ALL=" + Locale + " VEMRA_CONFIG_DIR='" + Folder.string() + "'");
  }
  nlohmann::json ShowJson() {
    const TCliRun r = Run("settings show --json");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    return nlohmann::json::parse(r.Out);
  }
  std::string IniText() const { return ReadFileText(Folder / "Vemra.INI"); }

  fs::path Folder;
};

TEST_F(SettingsCli, ShowGivesPathAndTypedDefaultsWithoutWriting) {
  const nlohmann::json doc = ShowJson();
  EXPECT_EQ(doc["path"], (Folder / "Vemra.INI").string());
  // The build tree reads its shipped files from build/bin, where the programs are.
  EXPECT_TRUE(fs::equivalent(doc["resources"].get<std::string>(), VEMRA_BIN_DIR)) << doc["resources"];
  const auto& v = doc["values"];
  // The count pins the whole set of known settings, so adding or removing one must update this
  // number.
  EXPECT_EQ(v.size(), 75u);
  EXPECT_EQ(v["Form/Left"], 10);
  EXPECT_EQ(v["RT60/Level"], -6);
  EXPECT_EQ(v["ASIO/Skip"], 50);
  EXPECT_EQ(v["ASIO/SR"], "48000");
  EXPECT_EQ(v["ASIO/InputforCh3"], 3);
  EXPECT_TRUE(v["System/CalActive"].is_boolean());
  EXPECT_EQ(v["System/CalActive"], false);
  EXPECT_TRUE(v["Mic/SPLOffset9"].is_number_float());
  EXPECT_EQ(v["Mic/K90-9"], "");
  EXPECT_EQ(v["Report/Img"], "");
  // Showing must not create the file; the defaults come from the program alone.
  EXPECT_FALSE(fs::exists(Folder / "Vemra.INI"));

  const TCliRun text = Run("settings show");
  EXPECT_EQ(text.ExitCode, 0);
  EXPECT_NE(text.Out.find("Settings file: " + (Folder / "Vemra.INI").string()), std::string::npos);
  EXPECT_NE(text.Out.find("\nRTA/Octave=2\n"), std::string::npos);
}

TEST_F(SettingsCli, SetGoesThroughTheLoadTimeChecks) {
  // Mixes a lower-case key, a hex value, a decimal comma under en_US and a quoted value with a
  // space, all of which must be accepted.
  const TCliRun r = Run("settings set ASIO/Skip=5 rta/octave=0x3 Mic/SPLOffset3=-32,5 yt/TBms=100 "
                        "System/CalActive=true 'Report/Author=Dr. Weiß'");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // A value the load-time check replaces is stored as the replacement and reported, not refused.
  EXPECT_NE(r.Out.find("ASIO/Skip=50 (5 is not accepted; the program uses 50)"), std::string::npos) << r.Out;

  const auto v = ShowJson()["values"];
  EXPECT_EQ(v["ASIO/Skip"], 50);
  EXPECT_EQ(v["RTA/Octave"], 3);
  EXPECT_EQ(v["Mic/SPLOffset3"], -32.5);
  // 100 is also replaced on load, here by 300, without failing the command.
  EXPECT_EQ(v["yt/TBms"], 300);
  EXPECT_EQ(v["System/CalActive"], true);
  EXPECT_EQ(v["Report/Author"], "Dr. Weiß");
  // The file holds keys without their section prefix, one per line.
  EXPECT_NE(IniText().find("\nSkip=50\n"), std::string::npos);

  // A German user gets a decimal comma in the file and in the listing.
  ASSERT_EQ(Run("settings set Mic/SPLOffset0=1.25", "de_DE.UTF-8").ExitCode, 0);
  EXPECT_NE(IniText().find("\nSPLOffset0=1,25\n"), std::string::npos);
  EXPECT_NE(Run("settings show", "de_DE.UTF-8").Out.find("\nMic/SPLOffset3=-32,5\n"), std::string::npos);
  EXPECT_EQ(ShowJson()["values"]["Mic/SPLOffset0"], 1.25);
}

TEST_F(SettingsCli, BadInputIsRefusedAndNothingIsWritten) {
  // Creates the file first, so every case below can check that it stays byte for byte the same.
  ASSERT_EQ(Run("settings set RTA/Octave=4").ExitCode, 0);
  const std::string before = IniText();
  struct Case {
    const char* Args;
    int ExitCode;
    const char* Message;
  };
  // Exit 1 is for bad names or values, 2 for malformed usage; an empty message is always found, so
  // those rows check only the exit code and the unchanged file. The valid RTA/Octave=1 in front of
  // a bad assignment must not be written either.
  const Case cases[] = {
      {"settings set RTA/Octave=1 RTA/Foo=1", 1, "unknown setting \"RTA/Foo\""},
      {"settings set RTA/Octave=1 RTA/Speed=fast", 1, "RTA/Speed: \"fast\" is not a whole number"},
      {"settings set Mic/SPLOffset1=1,2.3", 1, "Mic/SPLOffset1: \"1,2.3\" is not a number"},
      {"settings set System/CalActive=maybe", 1, "System/CalActive"},
      {"settings set Mic/K0-0=/no/such/curve.txt", 1, "there is no file \"/no/such/curve.txt\""},
      {"settings set RTA/Octave", 2, "expected SECTION/KEY=VALUE"},
      {"settings set", 2, ""},
      {"settings", 2, ""},
  };
  for (const auto& c : cases) {
    const TCliRun r = Run(c.Args);
    EXPECT_EQ(r.ExitCode, c.ExitCode) << c.Args;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << c.Args << ": " << r.Err;
    EXPECT_EQ(IniText(), before) << c.Args;
  }
}

TEST_F(SettingsCli, CorrectionFileIsStoredByFullPath) {
  std::ofstream(Folder / "mic.txt") << "1000 0\n";
  // A name relative to the folder the command runs in (the test's), not to the settings folder.
  const std::string rel = fs::relative(Folder / "mic.txt", fs::current_path()).string();
  // No locale is forced here; the stored path does not depend on it.
  const TCliRun ok = RunCli("settings set 'Mic/K0-2=" + rel + "'", "VEMRA_CONFIG_DIR='" + Folder.string() + "'");
  ASSERT_EQ(ok.ExitCode, 0) << ok.Err;
  EXPECT_EQ(ShowJson()["values"]["Mic/K0-2"], (Folder / "mic.txt").string());
}

TEST_F(SettingsCli, AWriteFailureIsReported) {
  std::ofstream(Folder / "plain") << "x";
  // The settings folder would lie below a regular file, so it cannot be created and the write must
  // fail with exit 1.
  const TCliRun r = RunCli("settings set RTA/Octave=1", "VEMRA_CONFIG_DIR='" + (Folder / "plain" / "sub").string() + "'");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("Cannot write"), std::string::npos) << r.Err;
}

}  // namespace
