#pragma once

#include "audio/TASIOHost.h"
#include "audio/TAnalyzerSettings.h"
#include "audio/TAudioDispatcher.h"
#include "audio/TBlockRecorder.h"
#include "audio/TSweepSource.h"
#include "dsp/RTAEngineIEC1.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// The procedures a measurement can run. Each one fixes what it needs of the analyzer:
//  - Analyzer: the analyzer as its settings say; the outputs play what SetOutput chose last (the
//    generator's pink noise or sine, or silence).
//  - GeneratorSweep: as Analyzer, and the outputs play one sweep (signal state 5); when it has ended the
//    block handler posts 0x466 and falls silent.
//  - RoomSweep: Input is routed to channel 1, which is measured with Z weighting from the first block on;
//    the outputs play one sweep after a silent pre-roll block (signal state 4, then 3) and Recorder takes
//    the input from the pre-roll block until it is full; 0x467 while the sweep plays (the level meter's
//    extremes wait in the dispatcher), 0x465 at the end.
//  - InterfaceCalibration: input 1 (Input is ignored) is routed to channel 1, which is measured with Z
//    weighting and the slow time weighting from the first block on, while the outputs play one sweep
//    (signal state 5, ending with 0x466); the dispatcher holds the highest band levels and input peak of
//    every block (TAudioDispatcher::HeldBandLevels).
enum class TMeasurementKind { Analyzer, GeneratorSweep, RoomSweep, InterfaceCalibration };

// An exponential sine sweep.
struct TSweepSpec {
  float StartHz = 20.0f;
  float StopHz = 20000.0f;
  float Seconds = 10.0f;
};

// What is to be measured.
struct TMeasurementRequest {
  TMeasurementKind Kind = TMeasurementKind::Analyzer;
  double SampleRate = 48000.0;
  TAnalyzerSettings Analyzer;
  // Sweep kinds: the sweep and its output level in dB (turned into the output factor by LevelToFactor).
  TSweepSpec Sweep;
  double LevelDb = -144.0;
  // RoomSweep: the input (0-based) and where its recording goes (required).
  int Input = 0;
  std::shared_ptr<TBlockRecorder> Recorder;
};

// What the outputs play outside the sweep procedures (the generator's choice).
enum class TOutputSignal { Off, PinkNoise, Sine, Sweep };

// One measurement through the audio interface: the one owner of the audio host and of the block
// dispatcher with its level engines, used alike by the program's windows and by the command line.
//
// A measurement runs in these steps, all on the user-interface (or main) thread:
//   CreateEngines   the level engines for a resolution (again whenever the resolution changes)
//   Open            the chosen interface at a rate (optional: Prepare opens it as well)
//   Prepare         buffers for the block length the interface runs with, the engines reset and set up,
//                   the routing, and the signal of the procedure armed
//   Start           the stream runs; the dispatcher posts its messages
//   Silence, Stop   the outputs fall silent at the next block; then the stream ends and the interface is
//                   closed (Stop alone does both)
// Everything the audio thread uses is replaced only between Stop and Start. While the stream runs, the
// channel routing, the measured channel, the weighting, the time weighting, engine restarts and the
// output signal may change at any time; they reach the audio thread at a block boundary.
//
// A stream that stops by itself (device unplugged, server gone) is not stopped here: StreamLost tells
// why, and the owner decides what to show and then calls Stop.
class TMeasurementSession {
public:
  // SignalState: the signal state the block handler follows (the program's settings record holds it).
  // Sweeps: what the sweep procedures play (the room layer's pipeline); without it they are refused.
  explicit TMeasurementSession(std::atomic<std::int32_t>& SignalState, TSweepSource* Sweeps = nullptr);
  ~TMeasurementSession();
  TMeasurementSession(const TMeasurementSession&) = delete;
  TMeasurementSession& operator=(const TMeasurementSession&) = delete;

