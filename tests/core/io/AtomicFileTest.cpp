/*
 * Tests that TAtomicFile::Write replaces a file's content without leaving extra entries, follows a
 * symbolic link to its target, and refuses pipes and folders. They also check that CheckWritable
 * refuses the same targets and creates nothing. Each test runs in a fresh folder from SetUp that
 * TearDown removes, so counting that folder's entries shows whether a temporary file or folder was
 * left behind.
 */
#include "io/AtomicFile.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class AtomicFile : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id in the name keeps parallel test processes out of each other's folders.
    Dir = fs::temp_directory_path() / ("vemra-atomic-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  fs::path Dir;
};

}  // namespace

TEST_F(AtomicFile, ReplacesTheContentAndLeavesNoTemporaryFile) {
  const fs::path file = Dir / "a.txt";
  TAtomicFile::Write(file, "first");
  TAtomicFile::Write(file, "second");
  EXPECT_EQ(ReadFileText(file), "second");
  // Exactly one entry means the second write replaced a.txt without leaving a temporary file
  // beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator{}), 1);
}

TEST_F(AtomicFile, WritesThroughASymbolicLink) {
  const fs::path real = Dir / "real.txt";
  const fs::path link = Dir / "link.txt";
  TAtomicFile::Write(real, "old");
  fs::create_symlink(real, link);
  TAtomicFile::Write(link, "new");
  // The link must still be a link, so the write went to the file it points to and did not replace
  // the link with a regular file.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFileText(real), "new");
}

// A pipe, a device or a folder named as the target is refused and stays what it was.
TEST_F(AtomicFile, RefusesTargetsThatAreNotRegularFiles) {
  const fs::path fifo = Dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_THROW(TAtomicFile::Write(fifo, "x"), TAtomicFileError);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_THROW(TAtomicFile::Write(Dir, "x"), TAtomicFileError);
  EXPECT_TRUE(fs::is_directory(Dir));
  // The same pipe is tried again and caught here to check the wording, which EXPECT_THROW cannot
  // see.
  try {
    TAtomicFile::Write(fifo, "x");
  } catch (const TAtomicFileError& e) {
    EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator{}), 1);  // no temporary left
}

// The check before long work: what Write would refuse is refused, what it would write passes, and the
// check itself leaves nothing behind (no file, no folder).
TEST_F(AtomicFile, CheckWritableRefusesWhatWriteWouldAndChangesNothing) {
  TAtomicFile::Write(Dir / "file.txt", "kept");
  EXPECT_NO_THROW(TAtomicFile::CheckWritable(Dir / "new.txt"));
  EXPECT_NO_THROW(TAtomicFile::CheckWritable(Dir / "file.txt"));
  // Missing parent folders pass the check, yet the listing at the end shows the check did not
  // create them.
  EXPECT_NO_THROW(TAtomicFile::CheckWritable(Dir / "missing" / "folders" / "new.txt"));
  ASSERT_EQ(::mkfifo((Dir / "pipe").c_str(), 0600), 0);
  struct TCase {
    fs::path Target;
    std::string Says;
  };
  // The /proc case names a folder that cannot be created there, so the check must fail with a
  // general message naming the path.
  for (const TCase& c : {TCase{Dir, "it is a folder"}, TCase{Dir / "pipe", "not a regular file"},
                         TCase{Dir / "file.txt" / "x.txt", "file.txt\" is not a folder"},
                         TCase{Dir / "file.txt" / "a" / "x.txt", "file.txt\" is not a folder"},
                         TCase{"/proc/vemra-check/x.txt", "Cannot write \"/proc/vemra-check/x.txt\""}}) {
    try {
      TAtomicFile::CheckWritable(c.Target);
      ADD_FAILURE() << c.Target << " passed";
    } catch (const TAtomicFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
    }
  }
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(Dir)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  // Only the entries made before the checks may remain.
  EXPECT_EQ(left, (std::vector<std::string>{"file.txt", "pipe"}));
  EXPECT_EQ(ReadFileText(Dir / "file.txt"), "kept");
}
