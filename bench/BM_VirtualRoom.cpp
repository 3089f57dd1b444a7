// Cost of one block of the virtual interface's signal path: output 1 through the room (rt60 0.8 s) to
// four inputs with their noise floor; with the interface's response filter in front (r = 1), and with a
// calibrator on input 2 and a cable loop on input 1 as well (r = 2). The reference is r = 0.
#include "audio/TVirtualRoom.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

static void BM_VirtualRoom(benchmark::State& state) {
  constexpr int N = 1024, Inputs = 4;
  TVirtualRoomConfig c;
  if (state.range(0) >= 1) c.Apply("response=20:-6,100:0,10000:0,20000:-3");
  if (state.range(0) >= 2) c.Apply("calibrator=2:-20;loop=1");
  TVirtualRoom room(c, 48000.0, N);
  std::mt19937 rng(1);
  std::normal_distribution<float> g(0.0f, 0.1f);
  std::vector<float> out(N);
  for (float& x : out) x = g(rng);
  std::vector<std::vector<float>> in(Inputs, std::vector<float>(N));
  std::vector<float*> inPtr;
  for (auto& i : in) inPtr.push_back(i.data());
  for (auto _ : state) {
    room.Process(out.data(), inPtr);
    benchmark::DoNotOptimize(in[0].data());
  }
  state.counters["realtime_factor"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * N / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VirtualRoom)->ArgName("r")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