  // The interface: choosing it, its rates and block length (while no stream runs).
  TASIOHost& Host() { return *FHost; }
  const TASIOHost& Host() const { return *FHost; }
  // The state the display and the room measurement share with the audio thread: band levels and their
  // hand-over, input peaks, the message queue, the engines' readouts (see TAudioDispatcher).
  TAudioDispatcher& Dispatcher() { return *FDispatcher; }
  const TAudioDispatcher& Dispatcher() const { return *FDispatcher; }
  // What the sweep procedures play (nullptr: none).
  TSweepSource* SweepSource() const { return FSweeps; }

  // --- set-up, stream stopped -------------------------------------------------------------------
  // Count (1 ... 4) level engines at Rate for BandsPerOctave bands per octave. Throws std::logic_error
  // while a stream runs.
  void CreateEngines(double Rate, int BandsPerOctave, TRTATimeWeight TimeWeight,
                     int Count = TAudioDispatcher::MaxActiveChannels);
  bool HasEngines() const;
  // Engine of channel Channel, or nullptr.
  TRTAEngineIEC1* Engine(int Channel) const;

  // Opens the interface at Rate. Throws TASIOHostError (nothing is left open then).
  void Open(double Rate);
  // Arms Request (opening the interface when it is not open). Throws TASIOHostError when the interface
  // cannot be opened, std::logic_error without engines, while a stream runs, for a sweep without a sweep
  // source or a room sweep without a recorder.
  void Prepare(const TMeasurementRequest& Request);
  // Starts the stream. Throws TASIOHostError; then the signal is off and nothing runs.
  void Start();
  // Signal state off: every output is silent from the next block on.
  void Silence();
  // Signal off, stream stopped, sweep stopped, interface closed. Never throws.
  void Stop() noexcept;

  bool Active() const { return FHost->Active(); }
  // Why the running stream stopped by itself; empty while it runs as it should and when no stream runs.
  std::string StreamLost() const;
  // The request of the last Prepare, and the sweep it played (empty for the analyzer).
  const TMeasurementRequest& Request() const { return FRequest; }
  const TSweepBuffer& Sweep() const { return FSweep; }

  // --- while streaming or not -------------------------------------------------------------------
  // Channel (0 ... 3) takes its levels from Input (0-based).
  void SetChannelInput(int Channel, int Input);
  int ChannelInput(int Channel) const;
  // Channel (0 ... 3) is fed from the next block on; every engine starts afresh there.
  void SetMeasuredChannel(int Channel);
  int MeasuredChannel() const;
  // Frequency weighting of every engine, for the block length in force.
  void SetWeighting(TFreqWeighting Weighting);
  void SetTimeWeight(TRTATimeWeight TimeWeight);
  // Every engine (or only that of channel Only) starts afresh with Weighting: at its next block while
  // streaming, at once otherwise.
  void RestartEngines(TFreqWeighting Weighting, int Only = -1);
  // Every engine's RMS, peak and sliding Leq start afresh (the Leq since the last restart goes on): at
  // its next block while streaming, at once otherwise.
  void ResetLeqRMSPeak();
  // What the outputs play: the signal state first, then the output factor of LevelDb. Sweep needs
  // Spec and a sweep source (std::logic_error otherwise) and starts the sweep from its beginning; Off
  // also stops a sweep and sets the factor to 0.
  void SetOutput(TOutputSignal Signal, double LevelDb, const TSweepSpec& Spec = {});
  void SetSineFrequency(double Hz);

private:
  // Generates, loads and starts Spec on the sweep source.
  void PlaySweep(const TSweepSpec& Spec);
  int BlockLength() const;

  std::atomic<std::int32_t>& FSignal;
  TSweepSource* FSweeps;
  std::unique_ptr<TASIOHost> FHost;
  std::unique_ptr<TAudioDispatcher> FDispatcher;
  TMeasurementRequest FRequest;
  TSweepBuffer FSweep;
};
