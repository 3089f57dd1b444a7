/*
 * Checks the language-text layer: how id_text lines are read from UTF-8, Windows-1252 or UTF-16
 * bytes into a lookup, the GetText rules, and the process-wide texts that Translate and
 * ApplyLanguage consult once LoadLanguageFile has succeeded. The Language fixture resets those
 * global texts before and after each test, so a file loaded in one test cannot change what the
 * next one sees. It also gives each test its own temporary folder for the files it writes. The
 * LanguageChoice tests cover the pure functions that pick German from the first argument or the
 * locale variables, and that pick the manual address.
 */
#include "io/UILanguage.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// The folder comes from a build-time macro; the trailing slash lets each test append a bare file
// name.
const std::string kFixtures = std::string(VEMRA_FIXTURES_DIR) + "/language/";

// Every test starts and ends in English, whatever the test before it loaded.
class Language : public ::testing::Test {
protected:
  void SetUp() override { ResetLanguageTexts(); }
  // remove_all uses the error_code overload, so a test that never wrote a file does not throw here
  // when its folder is absent.
  void TearDown() override {
    ResetLanguageTexts();
    std::error_code ec;
    std::filesystem::remove_all(FTemp, ec);
  }
  // Creates the folder on first use and writes in binary mode, so the test's bytes reach the file
  // without line-end translation; the temporary stream closes at the end of the statement, so the
  // file is complete before its path is returned.
  std::string WriteTemp(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(FTemp);
    const std::string path = (FTemp / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // The random seed and the test name both go into the folder name, so different tests in one run
  // never share a folder.
  std::filesystem::path FTemp = std::filesystem::temp_directory_path() /
                                ("vemra-language-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                 "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

}  // namespace

TEST_F(Language, Utf8FileEntriesByLine) {
  const TUILanguage texts = TUILanguage::Parse(ReadFileText(kFixtures + "texts_utf8.txt"));
  const std::map<int, std::string> expected{
      {114, "Systemkalibrierung abgeschlossen."},
      {122, "Diagramm gespeichert: "},           // trailing blank kept, CR dropped
      {801, "Breite_(m)"},                       // everything after the first "_"
      {135, "Hilfe"},                            // the later of two lines wins
      {409, "Größe °C – „Zitat“"},
      {129, "129"},
      {102, "Öffnen"},                           // last line without a line end
  };
  // ASSERT_NE stops the test before the dereference when an entry is missing.
  for (const auto& [id, text] : expected) {
    ASSERT_NE(texts.Find(id), nullptr) << id;
    EXPECT_EQ(*texts.Find(id), text) << id;
  }
  // "0102_", "+103_", "_...", "104 ..." and an id beyond int are not entries.
  EXPECT_EQ(texts.Find(103), nullptr);
  EXPECT_EQ(texts.Find(104), nullptr);
  // A count of exactly 7 shows that the malformed lines and the earlier line of id 135 added no
  // entries.
  EXPECT_EQ(texts.Count(), expected.size());
}

TEST_F(Language, Windows1252FileIsConvertedToUtf8) {
  const TUILanguage texts = TUILanguage::Parse(ReadFileText(kFixtures + "texts_cp1252.txt"));
  const std::map<int, std::string> expected{
      {409, "Speicher A"},
      {565, "Raumgröße"},
      {591, "Raumakustik-Prüfung für Säle"},
      {123, "„Diagramm“ als PDF gespeichert … 5 €: "},  // 0x85 is an ellipsis here, not a line end
      {303, "Datei 0° ändern"},
  };
  // Each expected text is UTF-8, so a match shows that the file's single-byte characters were
  // converted.
  for (const auto& [id, text] : expected) {
    ASSERT_NE(texts.Find(id), nullptr) << id;
    EXPECT_EQ(*texts.Find(id), text) << id;
  }
  EXPECT_EQ(texts.Count(), expected.size());
}

TEST_F(Language, LineEndsAndByteOrderMarks) {
  // LF, CR and CR LF alike; a UTF-8 mark in front of the first id does not hide it.
  const TUILanguage mixed = TUILanguage::Parse("\xEF\xBB\xBF" "101_Datei\n102_Öffnen\r103_Speichern\r\n\n\r104_Oktave");
  EXPECT_EQ(mixed.GetText(101), "Datei");
  EXPECT_EQ(mixed.GetText(102), "Öffnen");
  EXPECT_EQ(mixed.GetText(103), "Speichern");
  EXPECT_EQ(mixed.GetText(104), "Oktave");

  // Notepad's "Unicode": UTF-16 little endian with a mark.
  const std::u16string wide = u"565_Raumgröße\r\n566_Temp / Feuchte";
  // The little-endian mark is followed by each UTF-16 unit, low byte first; every character here
  // fits one unit.
  std::string bytes = "\xFF\xFE";
  for (const char16_t u : wide) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  const TUILanguage utf16 = TUILanguage::Parse(bytes);
  EXPECT_EQ(utf16.GetText(565), "Raumgröße");
  EXPECT_EQ(utf16.GetText(566), "Temp / Feuchte");
}

TEST_F(Language, GetTextRules) {
  // 100 has a line in the text, yet GetText refuses it, while ids from 101 upward work in the
  // tests above.
  const TUILanguage texts = TUILanguage::Parse("150_xy Standard\n100_nie\n");
  EXPECT_EQ(texts.GetText(150), "xy Standard");
  EXPECT_EQ(texts.GetText(151), "151");               // no entry: the number
  EXPECT_EQ(texts.GetText(100), "Fehler Text Id");    // not a text id, even with an entry
  EXPECT_EQ(texts.GetText(-1), "Fehler Text Id");
}

// Before any load, GetText gives nullopt, Translate returns the English unchanged and
// ApplyLanguage returns the captions as given.
TEST_F(Language, EnglishUntilTheFileIsLoaded) {
  EXPECT_FALSE(LanguageTextsLoaded());
  EXPECT_EQ(GetText(114), std::nullopt);
  EXPECT_EQ(Translate("System calibration finished.", 114), "System calibration finished.");
  const std::vector<TTaggedCaption> window{{101, "File"}, {0, "Ch1"}};
  EXPECT_EQ(ApplyLanguage(window), (std::vector<std::string>{"File", "Ch1"}));

  ASSERT_TRUE(LoadLanguageFile(kFixtures + "texts_utf8.txt", true));
  EXPECT_TRUE(LanguageTextsLoaded());
  EXPECT_EQ(GetText(114), "Systemkalibrierung abgeschlossen.");
}

// Unlike GetText, Translate treats an entry that is just the number, as 129 is in the fixture,
// like a missing one and shows the English.
TEST_F(Language, TranslateFallsBackToEnglish) {
  ASSERT_TRUE(LoadLanguageFile(kFixtures + "texts_utf8.txt", true));
  struct Case {
    const char* english;
    int id;
    const char* shown;
  };
  const Case cases[] = {
      {"System calibration finished.", 114, "Systemkalibrierung abgeschlossen."},
      {"Chart saved: ", 122, "Diagramm gespeichert: "},
      {"Chart copied to clipboard.", 126, "Chart copied to clipboard."},  // no entry
      {"Last interface <", 129, "Last interface <"},                      // entry is just the number
      {"Misused id", 50, "Fehler Text Id"},                               // not a text id
  };
  for (const Case& c : cases) EXPECT_EQ(Translate(c.english, c.id), c.shown) << c.id;
}

// Tag 126 has no entry and shows "126" rather than the English caption, unlike Translate; tags
// 100, -1 and 0 are not text ids and keep their captions.
TEST_F(Language, ApplyLanguageSetsCaptionsByTag) {
  ASSERT_TRUE(LoadLanguageFile(kFixtures + "texts_utf8.txt", true));
  const std::vector<TTaggedCaption> window{
      {102, "Open"}, {135, "Help"}, {126, "Clipboard"}, {100, "A"}, {-1, "All"}, {0, "1"}, {801, "Width(m)"}};
  EXPECT_EQ(ApplyLanguage(window),
            (std::vector<std::string>{"Öffnen", "Hilfe", "126", "A", "All", "1", "Breite_(m)"}));
}

TEST_F(Language, MissingFileKeepsEnglishAndSaysWhere) {
  const std::string path = kFixtures + "no_such_language_file.txt";
  // Starting from "stale" proves that a failed load overwrites the message; with an empty path it
  // is cleared to "".
  std::string message = "stale";
  EXPECT_FALSE(LoadLanguageFile(path, true, &message));
  EXPECT_EQ(message, "DE Sprachdatei nicht gefunden: " + path);
  EXPECT_FALSE(LanguageTextsLoaded());
  EXPECT_EQ(Translate("Clear data?", 157), "Clear data?");

  EXPECT_FALSE(LoadLanguageFile("", true, &message));
  EXPECT_EQ(message, "");
}

// canonical resolves links and dots, so the expected text matches the folder as the loader reports
// it.
TEST_F(Language, RelativeNameIsTakenFromTheResourceFolder) {
  // The test program lives in build/bin, where the build copies the resources; a name that cannot be
  // there is reported with the resource folder in front.
  std::string message;
  EXPECT_FALSE(LoadLanguageFile("no_such_language_file.txt", false, &message));
  EXPECT_EQ(message, "DE Sprachdatei nicht gefunden: " + std::filesystem::canonical(VEMRA_BIN_DIR).string() +
                         "/no_such_language_file.txt");
}

// Unlike a missing file, these five inputs are refused with an empty message: an empty file, text
// without any id line, random bytes, one entry of over 5 MiB, and a folder.
TEST_F(Language, UnusableFilesAreRefusedQuietly) {
  std::string message;
  const std::string empty = WriteTemp("empty.txt", "");
  const std::string noEntries = WriteTemp("noentries.txt", "Sprache Deutsch\nkeine Einträge\n");
  std::string garbage(70000, '\0');
  // A fixed formula, so the same 70000 bytes are written on every run.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 2654435761u) >> 13);
  const std::string binary = WriteTemp("binary.txt", garbage);
  // 5u << 20 is 5,242,880 characters of text in one line.
  const std::string huge = WriteTemp("huge.txt", "101_" + std::string(5u << 20, 'x') + "\n");
  for (const std::string& path : {empty, noEntries, binary, huge, FTemp.string()}) {
    EXPECT_FALSE(LoadLanguageFile(path, true, &message)) << path;
    EXPECT_EQ(message, "") << path;
  }
  EXPECT_FALSE(LanguageTextsLoaded());
}

// A load that fails leaves the table from the earlier successful load in force.
TEST_F(Language, FailedLoadKeepsTheTextsInForce) {
  ASSERT_TRUE(LoadLanguageFile(kFixtures + "texts_utf8.txt", true));
  EXPECT_FALSE(LoadLanguageFile(kFixtures + "no_such_language_file.txt", true));
  EXPECT_EQ(Translate("Open", 102), "Öffnen");
}

TEST_F(Language, OverlongLineAndGarbageDoNotDisturbOtherEntries) {
  // 300000 sevens overflow int, so that line is dropped; "999" with 100000 underscores splits at
  // the first one and leaves 99999 as the text.
  const std::string bytes = "101_Datei\n" + std::string(300000, '7') + "_x\n" + "999" + std::string(100000, '_') +
                            "\n\x01\xFF\xFE\x80_\n102_Oktave \xE4\n";
  const TUILanguage texts = TUILanguage::Parse(bytes);
  EXPECT_EQ(texts.GetText(101), "Datei");
  EXPECT_EQ(texts.GetText(102), "Oktave ä");  // the garbage makes the file Windows-1252
  EXPECT_EQ(texts.GetText(999), std::string(99999, '_'));
}

// German only when the locale is German and the first argument is not exactly "/EN"; letter case
// and a trailing blank count, later arguments are ignored, and without a German locale no argument
// turns German on.
TEST(LanguageChoice, EnglishSwitchAndLocale) {
  struct Case {
    std::vector<std::string> args;
    bool german;
    bool expected;
  };
  const Case cases[] = {
      {{}, true, true},
      {{"/EN"}, true, false},
      {{"/en"}, true, true},           // letter case counts
      {{"/EN "}, true, true},
      {{"x.vmR6", "/EN"}, true, true},  // only the first argument is looked at
      {{}, false, false},
      {{"/DE"}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UseGermanTexts(c.args, c.german), c.expected) << (c.args.empty() ? "" : c.args[0]) << c.german;
  }
}

// LC_ALL outranks LC_MESSAGES, which outranks LANG, and an empty value counts as unset; a language
// of "de" in either case, ended by '_', '@', '-' or the string end, is German, while "dev" is not.
TEST(LanguageChoice, GermanLocaleFromEnvironment) {
  struct Case {
    std::map<std::string, std::string> env;
    bool german;
  };
  const Case cases[] = {
      {{{"LANG", "de_DE.UTF-8"}}, true},
      {{{"LANG", "de_AT@euro"}}, true},
      {{{"LANG", "DE-ch"}}, true},
      {{{"LANG", "de"}}, true},
      {{{"LANG", "en_US.UTF-8"}}, false},
      {{{"LANG", "C"}}, false},
      {{{"LANG", "dev"}}, false},
      {{}, false},
      {{{"LANG", "en_GB.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}}, true},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}, false},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", ""}}, true},  // empty means not set
      {{{"LANG", "en_US"}, {"LC_MESSAGES", "en_US"}, {"LC_ALL", "de_DE"}}, true},
      {{{"LANG", "de_DE"}, {"LC_ALL", "C.UTF-8"}}, false},
  };
  for (const Case& c : cases) {
    // Answers each variable name from the case's map and gives nullptr for names the case does not
    // set.
    const auto reader = [&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    std::string shown;
    // Lists the variables so a failing case can be identified in the output.
    for (const auto& [k, v] : c.env) shown += k + "=" + v + " ";
    EXPECT_EQ(IsGermanUser(reader), c.german) << shown;
  }
}

TEST(LanguageChoice, ManualFollowsTheLocaleOnly) {
  // Only the bool chooses the address; the two constants are told apart by their file names.
  EXPECT_STREQ(ManualAddress(true), kManualAddressDE);
  EXPECT_STREQ(ManualAddress(false), kManualAddressEN);
  EXPECT_TRUE(std::string(kManualAddressDE).ends_with("/Vemra_manual_DE.pdf"));
  EXPECT_TRUE(std::string(kManualAddressEN).ends_with("/Vemra_manual_EN.pdf"));
}
