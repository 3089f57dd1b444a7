#pragma once

#include "audio/TASIOGeneratorTone.h"
#include "audio/TAnalyzerSettings.h"
#include "audio/TAudioMessageQueue.h"
#include "audio/TBlockRecorder.h"
#include "audio/TCallbackTimeHistogram.h"
#include "audio/TSweepSource.h"
#include "dsp/PinkNoiseGenA.h"
#include "dsp/RTAEngineIEC1.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

class TASIOHost;

// The block handler of the audio interface and everything it shares with the user interface. Once per
// audio block, on the interface's thread, AsioHostBufferSwitch32 copies the inputs into InputBlocks and
// notes their peaks, plays the signal the signal state asks for (pink noise, sine, sweep or silence)
// times dbAmpPink on every output, records the room sweep and counts its tail, feeds the measured
// channel's level engine and hands its band levels over when the display has asked for them. It tells
// the user interface about events only through Messages (0x464 ... 0x467).
//
// Signal states (the atomic given at construction, normally IniData.Pnoise_Testsignal): 0 off,
// 1 pink noise, 2 sine, 3 room sweep running, 4 room sweep armed (one silent pre-roll block),
// 5 generator sweep, -1 idle after a sweep, -99 tail recording after a room sweep (any value <= -10
// counts as -99).
//
// Threads and ownership. The measurement session owns one dispatcher. Everything the callback touches is
// allocated by the user-interface thread while the stream is stopped: CreateEngines, PrepareBuffers,
// the recorder, the sweep source and its sweep. While streaming, the two threads meet only here:
//  - the signal state, dbAmpPink, ChannelInputMap, byASIOMesskanalStart, SkipBlocks, TailBlocks and
//    InputPeaks are atomics. The callback reads the signal state once per block and writes its own
//    transitions back with compare-and-swap, so a state the user interface writes in the meantime (a
//    stop) is never overwritten;
//  - band levels travel by handshake: the callback writes BandLevels[m] and BandCentres only while
//    BandDataRequested is true, then clears it (release) and posts 0x464. The display reads them in its
//    0x464 handler (after an acquire load of the flag, which it finds false) and sets the flag again
//    (release) when it is done. Nothing else may read BandLevels or BandCentres while streaming;
//  - settings of the engines (weighting, reset, time weighting) go through the engines' own requests,
//    which the engine applies at the start of its next block; the measured channel and the input
//    assignment are atomics read once per block. RequestMeasuredChannel etc. wrap this;
//  - the callback never blocks, locks, allocates or logs; a full message queue drops and counts. The
//    per-block level message 0x467 is posted coalesced, so it never fills the queue.
class TAudioDispatcher {
public:
  static constexpr int MaxInputs = 10;  // inputs read from the interface
  static constexpr int MaxActiveChannels = 4;  // analyzer channels Ch1 ... Ch4
  // After the room sweep has ended, recording goes on at least this long, and further until the
  // recorder is full (see RoomTailBlocks).
  static constexpr int TailSamples = 8192;

  explicit TAudioDispatcher(std::atomic<std::int32_t>& SignalState, float SampleRate = 48000.0f);
  TAudioDispatcher(const TAudioDispatcher&) = delete;
  TAudioDispatcher& operator=(const TAudioDispatcher&) = delete;

  // --- set-up, user-interface thread, stream stopped ---------------------------------------------
  // Makes the host call AsioHostBufferSwitch32 for every block.
  void AttachTo(TASIOHost& Host);
  // Creates Count (<= 4) level engines for the rate and resolution, each at time weighting TimeWeight.
  void CreateEngines(float SampleRate, int BandsPerOctave, TRTATimeWeight TimeWeight,
                     int Count = MaxActiveChannels);
  // InputBlocks (10 arrays), GeneratorBlock (1 array of 2 x BufferSize), InputPeaks for ChannelCountIn
  // inputs (at most 10), BandLevels (one array per engine, every band at FloorLevel) and the tone
  // source's rate and block length. Requires the engines.
  void PrepareBuffers(int BufferSize, int ChannelCountIn, float SampleRate, float FloorLevel);
  int PreparedBufferSize() const { return FBufferSize; }
  int ChannelCountIn() const { return FChannelCountIn; }
  // Sets every engine up afresh for a measurement (reset, time weighting, sliding-Leq window, weighting for
  // the prepared block length), routes the channels, chooses the measured channel and the blocks to skip,
  // and starts the hand-over with an empty queue and the display asking for a frame. After PrepareBuffers.
  void ArmAnalyzer(const TAnalyzerSettings& Settings);

