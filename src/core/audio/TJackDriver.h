#pragma once

#include "audio/TAudioDriver.h"
#include "audio/TCallbackGate.h"
#include "audio/TRtAudioDriver.h"

#include <array>
#include <atomic>
#include <string>
#include <vector>

struct _jack_client;
struct _jack_port;

// A client of the running JACK server (libjack directly): one JACK client "Vemra" with an input port per
// capture port and an output port per playback port of the chosen device (a client of the server, e.g.
// "system"), wired to them at every start. The server fixes rate and block length.
//
// A server that goes away while streaming (stopped, killed, crashed) is the case this driver is built
// around: the server's shutdown notice only raises a flag (it comes on libjack's thread, as a signal
// would); StreamError then tells it, IsRunning is false, and Stop and Close return at once without
// asking the dead server anything but the client's own closing. Nothing is closed behind the owner's
// back, so stopping from the owner's thread never meets a second close.
// Stop keeps the promise of TAudioDriver (no Process call after it returns) through a callback gate.
class TJackDriver : public TAudioDriver {
public:
  // The devices of the running JACK server (every client that has physical or other ports, but not this
  // program's own streams), labelled "JACK: <client>"; none without a server.
  static std::vector<TRtAudioDevice> Enumerate();

  // Throws TASIOHostError for a device that is not a JACK device.
  explicit TJackDriver(const TRtAudioDevice& Device);
  ~TJackDriver() override;
  TJackDriver(const TJackDriver&) = delete;
  TJackDriver& operator=(const TJackDriver&) = delete;

  int InputChannelCount() const override { return FDevice.Inputs; }
  int OutputChannelCount() const override { return FDevice.Outputs; }
  int PreferredBufferSize() const override { return FDevice.PreferredBlock; }
  int MinBufferSize() const override { return FDevice.MinBlock; }
  int MaxBufferSize() const override { return FDevice.MaxBlock; }
  std::vector<int> SampleRates() const override { return FDevice.Rates; }

  void Open(double Rate, int BufferSize) override;
  bool IsOpen() const override { return FClient != nullptr; }
  int OpenBufferSize() const override { return FBlock; }
  void Start(TProcess Process) override;
  void Stop() noexcept override;
  void Close() noexcept override;
  bool IsRunning() const override;
  std::string StreamError() const override;
  std::uint64_t XRunCount() const override { return FXRuns.load(std::memory_order_relaxed); }

  // libjack's callbacks; public only for the C functions that forward them.
  int OnProcess(unsigned Frames);
  void OnXRun() { FXRuns.fetch_add(1, std::memory_order_relaxed); }
  void OnShutdown(const char* Reason);
  int OnBufferSize(unsigned Frames);

private:
  // The stream has failed: the first reason is kept (async-signal-safe: no allocation, no lock).
  void Fail(const char* Reason) noexcept;

  TRtAudioDevice FDevice;
  _jack_client* FClient = nullptr;
  std::vector<_jack_port*> FInPorts, FOutPorts;
  std::vector<std::string> FDeviceCapture, FDevicePlayback;  // the device's ports, in order
  int FBlock = 0;
  TProcess FProcess;
  std::vector<const float*> FInPtr;
  std::vector<float*> FOutPtr;
  TCallbackGate FGate;
  bool FActive = false;  // owner thread only
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FServerGone{false};
  std::atomic<std::uint64_t> FXRuns{0};
  // Why the stream failed: 0 fine, 1 being written, 2 FReason holds it.
  std::atomic<int> FFailed{0};
  std::array<char, 256> FReason{};
};
