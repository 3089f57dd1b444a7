/*
 * Runs the virtual audio interface. Open checks the rate and block size, then builds a
 * TVirtualRoom and one buffer per channel. Start primes the room and then either starts a pacing
 * thread or, with the stepped clock, leaves the blocks to RunBlocks. Each block clears the
 * outputs, lets the handler fill them from the inputs, then sends output 1 through the room into
 * the input buffers. Only the thread that runs the blocks advances FBlocksRun, and BreakOff ends
 * the stream once fail_after's blocks have run.
 */
#include "audio/TVirtualInterface.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

TVirtualInterface::TVirtualInterface(const TVirtualRoomConfig& Config) : FConfig(Config) {}

TVirtualInterface::~TVirtualInterface() { Close(); }

std::vector<int> TVirtualInterface::SampleRates() const {
  std::vector<int> rates = FConfig.Rates;
  // Sorted, with duplicates removed: rates=48000,44100,48000 lists 44100 and 48000.
  std::sort(rates.begin(), rates.end());
  rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
  return rates;
}

void TVirtualInterface::Open(double Rate, int BufferSize) {
  Stop();
  const auto rates = SampleRates();
  // The rate must be a whole number as well as listed: 44100.5 fails the second test even though
  // its cast, 44100, is listed.
  if (std::find(rates.begin(), rates.end(), static_cast<int>(Rate)) == rates.end() ||
      static_cast<double>(static_cast<int>(Rate)) != Rate) {
    throw TASIOHostError("The virtual interface does not support the sample rate " +
                         std::to_string(static_cast<long long>(Rate)) + " Hz.");
  }
  // A request of 0 or less means the configured block. Every request is clamped, so asking for 8
  // with block_min=32 opens at 32.
  const int block = std::clamp(BufferSize > 0 ? BufferSize : FConfig.Block, FConfig.BlockMin, FConfig.BlockMax);
  // With the same rate and block, the room and buffers are kept, so the noise tail and filter are
  // not computed again.
  if (FRoom && FRate == Rate && FBlock == block) return;
  FRoom.reset();
  FRoom = std::make_unique<TVirtualRoom>(FConfig, Rate, block);
  FRate = Rate;
  FBlock = block;
  const std::size_t n = static_cast<std::size_t>(block);
  FIn.assign(static_cast<std::size_t>(FConfig.Inputs), std::vector<float>(n, 0.0f));
  FOut.assign(static_cast<std::size_t>(FConfig.Outputs), std::vector<float>(n, 0.0f));
  FInPtr.clear();
  FOutPtr.clear();
  for (auto& c : FIn) FInPtr.push_back(c.data());
  for (auto& c : FOut) FOutPtr.push_back(c.data());
}

void TVirtualInterface::Start(TProcess Process) {
  if (!FRoom) throw TASIOHostError("The virtual interface is not open.");
  Stop();
  FProcess = std::move(Process);
  FRoom->Reset();
  // The first block the handler sees already carries the noise floor, as on a real interface: the room
  // hears one block of silence before anything is played.
  for (auto& c : FOut) std::fill(c.begin(), c.end(), 0.0f);
  FRoom->Process(FOut.front().data(), FInPtr);
  FBlocksRun = 0;
  // fail_after as a whole number of blocks, rounded up and at least 1: 2 s at 48000 Hz with
  // 1024-frame blocks is 93.75, so 94 blocks.
  FFailBlocks = FConfig.FailAfterSec > 0.0
                    ? std::max<std::int64_t>(1, std::llround(std::ceil(FConfig.FailAfterSec * FRate / FBlock)))
                    : 0;
  FBrokenOff.store(false, std::memory_order_relaxed);
  FStopRequest.store(false, std::memory_order_relaxed);
  FRunning.store(true, std::memory_order_release);
  // The stepped clock starts no thread; the owner drives every block through RunBlocks.
  if (FConfig.Clock != TVirtualClock::Stepped) FThread = std::thread([this] { ThreadMain(); });
}

void TVirtualInterface::Stop() noexcept {
  FStopRequest.store(true, std::memory_order_release);
  // FRunning is cleared only after the join, so once a running thread has been joined, the handler
  // is not called again.
  if (FThread.joinable()) FThread.join();
  FRunning.store(false, std::memory_order_release);
}

void TVirtualInterface::Close() noexcept {
  Stop();
  FRoom.reset();
  FBlock = 0;
  FRate = 0;
}

void TVirtualInterface::RunOneBlock() {
  ++FBlocksRun;
  for (auto& c : FOut) std::fill(c.begin(), c.end(), 0.0f);
  if (FProcess) {
    FProcess(FInPtr.data(), static_cast<int>(FInPtr.size()), FOutPtr.data(), static_cast<int>(FOutPtr.size()),
             FBlock);
  }
  // What was played now is heard from the next block on.
  FRoom->Process(FOut.front().data(), FInPtr);
}

std::string TVirtualInterface::StreamError() const {
  if (!FBrokenOff.load(std::memory_order_acquire)) return {};
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", FConfig.FailAfterSec);
  return std::string("The virtual interface stopped delivering audio after ") + seconds + " s (fail_after).";
}

bool TVirtualInterface::BreakOff() {
  // FFailBlocks of 0 (no fail_after) never breaks off. Once broken off, the stream stays stopped
  // until the next Start.
  if (FFailBlocks == 0 || FBlocksRun < FFailBlocks) return false;
  FBrokenOff.store(true, std::memory_order_release);
  FRunning.store(false, std::memory_order_release);
  return true;
}

int TVirtualInterface::RunBlocks(int Count) {
  if (FConfig.Clock != TVirtualClock::Stepped || !FRunning.load(std::memory_order_acquire)) return 0;
  int run = 0;
  for (; run < Count && !BreakOff(); ++run) RunOneBlock();
  return run;
}

void TVirtualInterface::ThreadMain() {
  using clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<clock::duration>(
      std::chrono::duration<double>(static_cast<double>(FBlock) / FRate));
  auto due = clock::now();
  while (!FStopRequest.load(std::memory_order_acquire) && !BreakOff()) {
    RunOneBlock();
    if (FConfig.Clock == TVirtualClock::FreeRunning) continue;
    due += period;
    const auto now = clock::now();
    // When the schedule is more than a whole period behind, it counts an xrun and restarts from
    // now rather than running blocks back to back to catch up. At 48000 Hz with 1024-frame blocks
    // the period is about 21.3 ms.
    if (now > due + period) {
      // The handler took longer than a block: a real interface would drop out here.
      FXRuns.fetch_add(1, std::memory_order_relaxed);
      due = now;
    }
    std::this_thread::sleep_until(due);
  }
}
