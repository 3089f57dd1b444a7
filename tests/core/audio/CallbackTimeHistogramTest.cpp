#include "audio/TAudioDispatcher.h"
#include "audio/TCallbackTimeHistogram.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(CallbackTimeHistogram, MaximumExactPercentileWithinAnEighthOfAnOctave) {
  TCallbackTimeHistogram h;
  EXPECT_EQ(h.Stats().Blocks, 0u);
  EXPECT_EQ(h.Stats().MaxUs, 0.0);
  // 990 blocks of 10 us and 10 of 1 ms (of which 20 us on the processor): 99 % took 10 us at most.
  for (int k = 0; k < 990; ++k) h.Record(10'000, 9'000);
  for (int k = 0; k < 10; ++k) h.Record(1'000'000, 20'000);
  TCallbackTimeStats s = h.Stats();
  EXPECT_EQ(s.Blocks, 1000u);
  EXPECT_DOUBLE_EQ(s.MaxUs, 1000.0);
  EXPECT_DOUBLE_EQ(s.MaxOnCpuUs, 20.0);
  EXPECT_DOUBLE_EQ(s.MeanUs, (990 * 10.0 + 10 * 1000.0) / 1000);
  EXPECT_GE(s.P99Us, 10.0);
  EXPECT_LE(s.P99Us, 10.0 * 1.125);
  // One more slow block and the 99th percentile is among the slow ones (never beyond the maximum).
  h.Record(1'000'000, 900'000);
  s = h.Stats();
  EXPECT_DOUBLE_EQ(s.P99Us, 1000.0);
  EXPECT_DOUBLE_EQ(s.MaxOnCpuUs, 900.0);
  h.Reset();
  EXPECT_EQ(h.Stats().Blocks, 0u);
  EXPECT_EQ(h.Stats().MaxUs, 0.0);
  EXPECT_EQ(h.Stats().MaxOnCpuUs, 0.0);
}

TEST(CallbackTimeHistogram, BucketsCoverEveryDurationInOrder) {
  EXPECT_EQ(TCallbackTimeHistogram::BucketOf(0), 0u);
  EXPECT_EQ(TCallbackTimeHistogram::BucketOf(7), 7u);
  EXPECT_EQ(TCallbackTimeHistogram::BucketOf(8), 8u);
  EXPECT_EQ(TCallbackTimeHistogram::BucketOf(~std::uint64_t{0}), TCallbackTimeHistogram::BucketCount - 1);
  for (std::uint64_t ns : {std::uint64_t{1}, std::uint64_t{9}, std::uint64_t{1000}, std::uint64_t{123456789},
                           std::uint64_t{1} << 40}) {
    const std::size_t b = TCallbackTimeHistogram::BucketOf(ns);
    EXPECT_LT(static_cast<double>(ns), TCallbackTimeHistogram::BucketEnd(b)) << ns;
    EXPECT_LE(TCallbackTimeHistogram::BucketOf(ns + 1) - b, 1u) << ns;
    if (b > 0) {
      EXPECT_GE(static_cast<double>(ns), TCallbackTimeHistogram::BucketEnd(b - 1)) << ns;
    }
  }
}

// The block handler times itself: every block counts, also one it cannot handle; the figures are read
// from another thread while blocks run. Its time on the processor is within its time on the wall.
TEST(CallbackTimeHistogram, TheBlockHandlerTimesEveryBlock) {
  std::atomic<std::int32_t> signal{1};
  TAudioDispatcher d(signal);
  d.CreateEngines(48000.0f, 12, twFast);
  d.PrepareBuffers(256, 2, 48000.0f, -120.0f);
  for (auto& e : d.RTAEngineIEC1) e->SetWeigthing(fwA, 256);
  std::vector<float> in(256, 0.1f), out(512, 0.0f);
  const float* inPtr[2] = {in.data(), in.data()};
  float* outPtr[1] = {out.data()};
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) {
      const TCallbackTimeStats s = d.CallbackTime.Stats();
      EXPECT_LE(s.P99Us, s.MaxUs);
    }
  });
  for (int k = 0; k < 200; ++k) d.AsioHostBufferSwitch32(inPtr, outPtr, 256);
  d.AsioHostBufferSwitch32(inPtr, outPtr, 512);  // more than prepared: silence, but timed
  done = true;
  reader.join();
  const TCallbackTimeStats s = d.CallbackTime.Stats();
  EXPECT_EQ(s.Blocks, 201u);
  EXPECT_GT(s.MeanUs, 0.0);
  EXPECT_GE(s.MaxUs, s.P99Us);
  EXPECT_GT(s.P99Us, 0.0);
  EXPECT_GT(s.MaxOnCpuUs, 0.0);
  EXPECT_LE(s.MaxOnCpuUs, s.MaxUs);
}
