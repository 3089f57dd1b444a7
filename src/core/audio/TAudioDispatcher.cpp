#include "audio/TAudioDispatcher.h"

#include "audio/TASIOHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

TAudioDispatcher::TAudioDispatcher(std::atomic<std::int32_t>& SignalState, float SampleRate)
    : Pnoise_Testsignal(SignalState) {
  for (std::size_t k = 0; k < ChannelInputMap.size(); ++k) {
    ChannelInputMap[k].store(static_cast<std::uint8_t>(k), std::memory_order_relaxed);
  }
  FSine.SampleRate = SampleRate;
}

void TAudioDispatcher::AttachTo(TASIOHost& Host) {
  Host.OnBufferSwitch32 = [this](TASIOHost&, std::span<const float* const> In, std::span<float* const> Out,
                                 int Frames) { AsioHostBufferSwitch32(In, Out, Frames); };
}

void TAudioDispatcher::CreateEngines(float SampleRate, int BandsPerOctave, TRTATimeWeight TimeWeight, int Count) {
  for (auto& e : RTAEngineIEC1) e.reset();
  Count = std::clamp(Count, 1, MaxActiveChannels);
  for (int k = 0; k < Count; ++k) {
    RTAEngineIEC1[static_cast<std::size_t>(k)] = std::make_unique<TRTAEngineIEC1>(SampleRate, BandsPerOctave);
    RTAEngineIEC1[static_cast<std::size_t>(k)]->SetTimeWeight(TimeWeight);
  }
  const auto centres = RTAEngineIEC1[0]->CenterFreqs();
  BandCentres.assign(centres.begin(), centres.end());
  BandLevels.assign(static_cast<std::size_t>(Count), std::vector<float>(centres.size(), -120.0f));
}

void TAudioDispatcher::PrepareBuffers(int BufferSize, int ChannelCountIn, float SampleRate, float FloorLevel) {
  FBufferSize = std::max(BufferSize, 1);
  FChannelCountIn = std::clamp(ChannelCountIn, 0, MaxInputs);
  const std::size_t n = static_cast<std::size_t>(FBufferSize);
  InputBlocks.assign(MaxInputs, std::vector<float>(n, 0.0f));
  GeneratorBlock.assign(1, std::vector<float>(2 * n, 0.0f));
  for (auto& p : InputPeaks) p.store(0.0f, std::memory_order_relaxed);
  FSine.SampleRate = SampleRate;
  FSine.BlockSize = FBufferSize;
  FSine.ToneFlavor = tfSine;
  for (auto& levels : BandLevels) std::fill(levels.begin(), levels.end(), FloorLevel);
}

void TAudioDispatcher::ArmAnalyzer(const TAnalyzerSettings& Settings) {
  for (auto& e : RTAEngineIEC1) {
    if (!e) continue;
    e->ApplyPendingRequests();
    e->Reset();
    e->SetTimeWeight(Settings.TimeWeight);
    e->SetLeqWindowSec(Settings.LeqWindowSec);
    e->SetWeigthing(Settings.Weighting, std::max(FBufferSize, 1));
  }
  for (std::size_t k = 0; k < ChannelInputMap.size(); ++k) {
    const int input = std::clamp(Settings.ChannelInputMap[k], 0, MaxInputs - 1);
    ChannelInputMap[k].store(static_cast<std::uint8_t>(input), std::memory_order_relaxed);
  }
  byASIOMesskanalStart.store(static_cast<std::uint8_t>(std::clamp(Settings.MeasuredChannel, 0, MaxActiveChannels - 1)),
                             std::memory_order_release);
  SkipBlocks.store(std::max(Settings.SkipBlocks, 0), std::memory_order_relaxed);
  TailBlocks.store(-1, std::memory_order_relaxed);
  FHoldPeaks = Settings.HoldBandPeaks;
  const std::size_t bands = BandCentres.size();
  FHeldLevels.assign(FHoldPeaks ? bands : 0, -std::numeric_limits<float>::infinity());
  FBlockLevels.assign(FHoldPeaks ? bands : 0, 0.0f);
  FBlockCentres.assign(FHoldPeaks ? bands : 0, 0.0f);
  FHeldInputPeak.store(0.0f, std::memory_order_relaxed);
  Messages.Clear();
  BandDataRequested.store(true, std::memory_order_release);
}

void TAudioDispatcher::RequestMeasuredChannel(int Channel) {
  Channel = std::clamp(Channel, 0, MaxActiveChannels - 1);
  for (auto& e : RTAEngineIEC1) {
    if (e) e->RequestReset();
  }
  byASIOMesskanalStart.store(static_cast<std::uint8_t>(Channel), std::memory_order_release);
}

void TAudioDispatcher::RequestWeighting(TFreqWeighting Weighting) {
  for (auto& e : RTAEngineIEC1) {
    if (e) e->RequestWeigthing(Weighting, FBufferSize);
  }
}

