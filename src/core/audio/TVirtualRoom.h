#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class TPartitionedConvolver;

// How the virtual interface's blocks are paced.
enum class TVirtualClock {
  RealTime,  // own thread, one block per block period (sleep-until pacing)
  FreeRunning,  // own thread, blocks as fast as the handler allows
  Stepped,  // no thread: the owner runs blocks one by one (TVirtualInterface::RunBlocks)
};

class TVirtualRoomError : public std::invalid_argument {
public:
  using std::invalid_argument::invalid_argument;
};

// What the virtual interface simulates. Every key can be given in the environment variable
// VEMRA_VIRTUAL_ROOM as "key=value" pairs separated by ";" (spaces allowed), for example
//   VEMRA_VIRTUAL_ROOM="rt60=0.8;noise=-80;latency=512;inputs=8;block=512;rates=44100,48000"
// Keys:
//   rt60=S          reverberation time of the room in seconds (0.05 ... 20), default 0.8
//   rt60_F=S        reverberation time of the octave band with centre F (63, 125, 250, 500, 1000, 2000,
//                   4000, 8000); bands not given use rt60
//   noise=DB        noise floor at every input in dBFS RMS (white, independent per input), at most 0;
//                   "off" or a value at or below -200 for none; default -80
//   latency=N       direct-sound delay in samples on top of the one block every round trip takes
//                   (output block k is heard from input block k+1 on); default 256
//   gain=DB         gain of the path from output 1 to the inputs (direct sound amplitude), -200 ... 40,
//                   default -20 (with the default tail the recording of a sweep at -6 dB then peaks near
//                   -6 dBFS, as a real measurement would be set up; at 0 dB it would reach beyond full
//                   scale, which a real interface clips and a room measurement refuses)
//   tail=DB         level of the reverberant tail right after the direct sound, relative to it, in dB
//                   (standard deviation of the tail's first samples); default -26
//   inputs=N        input channels (1 ... 64), default 4
//   outputs=N       output channels (1 ... 64), default 2
//   block=N         preferred block length (16 ... 16384), default 1024
//   block_min=N, block_max=N   shortest and longest block length accepted, defaults 64 and 8192
//   rates=R1,R2,... sample rates the interface accepts, default 44100,48000,88200,96000,192000
//   seed=N          seed of the noise of the tail and of the noise floor, default 1
//   clock=realtime|free   pacing of the callback thread, default realtime
//   fail_after=S    the stream breaks off S seconds (of audio) after each start, as an unplugged device or
//                   a stopped server would: no more blocks, and a stream error that says so; default never
//   calibrator=IN:DB  input IN (from 1) hears a 1 kHz sine of RMS DB dB relative to full scale instead of
//                   the room, as a microphone in a sound calibrator would (the analyzer shows DB in dBFS)
//   loop=IN         input IN (from 1) is cabled to output 1: it hears output 1 directly, one block later,
//                   instead of the room (the cable loop of the interface calibration)
//   response=F:DB,F:DB,...  the interface's own frequency response: level DB at frequency F (Hz, rising),
//                   interpolated on a log-frequency axis and held beyond the first and the last point; it
//                   shapes everything the inputs hear from output 1 (room or loop) and the calibrator
// Each input hears output 1 through the room: direct sound after the delay, then an exponentially
// decaying noise tail whose energy falls by 60 dB in the band's rt60, plus the noise floor (the
// converter's own noise, white, after the response).
struct TVirtualRoomConfig {
  double RT60 = 0.8;
  std::map<int, double> OctaveRT60;  // centre frequency -> seconds
  double NoisedBFS = -80.0;
  int Latency = 256;
  double GaindB = -20.0;
  double TaildB = -26.0;
  int Inputs = 4;
  int Outputs = 2;
  int Block = 1024;
  int BlockMin = 64;
  int BlockMax = 8192;
  std::vector<int> Rates{44100, 48000, 88200, 96000, 192000};
  std::uint32_t Seed = 1;
  // Microphone position, 0 for the first: position P hears the realisation of the room (tail and noise
  // floor) that seed Seed + P gives, as a microphone moved elsewhere in the same room would. Not a key:
  // the room measurement sets it for every position it measures.
  std::uint32_t Position = 0;
  TVirtualClock Clock = TVirtualClock::RealTime;
  double FailAfterSec = 0.0;  // 0: the stream never breaks off
  int CalibratorInput = 0;  // from 1; 0: none
  double CalibratordB = -20.0;
  int LoopInput = 0;  // from 1; 0: none
  std::vector<std::pair<double, double>> Response;  // (Hz, dB), rising frequency; empty: flat

  static const std::vector<int>& OctaveCentres();
  // Reverberation time of the octave band with the given centre.
  double RT60At(int OctaveCentre) const;
  // Level of the interface's response at Hz in dB (0 without a response).
  double ResponseAt(double Hz) const;
  // Applies "key=value;..." on top of this configuration. Throws TVirtualRoomError naming the key.
  void Apply(const std::string& Text);
  // The defaults with VEMRA_VIRTUAL_ROOM applied (when set).
  static TVirtualRoomConfig FromEnvironment();
};

// The signal path of the virtual interface: output 1 -> room -> every input. The room is an impulse
// response built once per rate and block length: a unit direct sound after the delay, followed by
// white noise cut into octave bands (complementary raised-cosine crossovers in the frequency domain,
// so the bands add back to the unfiltered noise), each band multiplied by exp(-6.91 t / rt60 of the
// band). The tail's energy therefore decays exactly exponentially with the configured reverberation
// time in every octave. The response runs until the tail is 100 dB below the direct sound and is
// applied by partitioned FFT convolution, so a long room costs little per block.
//
// The interface's own response (TVirtualRoomConfig::Response) is a minimum-phase FIR filter designed once
// (cepstrum method): output 1 is filtered by it once per block, before the room and the loop, so it adds
// one short convolution per block whatever the number of inputs, and no delay. The calibrator's sine
// takes the response's level at 1 kHz.
class TVirtualRoom {
public:
  TVirtualRoom(const TVirtualRoomConfig& Config, double SampleRate, int BlockLength);
  ~TVirtualRoom();
  TVirtualRoom(const TVirtualRoom&) = delete;
  TVirtualRoom& operator=(const TVirtualRoom&) = delete;

  const std::vector<float>& ImpulseResponse() const { return FResponse; }
  // The interface's response filter (empty without a response).
  const std::vector<float>& InterfaceFilter() const { return FInterfaceFilter; }
  int BlockLength() const { return FBlock; }

  // Takes one block of output 1 and returns, for every input, the block the inputs hear next time.
  // Output1 holds BlockLength samples; Inputs has one array of BlockLength samples per input.
  void Process(const float* Output1, std::span<float* const> Inputs);
  void Reset();

private:
  TVirtualRoomConfig FConfig;
  int FBlock;
  double FRate;
  std::vector<float> FResponse;
  std::unique_ptr<TPartitionedConvolver> FConvolver;
  std::vector<float> FInterfaceFilter;
  std::unique_ptr<TPartitionedConvolver> FInterfaceConvolver;
  std::vector<float> FShaped;  // output 1 through the interface's response
  std::vector<float> FWet;
  std::vector<float> FCalibrator;  // the calibrator's sine, one block
  double FCalibratorAmp = 0.0;
  double FCalibratorPhase = 0.0;  // radians, kept in [0, 2 pi)
  std::vector<std::uint64_t> FNoiseState;  // per input
  float FNoiseAmp;
};
