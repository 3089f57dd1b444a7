#include "audio/StreamHealth.h"

#include <gtest/gtest.h>

TEST(StreamHealth, WhatMattersAndHowItIsTold) {
  TStreamHealth h;
  h.BlockPeriodUs = 21333.3;
  h.CallbackTime = {1000, 900.0, 420.0, 300.0};
  EXPECT_FALSE(h.Matters());
  EXPECT_EQ(h.Text(), "block handler: longest 0.90 ms, 99 % within 0.42 ms of a 21.33 ms block");

  struct TCase {
    std::uint64_t Unusable, XRuns;
    double MaxUs, P99Us;
    bool Matters;
  } const cases[] = {
      {12, 0, 900, 420, true},      // unusable samples
      {0, 2, 900, 420, true},       // the interface lost blocks
      {0, 0, 25000, 420, true},     // one block took longer than its period
      {0, 0, 12000, 11000, true},   // one in a hundred took more than half of it
      {0, 0, 21000, 10000, false},  // busy, but in time
  };
  for (const TCase& c : cases) {
    h.UnusableSamples = c.Unusable;
    h.XRuns = c.XRuns;
    h.CallbackTime.MaxUs = c.MaxUs;
    h.CallbackTime.P99Us = c.P99Us;
    EXPECT_EQ(h.Matters(), c.Matters) << c.Unusable << " " << c.XRuns << " " << c.MaxUs << " " << c.P99Us;
  }
  h = {};
  h.UnusableSamples = 12;
  h.XRuns = 2;
  EXPECT_EQ(h.Text(), "12 input samples unusable (taken as 0) \u00b7 2 xruns");
}
