/*
 * Tests TASIOHost with the virtual interface, which is always driver 0 and is set up from
 * "key=value;…" room text. The order followed is SetVirtualRoom, SetDriverIndex, then
 * SetActive(true) to start and SetActive(false) to stop. With the stepped clock the test drives
 * the blocks itself through RunBlocks, and each block reaches OnBufferSwitch32. With the free
 * clock the interface calls the handler from its own thread.
 */
#include "audio/TASIOHost.h"
#include "audio/TVirtualInterface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {
TVirtualRoomConfig Stepped(const std::string& Text = "") {
  // Forcing the stepped clock after Apply means no block runs unless the test calls RunBlocks.
  TVirtualRoomConfig c;
  c.Apply(Text);
  c.Clock = TVirtualClock::Stepped;
  return c;
}
}  // namespace

TEST(ASIOHost, VirtualInterfaceComesFirstAndDescribesItself) {
  TASIOHost host;
  ASSERT_FALSE(host.DriverList().empty());
  EXPECT_EQ(host.DriverList()[0], "Virtual interface");
  // No driver is chosen until SetDriverIndex.
  EXPECT_EQ(host.DriverIndex(), -1);
  EXPECT_EQ(host.CanSampleRate(48000), 1);
  host.SetVirtualRoom(Stepped("inputs=10;outputs=3;block=512;block_min=256;block_max=4096;rates=44100,96000"));
  host.SetDriverIndex(0);
  EXPECT_EQ(host.DriverName(), "Virtual interface");
  EXPECT_EQ(host.InputChannelCount(), 10);
  EXPECT_EQ(host.OutputChannelCount(), 3);
  EXPECT_EQ(host.BufferSize(), 512);
  EXPECT_EQ(host.BufferMinimum(), 256);
  EXPECT_EQ(host.BufferMaximum(), 4096);
  EXPECT_EQ(host.CanSampleRate(48000), 1);
  // CanSampleRate returns 0 for a rate the room lists and non-zero otherwise; 48000 is outside
  // 44100,96000, so setting it throws.
  EXPECT_EQ(host.CanSampleRate(96000), 0);
  EXPECT_EQ(host.SupportedSampleRates(), (std::vector<int>{44100, 96000}));
  EXPECT_THROW(host.SetSampleRate(48000), TASIOHostError);
  host.SetSampleRate(96000);
  EXPECT_EQ(host.SampleRate(), 96000);
  host.SetBufferSize(10);
  // A size below block_min is raised to 256.
  EXPECT_EQ(host.BufferSize(), 256);
  // The list size is one past the last valid index.
  EXPECT_THROW(host.SetDriverIndex(static_cast<int>(host.DriverList().size())), TASIOHostError);
}

TEST(ASIOHost, BadRoomSettingsAreReportedWhenTheVirtualInterfaceIsChosen) {
  ::setenv("VEMRA_VIRTUAL_ROOM", "rt60=fast", 1);
  TASIOHost host;
  ::unsetenv("VEMRA_VIRTUAL_ROOM");
  try {
    host.SetDriverIndex(0);
    FAIL() << "accepted";
  } catch (const TASIOHostError& e) {
    EXPECT_NE(std::string(e.what()).find("rt60=fast"), std::string::npos);
  }
  // A failed choice leaves no driver selected.
  EXPECT_EQ(host.DriverIndex(), -1);
}