void TAudioDispatcher::SetTimeWeight(TRTATimeWeight TimeWeight) {
  for (auto& e : RTAEngineIEC1) {
    if (e) e->SetTimeWeight(TimeWeight);
  }
}

namespace {

// The calling thread's time on the processor (a short system call that never waits: fit for the audio
// thread).
std::int64_t ThreadCpuNs() noexcept {
  timespec t{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Times the block handler from its entry to its return, whichever way it returns: by the clock on the wall
// and by the thread's time on the processor.
class TTimedBlock {
public:
  explicit TTimedBlock(TCallbackTimeHistogram& Histogram) : FHistogram(Histogram) {}
  ~TTimedBlock() {
    // Read in the reverse order of the start: the time on the processor lies within the time on the wall.
    const std::int64_t cpuNs = ThreadCpuNs() - FCpuStart;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - FStart);
    FHistogram.Record(static_cast<std::uint64_t>(std::max<std::int64_t>(ns.count(), 0)),
                      static_cast<std::uint64_t>(std::max<std::int64_t>(cpuNs, 0)));
  }
  TTimedBlock(const TTimedBlock&) = delete;
  TTimedBlock& operator=(const TTimedBlock&) = delete;

private:
  TCallbackTimeHistogram& FHistogram;
  const std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
  const std::int64_t FCpuStart = ThreadCpuNs();
};

}  // namespace

void TAudioDispatcher::AsioHostBufferSwitch32(std::span<const float* const> InBuffer,
                                              std::span<float* const> OutBuffer, int Frames) {
  const TTimedBlock timed(CallbackTime);
  FBlockCount.fetch_add(1, std::memory_order_relaxed);
  if (Frames <= 0) return;
  const std::size_t n = static_cast<std::size_t>(Frames);
  if (Frames > FBufferSize || GeneratorBlock.empty()) {
    // More samples than the buffers were made for (or nothing prepared): play silence, touch nothing.
    FOversized.fetch_add(1, std::memory_order_relaxed);
    for (float* out : OutBuffer) std::fill(out, out + n, 0.0f);
    return;
  }

  // The signal state is read once; the callback's own transitions are collected in `state` and
  // written back at the end, unless the user interface has changed the state meanwhile.
  const std::int32_t s = Pnoise_Testsignal.load(std::memory_order_acquire);
  std::int32_t state = s;
  std::uint32_t post[2];
  int posts = 0;

  // 1. Measured channel and its input.
  const std::size_t m =
      std::min<std::size_t>(byASIOMesskanalStart.load(std::memory_order_acquire), MaxActiveChannels - 1);
  const std::size_t i = std::min<std::size_t>(ChannelInputMap[m].load(std::memory_order_relaxed), MaxInputs - 1);

  // 3. Tail bookkeeping.
  std::int32_t tail = TailBlocks.load(std::memory_order_relaxed);
  if (s <= -10) {
    state = -1;
  } else {
    tail = -1;
  }

  // 4.-7. The generator block.
  std::vector<float>& gen = GeneratorBlock.front();
  const std::span<float> genFrames(gen.data(), n);
  if (s == 3 && !PlaySweepBlock(genFrames, Frames)) tail = RoomTailBlocks(Frames);
  if (s == 5 && !PlaySweepBlock(genFrames, Frames)) tail = 0;
  if (s == 2) FSine.ProcessBlock(genFrames);
  if (s == 1) pinknoiseA.ProcessBlock(GeneratorBlock, Frames);

  // 8. Inputs, peaks and output channel 0.
  const std::size_t inputs = std::min<std::size_t>(static_cast<std::size_t>(FChannelCountIn), InBuffer.size());
  float peaks[MaxInputs] = {};
  for (std::size_t k = 0; k < inputs; ++k) {
    const float* in = InBuffer[k];
    float* copy = InputBlocks[k].data();
    float peak = 0.0f;
    for (std::size_t j = 0; j < n; ++j) {
      copy[j] = in[j];
      peak = std::max(peak, std::fabs(in[j]));
    }
    peaks[k] = peak;
  }
  for (std::size_t k = 0; k < static_cast<std::size_t>(FChannelCountIn); ++k) {
    InputPeaks[k].store(peaks[k], std::memory_order_relaxed);
  }
  // 9. Every output carries channel 0's samples (s > 0) or silence. The pre-roll block before the room
  // sweep (s = 4) generates nothing; it is silent rather than a repeat of whatever the generator block
  // held last.
  if (!OutBuffer.empty()) {
    float* out0 = OutBuffer[0];
    if (s > 0 && s != 4) {
      const float amp = dbAmpPink.load(std::memory_order_relaxed);
      for (std::size_t j = 0; j < n; ++j) out0[j] = gen[j] * amp;
    } else {
      std::fill(out0, out0 + n, 0.0f);
    }
    for (std::size_t k = 1; k < OutBuffer.size(); ++k) std::copy(out0, out0 + n, OutBuffer[k]);
  }

  // 10. Recording section.
  const std::span<const float> measured(InputBlocks[i].data(), n);
  if (s < 5) {
    if (tail >= 0) {
      if (SweepRecorder) SweepRecorder->ProcessASIOBlock(measured);
      state = -99;
      if (tail == 0) {
        post[posts++] = WM_ROOM_RECORDING_DONE;
        state = -1;
        tail = -1;
      }
    } else if (s == 3 || s == 4) {
      if (SweepRecorder) SweepRecorder->ProcessASIOBlock(measured);
      state = 3;
    }
    if (tail > 0) --tail;
  }
  // 11. End of a generator sweep.
  if (s == 5 && tail == 0) {
    state = -1;
    post[posts++] = WM_GENERATOR_SWEEP_ENDED;
  }
  // 12. Room level meter: the block's peak joins the extremes the meter takes, and one message waits.
  const bool levelMeter = s == 3 || s == 4;
  if (levelMeter) {
    const float p = peaks[i];
    float low = FRoomPeakLow.load(std::memory_order_relaxed);
    while (p < low && !FRoomPeakLow.compare_exchange_weak(low, p, std::memory_order_relaxed)) {
    }
    float high = FRoomPeakHigh.load(std::memory_order_relaxed);
    while (p > high && !FRoomPeakHigh.compare_exchange_weak(high, p, std::memory_order_relaxed)) {
    }
  }

  TailBlocks.store(tail, std::memory_order_relaxed);
  if (state != s) {
    std::int32_t expected = s;
    Pnoise_Testsignal.compare_exchange_strong(expected, state, std::memory_order_acq_rel);
  }
  for (int p = 0; p < posts; ++p) Messages.Post(post[p]);
  if (levelMeter) Messages.PostCoalesced(WM_ROOM_LEVEL_METER);

  // 13. The measured channel's engine; it lowers the skip count by one while it is positive.
  TRTAEngineIEC1* engine = RTAEngineIEC1[m].get();
  if (engine == nullptr) return;
  int skip = SkipBlocks.load(std::memory_order_relaxed);
  engine->ProcessBlock(measured, skip);
  // 14. Skip once more, or hand the band levels over if the display asked for them.
  // The peak hold takes every block the display could have been handed.
  if (skip > 0) {
    --skip;
  } else {
    if (FHoldPeaks) HoldBandPeaks(*engine, peaks[i]);
    if (BandDataRequested.load(std::memory_order_acquire) && m < BandLevels.size()) {
      engine->GetBandData(BandCentres, BandLevels[m]);
      BandDataRequested.store(false, std::memory_order_release);
      Messages.Post(WM_BANDLEVELS_READY, static_cast<std::int32_t>(m));
    }
  }
  SkipBlocks.store(skip, std::memory_order_relaxed);
}

void TAudioDispatcher::HoldBandPeaks(const TRTAEngineIEC1& Engine, float InputPeak) {
  const int n = Engine.GetBandData(FBlockCentres, FBlockLevels);
  for (int j = 0; j < n; ++j) {
    const std::size_t b = static_cast<std::size_t>(j);
    FHeldLevels[b] = std::max(FHeldLevels[b], FBlockLevels[b]);
  }
  // Only this thread raises it; the user interface reads it.
  if (InputPeak > FHeldInputPeak.load(std::memory_order_relaxed)) {
    FHeldInputPeak.store(InputPeak, std::memory_order_relaxed);
  }
}

bool TAudioDispatcher::PlaySweepBlock(std::span<float> Channel0, int Frames) {
  if (Sweeps != nullptr) return Sweeps->ProcessSweepBlock(Channel0, Frames);
  std::fill(Channel0.begin(), Channel0.end(), 0.0f);
  return false;
}

bool TAudioDispatcher::TakeRoomLevelPeaks(float& Lowest, float& Highest) {
  const float low = FRoomPeakLow.exchange(std::numeric_limits<float>::infinity(), std::memory_order_relaxed);
  const float high = FRoomPeakHigh.exchange(-1.0f, std::memory_order_relaxed);
  // A block that came between the two exchanges may have reached only one of them.
  const bool haveLow = low != std::numeric_limits<float>::infinity(), haveHigh = high >= 0.0f;
  if (!haveLow && !haveHigh) return false;
  Lowest = haveLow ? low : high;
  Highest = haveHigh ? high : low;
  return true;
}

std::int32_t TAudioDispatcher::RoomTailBlocks(int Frames) const {
  const std::int64_t minimum = TailSamples / Frames;
  if (!SweepRecorder) return static_cast<std::int32_t>(minimum);
  // This block and `tail` more are recorded: enough of them to fill what the recorder has left.
  const std::int64_t left = std::int64_t{SweepRecorder->Length()} - SweepRecorder->WriteIndex();
  const std::int64_t untilFull = (left + Frames - 1) / Frames - 1;
  return static_cast<std::int32_t>(std::max(minimum, untilFull));
}
