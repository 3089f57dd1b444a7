#pragma once

#include "audio/TAudioDriver.h"
#include "audio/TCallbackGate.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RtAudio;

// A device as the driver list shows it (found by RtAudio, or a client of the JACK server).
struct TRtAudioDevice {
  std::string Label;  // "JACK: system", "ALSA: ...", "PulseAudio: ..."
  int Api = 0;  // RtAudio::Api (RtAudio::UNIX_JACK for a JACK device, see TJackDriver)
  std::string DeviceName;  // RtAudio's own name of the device
  int Inputs = 0;
  int Outputs = 0;
  std::vector<int> Rates;
  int PreferredBlock = 1024;
  int MinBlock = 32;
  int MaxBlock = 8192;
};

// An audio device reached through RtAudio (ALSA and PulseAudio on Linux; JACK has TJackDriver). Every
// channel of the device is opened, non-interleaved 32-bit float. The device is looked up by its name
// again at every opening, so a device that has gone away gives a clear error instead of another device.
// RtAudio's own error output and the ALSA library's messages are silenced: failures come back as
// TASIOHostError, and failures while streaming as StreamError.
// What RtAudio reports while streaming counts as a lost stream only when the stream cannot go on: an
// error, or a warning on every block for LostAfterWarnings blocks in a row (a device that has gone away
// makes ALSA and PulseAudio warn at every block while their thread keeps calling). A single warning (an
// underrun, an overrun) is no loss.
// Stop keeps the promise of TAudioDriver (no Process call after it returns) through a callback gate:
// RtAudio's ALSA and PulseAudio back-ends may return from stopping while the callback still runs.
class TRtAudioDriver : public TAudioDriver {
public:
  // Blocks in a row, each with a warning, after which the stream counts as lost.
  static constexpr int LostAfterWarnings = 32;

  // Every device with at least one channel, ALSA first, then PulseAudio.
  static std::vector<TRtAudioDevice> Enumerate();

  // Throws TASIOHostError when the device is not there (any more).
  explicit TRtAudioDriver(const TRtAudioDevice& Device);
  ~TRtAudioDriver() override;

  int InputChannelCount() const override { return FDevice.Inputs; }
  int OutputChannelCount() const override { return FDevice.Outputs; }
  int PreferredBufferSize() const override { return FDevice.PreferredBlock; }
  int MinBufferSize() const override { return FDevice.MinBlock; }
  int MaxBufferSize() const override { return FDevice.MaxBlock; }
  std::vector<int> SampleRates() const override { return FDevice.Rates; }

  void Open(double Rate, int BufferSize) override;
  bool IsOpen() const override;
  int OpenBufferSize() const override { return FBlock; }
  void Start(TProcess Process) override;
  void Stop() noexcept override;
  void Close() noexcept override;
  bool IsRunning() const override;
  std::string StreamError() const override;
  std::uint64_t XRunCount() const override { return FXRuns.load(std::memory_order_relaxed); }

  // Called by RtAudio (error callback and block callback); public only for the C callbacks. Fatal: an
  // error rather than a warning.
  void ReportError(bool Fatal, const std::string& Text);
  int OnBlock(void* Out, void* In, unsigned Frames, unsigned Status);

private:
  void RunBlock(float* Out, const float* In, unsigned Frames);

  TRtAudioDevice FDevice;
  std::unique_ptr<RtAudio> FAudio;
  int FBlock = 0;
  TProcess FProcess;
  std::vector<const float*> FInPtr;
  std::vector<float*> FOutPtr;
  std::vector<float> FSilence;
  std::atomic<std::size_t> FOutChannels{0};
  TCallbackGate FGate;
  std::atomic<bool> FStarted{false};
  std::atomic<std::uint64_t> FXRuns{0};
  // Warnings: one came after the last block; how many blocks in a row came with one.
  std::atomic<bool> FWarned{false};
  std::atomic<int> FWarningRun{0};
  mutable std::mutex FErrorLock;
  std::string FError;
};
