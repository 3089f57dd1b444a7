#include "room/TSelfTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

// On this machine, with the code as built, every check passes with a positive margin; titles and names
// agree, so that a table can show a check before it runs.
TEST(SelfTest, EveryCheckPassesWithItsMargin) {
  const TSelfTest test;
  ASSERT_EQ(test.Count(), 22);
  std::set<std::string> names;
  int progress = 0;
  const std::vector<TSelfTestCheck> results = test.RunAll([&progress](const TSelfTestCheck&) { ++progress; });
  EXPECT_EQ(progress, test.Count());
  for (int i = 0; i < test.Count(); ++i) {
    const TSelfTestCheck& c = results[static_cast<std::size_t>(i)];
    EXPECT_EQ(c.Name, test.Title(i));
    EXPECT_TRUE(c.Passed) << c.Name << ": " << c.Detail;
    EXPECT_TRUE(std::isfinite(c.Margin) && c.Margin > 0) << c.Name;
    EXPECT_TRUE(c.Unit == "dB" || c.Unit == "%") << c.Name;
    EXPECT_FALSE(c.Detail.empty()) << c.Name;
    names.insert(c.Name);
    RecordProperty("margin_" + std::to_string(i), std::to_string(c.Margin) + " " + c.Unit);
  }
  EXPECT_EQ(names.size(), results.size());
  EXPECT_TRUE(TSelfTest::AllPassed(results));
  std::vector<TSelfTestCheck> oneFailed = results;
  oneFailed[3].Passed = false;
  EXPECT_FALSE(TSelfTest::AllPassed(oneFailed));
  EXPECT_FALSE(TSelfTest::AllPassed({}));
}
