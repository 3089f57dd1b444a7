// The audio host against a real JACK server: a private `jackd -d dummy` started and stopped by the test,
// Vemra's output 1 wired to its input 1 with jack_connect, a 1 kHz sine at -6 dB through the block handler.
#include "audio/TASIOHost.h"
#include "audio/TAudioDispatcher.h"
#include "dsp/LevelFactor.h"
#include "JackTestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using jacktest::FindProgram;
using jacktest::Ports;

class JackHost : public ::testing::Test {
protected:
  void SetUp() override {
    if (FindProgram("jackd").empty()) {
      GTEST_SKIP() << "jackd is not installed (scripts/install-deps installs the package jackd2)";
    }
    const std::string failure = Server.Start();
    ASSERT_TRUE(failure.empty()) << failure;
    Host = std::make_unique<TASIOHost>();
    const auto& list = Host->DriverList();
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
      if (list[static_cast<std::size_t>(i)].rfind("JACK: ", 0) == 0 && Index < 0) Index = i;
    }
    ASSERT_GE(Index, 1) << "no JACK device in the driver list";
    EXPECT_EQ(list[0], "Virtual interface");
  }
  void TearDown() override {
    Host.reset();
    Server.Stop();
  }

  jacktest::JackTestServer Server;
  std::unique_ptr<TASIOHost> Host;
  int Index = -1;
};

}  // namespace

TEST_F(JackHost, SineLoopsFromOutputOneToInputOne) {
  Host->SetDriverIndex(Index);
  EXPECT_EQ(Host->BufferSize(), 1024);
  EXPECT_EQ(Host->CanSampleRate(48000), 0);
  EXPECT_NE(Host->CanSampleRate(44100), 0);
  EXPECT_EQ(Host->SupportedSampleRates(), std::vector<int>{48000});
  ASSERT_GE(Host->InputChannelCount(), 1);
  ASSERT_GE(Host->OutputChannelCount(), 1);
  Host->SetSampleRate(48000);
  Host->OpenDriver();
  ASSERT_EQ(Host->BufferSize(), 1024);

  std::atomic<std::int32_t> signal{0};
  TAudioDispatcher d(signal);
  d.AttachTo(*Host);
  d.CreateEngines(48000.0f, 3, twFast);
  d.PrepareBuffers(Host->BufferSize(), Host->InputChannelCount(), 48000.0f, -120.0f);
  for (auto& e : d.RTAEngineIEC1) e->SetWeigthing(fwZ, Host->BufferSize());
  d.FSine.SetFrequency(1000);
  d.dbAmpPink = LevelToFactor(-6.0206);
  signal = 2;
  d.BandDataRequested = true;
  Host->SetActive(true);

  const auto outs = Ports("Vemra", JackPortIsOutput);
  const auto ins = Ports("Vemra", JackPortIsInput);
  ASSERT_FALSE(outs.empty());
  ASSERT_FALSE(ins.empty());
  const std::string connect = FindProgram("jack_connect");
  ASSERT_FALSE(connect.empty()) << "jack_connect is missing";
  const std::string cmd = connect + " '" + outs.front() + "' '" + ins.front() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  // Let a second of sound pass through the wire, reading frames as the display does.
  const std::uint64_t from = d.BlockCount();
  float band1k = -200.0f;
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < until && d.BlockCount() < from + 60) {
    d.Messages.WaitForMessages(100);
    d.Messages.AcknowledgeWakeup();
    while (auto m = d.Messages.Pop()) {
      if (m->Msg == WM_BANDLEVELS_READY) {
        band1k = d.BandLevels[0][17];
        d.BandDataRequested.store(true, std::memory_order_release);
      }
    }
  }
  const float peak = d.InputPeaks[0].load();
  EXPECT_TRUE(Host->StreamError().empty()) << Host->StreamError();
  Host->SetActive(false);
  Host->CloseDriver();
  ASSERT_GE(d.BlockCount(), from + 60) << "JACK stopped calling";
  EXPECT_EQ(d.BandCentres[17], 1000.0f);
  EXPECT_NEAR(peak, 0.5f, 0.01f);
  EXPECT_NEAR(band1k, -9.03f, 0.3f);  // amplitude 0.5: mean square 0.125
}

