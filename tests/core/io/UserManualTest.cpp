#include "io/UserManual.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(UserManual, LocalPageInTheUsersLanguageOrNone) {
  const fs::path dir = fs::temp_directory_path() / ("vemra-manual-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  EXPECT_TRUE(LocalManualFileIn(dir, false).empty());
  EXPECT_TRUE(LocalManualFileIn(dir, true).empty());

  fs::create_directories(dir / "manual" / "en");
  std::ofstream(dir / "manual" / "en" / "index.html") << "<html></html>";
  EXPECT_EQ(LocalManualFileIn(dir, false), dir / "manual" / "en" / "index.html");
  // A German user without the German pages gets the German manual from the web, not the English one.
  EXPECT_TRUE(LocalManualFileIn(dir, true).empty());

  fs::create_directories(dir / "manual" / "de" / "index.html");  // a folder is not a page
  EXPECT_TRUE(LocalManualFileIn(dir, true).empty());
  fs::remove(dir / "manual" / "de" / "index.html");
  std::ofstream(dir / "manual" / "de" / "index.html") << "<html></html>";
  EXPECT_EQ(LocalManualFileIn(dir, true), dir / "manual" / "de" / "index.html");
  fs::remove_all(dir);
}
