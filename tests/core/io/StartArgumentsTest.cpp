/*
 * Checks the start-argument handling. AnswerInfoArguments looks for the exact words --help, -h and
 * --version, prints the answer to the given stream and returns exit code 0; otherwise it returns
 * nothing and prints nothing, so the program starts as usual. WindowProgramHelp must name every
 * argument and environment variable the program takes.
 */
#include "io/StartArguments.h"

#include "io/VersionInfo.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

TEST(StartArguments, HelpAndVersionAreAnsweredWhereverTheyStand) {
  struct TCase {
    std::vector<std::string> Args;
    std::optional<int> Exit;
    std::string Printed;  // the start of what is printed
  };
  const std::string help = WindowProgramHelp();
  const std::vector<TCase> cases = {
      {{}, std::nullopt, ""},
      {{"/EN"}, std::nullopt, ""},
      {{"/EN", "--start"}, std::nullopt, ""},
      {{"-platform", "offscreen"}, std::nullopt, ""},
      {{"--helpful"}, std::nullopt, ""},  // only the exact words count
      {{"--help"}, 0, help},
      {{"-h"}, 0, help},
      {{"/EN", "--start", "--help"}, 0, help},
      {{"--version"}, 0, "vemra " + GetVersionText() + "\n"},
      {{"--version", "--help"}, 0, "vemra "},  // the first one asked for is answered
  };
  for (const TCase& c : cases) {
    std::ostringstream out;
    const std::string label = ::testing::PrintToString(c.Args);
    EXPECT_EQ(AnswerInfoArguments(c.Args, out), c.Exit) << label;
    // Only the start is compared, so the whole help text need not be spelled out in each case.
    EXPECT_EQ(out.str().substr(0, c.Printed.size()), c.Printed) << label;
    if (!c.Exit) {
      EXPECT_TRUE(out.str().empty()) << label;
    }
  }
}

TEST(StartArguments, HelpNamesEveryArgumentTheProgramTakes) {
  const std::string help = WindowProgramHelp();
  // An rfind at position 0 is a starts-with test.
  EXPECT_EQ(help.rfind("Vemra: ", 0), 0u);
  EXPECT_NE(help.find("\nUsage: vemra "), std::string::npos);
  for (const char* word : {"/EN", "--start", "--help", "--version", "VEMRA_CONFIG_DIR", "VEMRA_VIRTUAL_ROOM"})
    EXPECT_NE(help.find(word), std::string::npos) << word;
  EXPECT_EQ(help.back(), '\n');
}