  // --- settings while streaming (user-interface thread) -----------------------------------------
  // Measured channel k: every engine is reset at its next block, then channel k is fed.
  void RequestMeasuredChannel(int Channel);
  void RequestWeighting(TFreqWeighting Weighting);
  void SetTimeWeight(TRTATimeWeight TimeWeight);

  // --- the block handler (audio thread) ----------------------------------------------------------
  void AsioHostBufferSwitch32(std::span<const float* const> InBuffer, std::span<float* const> OutBuffer,
                              int Frames);

  // --- shared state ---------------------------------------------------------------------------
  std::atomic<std::int32_t>& Pnoise_Testsignal;
  std::atomic<float> dbAmpPink{0.0f};
  std::vector<std::vector<float>> InputBlocks;
  std::array<std::atomic<float>, MaxInputs> InputPeaks{};
  std::vector<std::vector<float>> GeneratorBlock;
  std::array<std::atomic<std::uint8_t>, MaxActiveChannels> ChannelInputMap{};
  std::atomic<std::uint8_t> byASIOMesskanalStart{0};
  std::array<std::unique_ptr<TRTAEngineIEC1>, MaxActiveChannels> RTAEngineIEC1;
  std::atomic<std::int32_t> SkipBlocks{0};
  std::atomic<bool> BandDataRequested{true};
  std::vector<std::vector<float>> BandLevels;
  std::vector<float> BandCentres;
  std::atomic<std::int32_t> TailBlocks{-1};
  // Where the room recording goes, and what the sweep states play (none: those states play silence and
  // end at once). Both belong to the room layer and are set while the stream is stopped.
  std::shared_ptr<TBlockRecorder> SweepRecorder;
  TSweepSource* Sweeps = nullptr;
  TPinkNoiseGeneratorA pinknoiseA{-1.0};
  TASIOGeneratorTone FSine;
  TAudioMessageQueue Messages;
  // How long AsioHostBufferSwitch32 takes, measured inside it from entry to return, every block.
  TCallbackTimeHistogram CallbackTime;

  // The lowest and highest block peak of the measured input over the room-sweep blocks (states 3 and 4)
  // since the previous call; false when no such block came. The room level meter takes them on 0x467,
  // which the callback posts coalesced (one unread at a time): the level range is then that of every
  // block recorded, however many blocks one message stands for.
  bool TakeRoomLevelPeaks(float& Lowest, float& Highest);

  // With TAnalyzerSettings::HoldBandPeaks: the highest level of every band of the measured channel over
  // every block handed to the engine since ArmAnalyzer (-infinity before the first), in band order. The
  // audio thread writes them: read them only while no stream runs.
  const std::vector<float>& HeldBandLevels() const { return FHeldLevels; }
  // The highest peak of the measured channel's input over those blocks (0 before the first); any time.
  float HeldInputPeak() const { return FHeldInputPeak.load(std::memory_order_relaxed); }

  // Blocks handled since creation, and blocks that could not be handled because the interface
  // delivered more samples than the buffers were prepared for (the outputs stay silent then).
  std::uint64_t BlockCount() const { return FBlockCount.load(std::memory_order_relaxed); }
  std::uint64_t OversizedBlocks() const { return FOversized.load(std::memory_order_relaxed); }

private:
  // The next block of the sweep into Channel0; false (and silence) once it has ended or without a source.
  bool PlaySweepBlock(std::span<float> Channel0, int Frames);
  // Blocks to record after the block in which the room sweep ended. A fixed 8192 samples would cut off the
  // reverberation of the sweep's last, highest frequencies (decay times read several percent short, in
  // long rooms tens of percent); the recorder holds twice the sweep, so recording on until it is full
  // gives the decay as long as the sweep itself, which the room type has already matched to the room.
  std::int32_t RoomTailBlocks(int Frames) const;

  // Raises the held band levels to the engine's levels of this block.
  void HoldBandPeaks(const TRTAEngineIEC1& Engine, float InputPeak);

  int FBufferSize = 0;
  int FChannelCountIn = 0;
  bool FHoldPeaks = false;
  std::vector<float> FHeldLevels, FBlockLevels, FBlockCentres;
  std::atomic<float> FHeldInputPeak{0.0f};
  std::atomic<float> FRoomPeakLow{std::numeric_limits<float>::infinity()};
  std::atomic<float> FRoomPeakHigh{-1.0f};
  std::atomic<std::uint64_t> FBlockCount{0};
  std::atomic<std::uint64_t> FOversized{0};
};
