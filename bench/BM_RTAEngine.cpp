#include "dsp/PinkNoiseGenA.h"
#include "dsp/RTAEngineIEC1.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <span>
#include <vector>

// One analyzer channel fed with pink noise in 1024-sample blocks at 48 kHz.
// realtime_factor: seconds of audio processed per second of CPU time.
static void RunEngine(benchmark::State& state) {
  constexpr float kRate = 48000;
  constexpr int kBlock = 1024;
  constexpr int kBlocks = 47;  // a second of noise, played round and round
  const int bpo = static_cast<int>(state.range(0));
  const TFreqWeighting weighting = state.range(1) == 0 ? fwZ : fwA;

  TPinkNoiseGeneratorA noise(-10.0, 1234);
  std::vector<float> signal(static_cast<std::size_t>(kBlock * kBlocks));
  for (float& v : signal) v = static_cast<float>(noise.GetSample());

  TRTAEngineIEC1 engine(kRate, bpo);
  engine.SetTimeWeight(twFast);
  engine.SetWeigthing(weighting, kBlock);
  state.SetLabel(engine.BandKernelName());
  std::vector<float> centres(static_cast<std::size_t>(engine.BandCount())), levels(centres.size());

  int block = 0, ignore = 0;
  for (auto _ : state) {
    engine.ProcessBlock(std::span<const float>(signal).subspan(static_cast<std::size_t>(block * kBlock), kBlock),
                        ignore);
    engine.GetBandData(centres, levels);
    benchmark::DoNotOptimize(levels.data());
    block = (block + 1) % kBlocks;
  }
  state.counters["realtime_factor"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
}

static void BM_RTAEngine(benchmark::State& state) { RunEngine(state); }
BENCHMARK(BM_RTAEngine)->ArgNames({"bpo", "w"})->ArgsProduct({{1, 3, 6, 12}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The same with the portable band filters, as on a processor without AVX2.
static void BM_RTAEngine_Portable(benchmark::State& state) {
  TRTAEngineIEC1::UseBandKernel("reference");
  RunEngine(state);
  TRTAEngineIEC1::UseBandKernel("auto");
}
BENCHMARK(BM_RTAEngine_Portable)->ArgNames({"bpo", "w"})->Args({3, 1})->Args({12, 1})->Unit(benchmark::kMicrosecond);

// The slowest single block of a long run at 64-sample blocks (1/3 octave, A weighting) against the
// average block and the block period: a little more than one pass round the sliding-Leq ring of a
// 600 s or 3600 s window, so that anything the engine does once per pass or once per window is in it.
// The run is made three times. worst_block_us is the slowest block any run saw; on a shared machine that
// also holds the moments the scheduler took the processor away. worst_repeatable_us is the slowest
// block once each block is taken at the best of its three runs: what the engine itself costs at its
// worst, since its own slow blocks come at the same place in every run and the scheduler's do not.
static void BM_RTAEngineWorstBlock(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  constexpr float kRate = 48000;
  constexpr int kBlock = 64;
  const int window = static_cast<int>(state.range(0));
  TPinkNoiseGeneratorA noise(-10.0, 1234);
  std::vector<float> signal(48000);
  for (float& v : signal) v = static_cast<float>(noise.GetSample());
  const int blocksInSignal = static_cast<int>(signal.size()) / kBlock;
  const int blocks = TRTAEngineIEC1::LeqRingCapacity(window, kRate, kBlock) + 1000;

  std::vector<double> best(static_cast<std::size_t>(blocks), std::numeric_limits<double>::infinity());
  double worst = 0, total = 0;
  for (auto _ : state) {
    TRTAEngineIEC1 engine(kRate, 3);
    engine.SetTimeWeight(twFast);
    engine.SetLeqWindowSec(window);
    engine.SetWeigthing(fwA, kBlock);
    int ignore = 0;
    for (int b = 0; b < blocks; ++b) {
      const auto block = std::span<const float>(signal).subspan(
          static_cast<std::size_t>((b % blocksInSignal) * kBlock), kBlock);
      const auto t0 = clock::now();
      engine.ProcessBlock(block, ignore);
      const double us = std::chrono::duration<double, std::micro>(clock::now() - t0).count();
      best[static_cast<std::size_t>(b)] = std::min(best[static_cast<std::size_t>(b)], us);
      worst = std::max(worst, us);
      total += us;
    }
  }
  state.counters["worst_block_us"] = worst;
  state.counters["worst_repeatable_us"] = *std::max_element(best.begin(), best.end());
  state.counters["mean_block_us"] = total / (static_cast<double>(blocks) * static_cast<double>(state.iterations()));
  state.counters["period_us"] = 1e6 * kBlock / kRate;
}
BENCHMARK(BM_RTAEngineWorstBlock)
    ->ArgName("window_s")
    ->Arg(600)
    ->Arg(3600)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
