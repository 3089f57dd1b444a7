/*
 * Plays and records through RtAudio on ALSA or PulseAudio, one device stream at a time. Enumerate
 * asks each compiled-in API for its devices; Open looks the device up by name and opens a
 * non-interleaved 32-bit float stream with all its channels. RtAudio's block callback goes through
 * OnBlock, the gate and RunBlock to the process function, which gets one pointer per channel.
 * Errors arrive through a global owner pointer into ReportError, which keeps the first fatal text,
 * or a warning text once warnings have come in a long enough run; StreamError turns it into a
 * message.
 */
#include "audio/TRtAudioDriver.h"

#include <alsa/asoundlib.h>
#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <cstring>

namespace {

// RtAudio's error callback carries no user pointer; only one device stream is open at a time.
std::atomic<TRtAudioDriver*> GStreamOwner{nullptr};

// Fatal unless a warning type; with no open stream (no owner) the report is dropped.
void OnRtAudioError(RtAudioError::Type Type, const std::string& Text) {
  if (TRtAudioDriver* d = GStreamOwner.load(std::memory_order_acquire)) {
    d->ReportError(Type != RtAudioError::WARNING && Type != RtAudioError::DEBUG_WARNING, Text);
  }
}

int OnRtAudioBlock(void* Out, void* In, unsigned int Frames, double, RtAudioStreamStatus Status, void* User) {
  return static_cast<TRtAudioDriver*>(User)->OnBlock(Out, In, Frames, Status);
}

void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceLibraries() {
  static const bool once = [] {
    // Stops ALSA from printing its own messages; set once for the whole program.
    snd_lib_error_set_handler(&SilentAlsa);
    return true;
  }();
  (void)once;
}

std::string ApiLabel(RtAudio::Api Api) {
  switch (Api) {
    case RtAudio::LINUX_ALSA: return "ALSA";
    case RtAudio::LINUX_PULSE: return "PulseAudio";
    // The other APIs keep RtAudio's display name.
    default: return RtAudio::getApiDisplayName(Api);
  }
}

bool FindDevice(RtAudio& Audio, const std::string& Name, unsigned& Id, RtAudio::DeviceInfo& Info) {
  const unsigned n = Audio.getDeviceCount();
  for (unsigned i = 0; i < n; ++i) {
    RtAudio::DeviceInfo d = Audio.getDeviceInfo(i);
    // Devices that could not be probed are skipped; the first probed device with a matching name
    // wins.
    if (d.probed && d.name == Name) {
      Id = i;
      Info = d;
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<TRtAudioDevice> TRtAudioDriver::Enumerate() {
  SilenceLibraries();
  std::vector<RtAudio::Api> compiled;
  RtAudio::getCompiledApi(compiled);
  std::vector<TRtAudioDevice> list;
  // Only ALSA and PulseAudio are offered, and only when RtAudio was built with them.
  for (RtAudio::Api api : {RtAudio::LINUX_ALSA, RtAudio::LINUX_PULSE}) {
    if (std::find(compiled.begin(), compiled.end(), api) == compiled.end()) continue;
    try {
      RtAudio audio(api);
      audio.showWarnings(false);
      const unsigned n = audio.getDeviceCount();
      for (unsigned i = 0; i < n; ++i) {
        const RtAudio::DeviceInfo info = audio.getDeviceInfo(i);
        // A device without any channel is of no use for measuring and is left out.
        if (!info.probed || (info.inputChannels == 0 && info.outputChannels == 0)) continue;
        TRtAudioDevice d;
        d.Label = ApiLabel(api) + ": " + info.name;
        d.Api = static_cast<int>(api);
        d.DeviceName = info.name;
        d.Inputs = static_cast<int>(info.inputChannels);
        d.Outputs = static_cast<int>(info.outputChannels);
        for (unsigned r : info.sampleRates) d.Rates.push_back(static_cast<int>(r));
        // Rates are listed in ascending order whatever order the API gives them in.
        std::sort(d.Rates.begin(), d.Rates.end());
        list.push_back(std::move(d));
      }
    } catch (const std::exception&) {
      // An API that cannot even be asked (no server, no sound card) offers no devices.
    }
  }
  return list;
}

TRtAudioDriver::TRtAudioDriver(const TRtAudioDevice& Device) : FDevice(Device) {
  SilenceLibraries();
  try {
    FAudio = std::make_unique<RtAudio>(static_cast<RtAudio::Api>(Device.Api));
    FAudio->showWarnings(false);
  } catch (const std::exception& e) {
    // An API that cannot be created makes the driver unusable; the error says why.
    throw TASIOHostError("The audio interface \"" + Device.Label + "\" cannot be used: " + e.what());
  }
}

TRtAudioDriver::~TRtAudioDriver() { Close(); }

void TRtAudioDriver::ReportError(bool Fatal, const std::string& Text) {
  if (!Fatal) {
    FWarned.store(true, std::memory_order_relaxed);
    // fetch_add returns the count before this warning: with LostAfterWarnings = 3, warnings one
    // and two in a run return here and the third is kept as the stream's error.
    if (FWarningRun.fetch_add(1, std::memory_order_relaxed) + 1 < LostAfterWarnings) return;
  }
  std::lock_guard<std::mutex> lock(FErrorLock);
  // Only the first text is kept until Open or Start clears it.
  if (FError.empty()) FError = Text;
}

std::string TRtAudioDriver::StreamError() const {
  std::lock_guard<std::mutex> lock(FErrorLock);
  if (!FError.empty()) return "The audio interface \"" + FDevice.Label + "\" stopped: " + FError;
  // RtAudio may stop a stream without reporting anything; a stream that was started but no longer
  // runs counts as lost.
  if (FStarted.load(std::memory_order_acquire) && !IsRunning()) {
    return "The audio interface \"" + FDevice.Label + "\" stopped (device removed or server shut down).";
  }
  return {};
}

bool TRtAudioDriver::IsOpen() const { return FAudio && FAudio->isStreamOpen(); }

bool TRtAudioDriver::IsRunning() const { return FAudio && FAudio->isStreamRunning(); }

void TRtAudioDriver::Open(double Rate, int BufferSize) {
  // Closed first, so opening again replaces the previous stream.
  Close();
  if (!FAudio) throw TASIOHostError("The audio interface \"" + FDevice.Label + "\" cannot be used.");
  unsigned id = 0;
  RtAudio::DeviceInfo info;
  try {
    // The device is looked up by name at every open, so its current id and channel counts are
    // used.
    if (!FindDevice(*FAudio, FDevice.DeviceName, id, info)) {
      throw TASIOHostError("The audio interface \"" + FDevice.Label + "\" is not connected.");
    }
  } catch (const RtAudioError& e) {
    throw TASIOHostError("The audio interface \"" + FDevice.Label + "\" cannot be reached: " + e.getMessage());
  }
  FDevice.Inputs = static_cast<int>(info.inputChannels);
  FDevice.Outputs = static_cast<int>(info.outputChannels);

  RtAudio::StreamParameters in, out;
  in.deviceId = out.deviceId = id;
  in.nChannels = info.inputChannels;
  out.nChannels = info.outputChannels;
  RtAudio::StreamOptions options;
  options.flags = RTAUDIO_NONINTERLEAVED;
  options.streamName = "Vemra";
  // At least 16 frames are asked for; RtAudio writes back the block length it actually chose.
  unsigned frames = static_cast<unsigned>(std::max(BufferSize, 16));
  {
    std::lock_guard<std::mutex> lock(FErrorLock);
    // Cleared before this driver becomes the owner, so only errors of this open are kept.
    FError.clear();
  }
  GStreamOwner.store(this, std::memory_order_release);
  try {
    FAudio->openStream(out.nChannels ? &out : nullptr, in.nChannels ? &in : nullptr, RTAUDIO_FLOAT32,
                       static_cast<unsigned>(Rate), &frames, &OnRtAudioBlock, this, &options, &OnRtAudioError);
  } catch (const RtAudioError& e) {
    throw TASIOHostError("The audio interface \"" + FDevice.Label + "\" could not be opened at " +
                         std::to_string(static_cast<int>(Rate)) + " Hz: " + e.getMessage());
  }
  // A failure reported through the error callback instead of an exception is caught here.
  if (!FAudio->isStreamOpen()) {
    throw TASIOHostError("The audio interface \"" + FDevice.Label + "\" could not be opened: " + StreamError());
  }
  FBlock = static_cast<int>(frames);
  FInPtr.assign(info.inputChannels, nullptr);
  FOutPtr.assign(info.outputChannels, nullptr);
  FOutChannels.store(FOutPtr.size(), std::memory_order_relaxed);
  // A block of zeros: input for an output-only stream, and the upper bound RunBlock checks the
  // block length against.
  FSilence.assign(frames, 0.0f);
}

void TRtAudioDriver::Start(TProcess Process) {
  if (!IsOpen()) throw TASIOHostError("The audio interface \"" + FDevice.Label + "\" is not open.");
  Stop();
  FProcess = std::move(Process);
  {
    std::lock_guard<std::mutex> lock(FErrorLock);
    FError.clear();
  }
  // A new run of warnings starts with the stream.
  FWarned.store(false, std::memory_order_relaxed);
  FWarningRun.store(0, std::memory_order_relaxed);
  // Opened before startStream, so the first callback already reaches the handler.
  FGate.Open();
  try {
    FAudio->startStream();
  } catch (const RtAudioError& e) {
    FGate.Close();
    throw TASIOHostError("The audio interface \"" + FDevice.Label + "\" could not be started: " + e.getMessage());
  }
  if (!FAudio->isStreamRunning()) {
    FGate.Close();
    throw TASIOHostError("The audio interface \"" + FDevice.Label + "\" could not be started: " + StreamError());
  }
  FStarted.store(true, std::memory_order_release);
}

void TRtAudioDriver::Stop() noexcept {
  FStarted.store(false, std::memory_order_release);
  try {
    // Aborted rather than stopped: nothing queued needs to be played out.
    if (FAudio && FAudio->isStreamRunning()) FAudio->abortStream();
  } catch (...) {
    // A device that has gone away cannot be stopped any further.
  }
  // A callback that RtAudio let through before its stream stopped may still be running: wait for it.
  FGate.Close();
}

void TRtAudioDriver::Close() noexcept {
  Stop();
  try {
    if (FAudio && FAudio->isStreamOpen()) FAudio->closeStream();
  } catch (...) {
  }
  TRtAudioDriver* self = this;
  // Clears the owner only if it is still this driver, so closing an older driver does not detach a
  // newer one.
  GStreamOwner.compare_exchange_strong(self, nullptr);
  FBlock = 0;
}

int TRtAudioDriver::OnBlock(void* Out, void* In, unsigned Frames, unsigned Status) {
  // Any nonzero status (overflow or underflow) counts as one xrun per block.
  if (Status != 0) FXRuns.fetch_add(1, std::memory_order_relaxed);
  // A block after a block without a warning ends a run of warnings.
  if (!FWarned.exchange(false, std::memory_order_relaxed)) FWarningRun.store(0, std::memory_order_relaxed);
  auto* out = static_cast<float*>(Out);
  if (!FGate.Enter()) {
    // Stopped, or being stopped: the handler is not called any more.
    if (out) std::memset(out, 0, sizeof(float) * Frames * FOutChannels.load(std::memory_order_relaxed));
    return 0;
  }
  RunBlock(out, static_cast<const float*>(In), Frames);
  FGate.Leave();
  return 0;
}

void TRtAudioDriver::RunBlock(float* Out, const float* In, unsigned Frames) {
  // FSilence has as many samples as the block length opened, so a longer block would overrun the
  // input substitute.
  if (Frames > FSilence.size()) {
    // The server changed its block length under the running stream: play silence rather than overrun.
    if (Out) std::memset(Out, 0, sizeof(float) * Frames * FOutPtr.size());
    return;
  }
  // Channel k starts k * Frames samples in, e.g. with 256 frames channel 2 starts at sample 512;
  // without input each channel reads the zero block.
  for (std::size_t k = 0; k < FInPtr.size(); ++k) FInPtr[k] = In ? In + k * Frames : FSilence.data();
  for (std::size_t k = 0; k < FOutPtr.size(); ++k) FOutPtr[k] = Out + k * Frames;
  if (FProcess) {
    FProcess(FInPtr.data(), static_cast<int>(FInPtr.size()), FOutPtr.data(), static_cast<int>(FOutPtr.size()),
             static_cast<int>(Frames));
  } else if (Out) {
    std::memset(Out, 0, sizeof(float) * Frames * FOutPtr.size());
  }
}