// The server goes away while streaming, stopped in order (SIGTERM) or killed (SIGKILL), several times:
// the loss is told within 2 s, and stopping and closing return within 2 s, both when the program stops
// after it was told and when it stops at the moment the server goes (the user pressing Stop, a
// measurement ending). Stopping runs on a thread of its own, so that a hang fails the test instead of
// stopping it. Opening without a server says why; once a server is back the same host streams again.
TEST_F(JackHost, ServerGoingAwayIsReportedAndNothingHangs) {
  std::atomic<int> blocks{0};
  Host->OnBufferSwitch32 = [&](TASIOHost&, std::span<const float* const>, std::span<float* const> out, int n) {
    for (float* o : out) std::fill(o, o + n, 0.0f);
    blocks.fetch_add(1);
  };
  auto streams = [&] {
    const int before = blocks.load();
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (blocks.load() < before + 5 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    return blocks.load() >= before + 5;
  };
  struct TCase {
    int Signal;
    int StopAfterMs;  // -1: once the loss is told
  };
  for (const TCase c : {TCase{SIGTERM, -1}, TCase{SIGKILL, -1}, TCase{SIGTERM, 0}, TCase{SIGKILL, 0},
                        TCase{SIGTERM, 20}, TCase{SIGKILL, 20}, TCase{SIGTERM, 100}, TCase{SIGKILL, 100}}) {
    SCOPED_TRACE(std::string(c.Signal == SIGTERM ? "SIGTERM" : "SIGKILL") + ", stop after " +
                 std::to_string(c.StopAfterMs) + " ms");
    Host->RefreshDriverList();
    Host->SetDriverIndex(Index);
    Host->SetActive(true);
    ASSERT_TRUE(streams());
    ASSERT_TRUE(Host->StreamError().empty()) << Host->StreamError();

    Server.Signal(c.Signal);
    const auto killed = std::chrono::steady_clock::now();
    if (c.StopAfterMs < 0) {
      while (Host->StreamError().empty() && std::chrono::steady_clock::now() < killed + 5s)
        std::this_thread::sleep_for(5ms);
      const std::string why = Host->StreamError();
      EXPECT_LE(std::chrono::steady_clock::now() - killed, 2s) << "the lost server was noticed late";
      ASSERT_FALSE(why.empty()) << "the lost server went unnoticed";
      EXPECT_NE(why.find("\"JACK: system\" stopped"), std::string::npos) << why;
      EXPECT_TRUE(Host->Active());  // the program decides when to stop
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(c.StopAfterMs));
    }
    auto stopped = std::async(std::launch::async, [&] {
      Host->SetActive(false);
      Host->CloseDriver();
    });
    if (stopped.wait_for(2s) != std::future_status::ready) {
      ADD_FAILURE() << "stopping a stream whose server is gone hangs";
      std::_Exit(1);  // the hung thread cannot be ended; nothing else can run
    }
    Server.Wait();
    try {
      Host->OpenDriver();
      FAIL() << "opened without a server";
    } catch (const TASIOHostError& e) {
      EXPECT_NE(std::string(e.what()).find("JACK"), std::string::npos) << e.what();
    }
    const std::string failure = Server.Start();
    ASSERT_TRUE(failure.empty()) << failure;
  }
  // Back again: the interface streams as before.
  Host->RefreshDriverList();
  Host->SetDriverIndex(Index);
  Host->SetActive(true);
  EXPECT_TRUE(streams());
  EXPECT_TRUE(Host->StreamError().empty()) << Host->StreamError();
  Host->SetActive(false);
}

// After the stream is stopped no block handler runs any more, over many stops and restarts: the handler
// and this thread take turns with a plain variable (ThreadSanitizer sees any overlap), and a handler
// that comes after the stop is counted.
TEST_F(JackHost, NoBlockHandlerRunsAfterStopAcrossRestarts) {
  Host->SetDriverIndex(Index);
  Host->OpenDriver();
  std::atomic<bool> stopped{true};
  std::atomic<int> late{0}, blocks{0};
  long shared = 0;
  Host->OnBufferSwitch32 = [&](TASIOHost&, std::span<const float* const>, std::span<float* const> out, int n) {
    if (stopped.load()) late.fetch_add(1);
    ++shared;
    for (float* o : out) std::fill(o, o + n, 0.0f);
    blocks.fetch_add(1);
  };
  for (int run = 0; run < 20; ++run) {
    const int before = blocks.load();
    stopped = false;
    Host->SetActive(true);
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (blocks.load() < before + 2 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    ASSERT_GE(blocks.load(), before + 2) << "run " << run;
    Host->SetActive(false);
    stopped = true;
    shared = 0;
    std::this_thread::sleep_for(30ms);  // longer than a block: a late handler would come in here
  }
  EXPECT_EQ(late.load(), 0);
  EXPECT_TRUE(Host->StreamError().empty()) << Host->StreamError();
}