TEST(ASIOHost, SteppedBlocksReachTheHandlerAndLoopOutputOneToTheInputs) {
  TASIOHost host;
  // With latency 0, no noise and gain -6 dB, an impulse comes back as 10^(-6/20) ≈ 0.501187.
  host.SetVirtualRoom(Stepped("inputs=3;outputs=2;block=256;latency=0;noise=off;tail=-99;gain=-6"));
  host.SetDriverIndex(0);
  int calls = 0;
  std::vector<float> heard;
  host.OnBufferSwitch32 = [&](TASIOHost& sender, std::span<const float* const> in, std::span<float* const> out,
                              int frames) {
    EXPECT_EQ(&sender, &host);
    EXPECT_EQ(in.size(), 3u);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(frames, 256);
    heard.insert(heard.end(), in[2], in[2] + frames);
    if (calls == 0) out[0][10] = 1.0f;
    ++calls;
  };
  host.OpenDriver();
  host.SetActive(true);
  EXPECT_TRUE(host.Active());
  ASSERT_EQ(host.VirtualInterface()->RunBlocks(3), 3);
  host.SetActive(false);
  // Once inactive, no block runs.
  EXPECT_EQ(host.VirtualInterface()->RunBlocks(1), 0);
  EXPECT_EQ(calls, 3);
  // Played in block 0, heard in block 1 at the same position, at the room's gain.
  for (std::size_t i = 0; i < heard.size(); ++i) {
    EXPECT_NEAR(heard[i], i == 256 + 10 ? 0.501187f : 0.0f, 1e-4f) << i;
  }
  EXPECT_TRUE(host.StreamError().empty());
}

TEST(ASIOHost, RealTimeThreadStopsBeforeSetActiveFalseReturns) {
  TASIOHost host;
  TVirtualRoomConfig c;
  c.Apply("block=128;rt60=0.2");
  host.SetVirtualRoom(c);
  host.SetDriverIndex(0);
  std::atomic<int> calls{0};
  std::atomic<bool> inside{false};
  host.OnBufferSwitch32 = [&](TASIOHost&, std::span<const float* const>, std::span<float* const>, int) {
    inside.store(true);
    calls.fetch_add(1);
    inside.store(false);
  };
  host.SetActive(true);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (calls.load() < 5 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  host.SetActive(false);
  const int after = calls.load();
  EXPECT_GE(after, 5);
  // Not inside the handler and no calls after 30 ms show the thread has finished before
  // SetActive(false) returned.
  EXPECT_FALSE(inside.load());
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(calls.load(), after);
  host.CloseDriver();
  EXPECT_FALSE(host.DriverOpen());
}

// fail_after: the stream breaks off after that much audio from every start, with the reason in
// StreamError, while the host still counts as active until the program stops it.
TEST(ASIOHost, VirtualStreamBreaksOffAfterFailAfter) {
  TASIOHost host;
  host.SetVirtualRoom(Stepped("block=480;fail_after=0.05"));  // 2400 samples: 5 blocks at 48 kHz
  host.SetDriverIndex(0);
  host.SetSampleRate(48000);
  for (int start = 0; start < 2; ++start) {
    host.SetActive(true);
    EXPECT_TRUE(host.StreamError().empty());
    EXPECT_EQ(host.VirtualInterface()->RunBlocks(8), 5);
    // After the break no more blocks run, though the host stays active.
    EXPECT_EQ(host.VirtualInterface()->RunBlocks(1), 0);
    EXPECT_TRUE(host.Active());
    EXPECT_NE(host.StreamError().find("fail_after"), std::string::npos) << host.StreamError();
    host.SetActive(false);
    // Stopping clears the error, so the next start again runs its five blocks.
    EXPECT_TRUE(host.StreamError().empty());
  }

  // The same on the interface's own thread.
  TVirtualRoomConfig c;
  // At the 48 kHz set above, 0.02 s is 960 samples; the free clock hits the break on its own
  // thread, which the loop below waits for.
  c.Apply("block=128;fail_after=0.02;clock=free");
  host.SetVirtualRoom(c);
  std::atomic<int> calls{0};
  host.OnBufferSwitch32 = [&](TASIOHost&, std::span<const float* const>, std::span<float* const>, int) { ++calls; };
  host.SetActive(true);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (host.StreamError().empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(host.StreamError().empty());
  EXPECT_EQ(calls.load(), 8);  // ceil(960 / 128)
  host.SetActive(false);
}
