/*
 * Runs an audio stream through a JACK client of this program's own on an already running server,
 * never starting one. Enumerate opens a short-lived probe client and lists the other clients that
 * have audio ports. Open registers one port per device port plus the callbacks; Start opens the
 * gate, activates the client and wires the ports; Stop and Close undo this in reverse order. The C
 * functions below forward libjack's callbacks to the driver passed as their argument. Failures
 * seen on libjack's thread go through Fail into a fixed buffer and an atomic state, which
 * StreamError and IsRunning read from the owner's thread.
 */
#include "audio/TJackDriver.h"

#include <jack/jack.h>
#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace {

// Name of the streaming client; Enumerate also skips every client whose name begins with it.
constexpr const char* kClientName = "Vemra";

void SilentJack(const char*) {}

void SilenceJack() {
  // A function-local static is initialised once even under concurrent calls, so the handlers are
  // installed a single time however many drivers or probes are made.
  static const bool once = [] {
    jack_set_error_function(&SilentJack);
    jack_set_info_function(&SilentJack);
    return true;
  }();
  (void)once;
}

// Arg is the TJackDriver that Open registered; the return value goes back to libjack unchanged.
int OnJackProcess(jack_nframes_t Frames, void* Arg) { return static_cast<TJackDriver*>(Arg)->OnProcess(Frames); }
int OnJackXRun(void* Arg) {
  static_cast<TJackDriver*>(Arg)->OnXRun();
  return 0;
}
// The status is ignored; only the reason text is kept.
void OnJackShutdown(jack_status_t, const char* Reason, void* Arg) { static_cast<TJackDriver*>(Arg)->OnShutdown(Reason); }
int OnJackBufferSize(jack_nframes_t Frames, void* Arg) { return static_cast<TJackDriver*>(Arg)->OnBufferSize(Frames); }

// A JACK port-name pattern (a regular expression) that matches Text literally.
std::string Literal(const std::string& Text) {
  // Puts a backslash before each regular-expression metacharacter, e.g. "a.b(1)" becomes
  // "a\.b\(1\)", so a client name with dots or brackets matches only itself.
  std::string r;
  for (char c : Text) {
    if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr) r += '\\';
    r += c;
  }
  return r;
}

// The audio ports of Client with the given flag (JackPortIsOutput: its capture ports), in the server's order.
std::vector<std::string> DevicePorts(jack_client_t* Jack, const std::string& Client, unsigned long Flag) {
  std::vector<std::string> names;
  // Anchored at the start and closed by the colon, so client "sys" does not also match ports of
  // "system".
  const std::string pattern = "^" + Literal(Client) + ":";
  // jack_get_ports returns nullptr when nothing matches; the list is freed with jack_free.
  if (const char** ports = jack_get_ports(Jack, pattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, Flag)) {
    for (const char** p = ports; *p; ++p) names.emplace_back(*p);
    jack_free(ports);
  }
  return names;
}

// Appends Text to the zero-terminated Buffer as far as it goes (no allocation: used on libjack's thread).
void Append(std::array<char, 256>& Buffer, const char* Text) {
  // Continues after any text already in Buffer; n + 1 < size leaves room for the terminator, so at
  // most 255 characters are kept and longer text is cut off.
  std::size_t n = std::strlen(Buffer.data());
  for (; Text && *Text && n + 1 < Buffer.size(); ++Text) Buffer[n++] = *Text;
  Buffer[n] = '\0';
}

}  // namespace

std::vector<TRtAudioDevice> TJackDriver::Enumerate() {
  SilenceJack();
  std::vector<TRtAudioDevice> list;
  jack_status_t status{};
  // JackNoStartServer: without a running server the open fails and the list stays empty.
  jack_client_t* probe = jack_client_open("vemra-probe", JackNoStartServer, &status);
  if (probe == nullptr) return list;
  // A JACK server has a single rate and block length, so every device listed gets these same
  // values.
  const int block = static_cast<int>(jack_get_buffer_size(probe));
  const int rate = static_cast<int>(jack_get_sample_rate(probe));
  std::vector<std::string> clients;
  if (const char** ports = jack_get_ports(probe, nullptr, JACK_DEFAULT_AUDIO_TYPE, 0)) {
    for (const char** p = ports; *p; ++p) {
      const std::string name(*p);
      // Port names are "client:port"; the part before the first colon is the client, e.g.
      // "system:capture_1" gives "system".
      const std::string client = name.substr(0, name.find(':'));
      // This program's own streams are no devices to measure with.
      if (client.rfind(kClientName, 0) == 0) continue;
      // A client with several ports is listed once, in the order its first port appeared.
      if (std::find(clients.begin(), clients.end(), client) == clients.end()) clients.push_back(client);
    }
    jack_free(ports);
  }
  for (const std::string& client : clients) {
    TRtAudioDevice d;
    d.Label = "JACK: " + client;
    d.Api = static_cast<int>(RtAudio::UNIX_JACK);
    d.DeviceName = client;
    // A client's capture ports are JACK output ports (the driver reads from them) and its playback
    // ports are input ports, hence the swapped flags.
    d.Inputs = static_cast<int>(DevicePorts(probe, client, JackPortIsOutput).size());
    d.Outputs = static_cast<int>(DevicePorts(probe, client, JackPortIsInput).size());
    d.Rates = {rate};
    d.PreferredBlock = d.MinBlock = d.MaxBlock = block;
    // A client whose only ports are of no audio type has zero counts and is left out.
    if (d.Inputs > 0 || d.Outputs > 0) list.push_back(std::move(d));
  }
  jack_client_close(probe);
  return list;
}

TJackDriver::TJackDriver(const TRtAudioDevice& Device) : FDevice(Device) {
  if (Device.Api != static_cast<int>(RtAudio::UNIX_JACK)) {
    throw TASIOHostError("The audio interface \"" + Device.Label + "\" is not a JACK device.");
  }
  SilenceJack();
}

TJackDriver::~TJackDriver() { Close(); }

void TJackDriver::Fail(const char* Reason) noexcept {
  int expected = 0;
  // Only the first failure wins the exchange from 0 to 1; later ones return at once, so the stored
  // reason is that of the first failure.
  if (!FFailed.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) return;
  FReason[0] = '\0';
  Append(FReason, Reason);
  // State 2 is released only after the text is complete; StreamError reads FReason only in this
  // state.
  FFailed.store(2, std::memory_order_release);
}

void TJackDriver::OnShutdown(const char* Reason) {
  // libjack's thread, as a signal handler: no allocation, no lock, no call into libjack.
  std::array<char, 256> text{};
  Append(text, "the JACK server shut down");
  if (Reason != nullptr && *Reason != '\0') {
    Append(text, " (");
    Append(text, Reason);
    Append(text, ")");
  }
  // Set before Fail so that Stop, once it sees the failure, also sees that jack_deactivate must
  // not be called.
  FServerGone.store(true, std::memory_order_release);
  Fail(text.data());
}

int TJackDriver::OnBufferSize(unsigned Frames) {
  // The buffers and the process function were made for FBlock frames; any other length ends the
  // stream with a reason while OnProcess plays silence.
  if (static_cast<int>(Frames) != FBlock) Fail("the JACK server changed its block length");
  return 0;
}

int TJackDriver::OnProcess(unsigned Frames) {
  const std::size_t outs = FOutPorts.size();
  // Output buffers are fetched before the gate check so that they can be silenced even when the
  // handler is not called.
  for (std::size_t k = 0; k < outs; ++k) FOutPtr[k] = static_cast<float*>(jack_port_get_buffer(FOutPorts[k], Frames));
  if (static_cast<int>(Frames) != FBlock || !FGate.Enter()) {
    // Stopped, being stopped, or a block length the buffers were not made for: silence.
    for (std::size_t k = 0; k < outs; ++k) std::memset(FOutPtr[k], 0, sizeof(float) * Frames);
    return 0;
  }
  // Input buffers are needed only when the handler runs.
  for (std::size_t k = 0; k < FInPorts.size(); ++k)
    FInPtr[k] = static_cast<const float*>(jack_port_get_buffer(FInPorts[k], Frames));
  FProcess(FInPtr.data(), static_cast<int>(FInPtr.size()), FOutPtr.data(), static_cast<int>(outs),
           static_cast<int>(Frames));
  // Leave is reached only after a successful Enter; the handler must not throw past this point.
  FGate.Leave();
  return 0;
}

void TJackDriver::Open(double Rate, int /*BufferSize: the server's*/) {
  // Close first: a second Open drops the previous client and its ports rather than adding to them.
  Close();
  // No callback is registered at this point, so relaxed stores are enough to clear an earlier
  // failure.
  FFailed.store(0, std::memory_order_relaxed);
  FServerGone.store(false, std::memory_order_relaxed);
  jack_status_t status{};
  jack_client_t* client = jack_client_open(kClientName, JackNoStartServer, &status);
  if (client == nullptr) {
    throw TASIOHostError("The JACK server is not running; \"" + FDevice.Label + "\" cannot be opened.");
  }
  FClient = client;
  try {
    const int rate = static_cast<int>(jack_get_sample_rate(client));
    // Compared as whole hertz: asking for 44100 from a server at 48000 throws, since the rate
    // cannot be changed from here.
    if (rate != static_cast<int>(Rate)) {
      throw TASIOHostError("The JACK server runs at " + std::to_string(rate) + " Hz, not at " +
                           std::to_string(static_cast<int>(Rate)) + " Hz.");
    }
    FDeviceCapture = DevicePorts(client, FDevice.DeviceName, JackPortIsOutput);
    FDevicePlayback = DevicePorts(client, FDevice.DeviceName, JackPortIsInput);
    // The device may have left the server since Enumerate.
    if (FDeviceCapture.empty() && FDevicePlayback.empty()) {
      throw TASIOHostError("The audio interface \"" + FDevice.Label + "\" is not connected.");
    }
    // The channel counts reported to the owner follow the ports found now, not those found by
    // Enumerate.
    FDevice.Inputs = static_cast<int>(FDeviceCapture.size());
    FDevice.Outputs = static_cast<int>(FDevicePlayback.size());
    auto reg = [&](const char* Prefix, std::size_t k, unsigned long Flags) {
      // Port names are "inport 0", "inport 1", ..., one per device port of the same index.
      const std::string name = Prefix + std::to_string(k);
      jack_port_t* p = jack_port_register(client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, Flags, 0);
      if (p == nullptr) throw TASIOHostError("The audio interface \"" + FDevice.Label + "\" could not be opened.");
      return p;
    };
    for (std::size_t k = 0; k < FDeviceCapture.size(); ++k) FInPorts.push_back(reg("inport ", k, JackPortIsInput));
    for (std::size_t k = 0; k < FDevicePlayback.size(); ++k) FOutPorts.push_back(reg("outport ", k, JackPortIsOutput));
    // The server's block length is taken; the requested BufferSize is ignored.
    FBlock = static_cast<int>(jack_get_buffer_size(client));
    FInPtr.assign(FInPorts.size(), nullptr);
    FOutPtr.assign(FOutPorts.size(), nullptr);
    // All callbacks are set before the client is activated in Start.
    if (jack_set_process_callback(client, &OnJackProcess, this) != 0 ||
        jack_set_xrun_callback(client, &OnJackXRun, this) != 0 ||
        jack_set_buffer_size_callback(client, &OnJackBufferSize, this) != 0) {
      throw TASIOHostError("The audio interface \"" + FDevice.Label + "\" could not be opened.");
    }
    jack_on_info_shutdown(client, &OnJackShutdown, this);
  } catch (...) {
    // Any failure closes the client again so that IsOpen is false and nothing is left registered.
    Close();
    throw;
  }
}

void TJackDriver::Start(TProcess Process) {
  if (!IsOpen()) throw TASIOHostError("The audio interface \"" + FDevice.Label + "\" is not open.");
  Stop();
  // A failure recorded since Open (for example a server shutdown) makes the stream unstartable;
  // the owner must Open again.
  if (FFailed.load(std::memory_order_acquire) != 0) {
    throw TASIOHostError("The audio interface \"" + FDevice.Label + "\" could not be started: " + StreamError());
  }
  FProcess = std::move(Process);
  // The gate opens before activation, so the first process callback can already call the handler.
  FGate.Open();
  if (jack_activate(FClient) != 0) {
    FGate.Close();
    throw TASIOHostError("The audio interface \"" + FDevice.Label + "\" could not be started.");
  }
  // Set right after activation so that the Stop inside wire deactivates the client.
  FActive = true;
  // Each input port hears the device's capture port of the same number, each output port plays into
  // its playback port. A connection that is already there is fine.
  auto wire = [&](const char* From, const char* To) {
    // EEXIST counts as success, so starting again after Stop does not fail on wiring left from
    // before.
    const int rc = jack_connect(FClient, From, To);
    if (rc != 0 && rc != EEXIST) {
      Stop();
      throw TASIOHostError("The audio interface \"" + FDevice.Label + "\" could not be connected (" + From + " -> " +
                           To + ").");
    }
  };
  for (std::size_t k = 0; k < FInPorts.size(); ++k) wire(FDeviceCapture[k].c_str(), jack_port_name(FInPorts[k]));
  for (std::size_t k = 0; k < FOutPorts.size(); ++k) wire(jack_port_name(FOutPorts[k]), FDevicePlayback[k].c_str());
  // Set last: IsRunning turns true only after every port is wired.
  FStarted.store(true, std::memory_order_release);
}

void TJackDriver::Stop() noexcept {
  // Cleared first, so IsRunning turns false before the stream actually stops.
  FStarted.store(false, std::memory_order_release);
  // From here no handler starts, and one under way has finished.
  FGate.Close();
  // A server that is gone is asked nothing more.
  if (FActive && !FServerGone.load(std::memory_order_acquire)) jack_deactivate(FClient);
  // Clearing FActive makes a second Stop, or the one inside Close, a no-op for libjack.
  FActive = false;
}

void TJackDriver::Close() noexcept {
  Stop();
  // The client is closed even when the server is gone; this is the one call made to it then.
  if (FClient != nullptr) jack_client_close(FClient);
  FClient = nullptr;
  FInPorts.clear();
  FOutPorts.clear();
  // OpenBufferSize reads 0 while nothing is open.
  FBlock = 0;
}

bool TJackDriver::IsRunning() const {
  // A recorded failure of any state, including one still being written, makes the stream count as
  // not running.
  return FStarted.load(std::memory_order_acquire) && FFailed.load(std::memory_order_acquire) == 0;
}

std::string TJackDriver::StreamError() const {
  // States 0 and 1 give an empty text, so a reason still being written is never read half done.
  if (FFailed.load(std::memory_order_acquire) != 2) return {};
  return "The audio interface \"" + FDevice.Label + "\" stopped: " + std::string(FReason.data()) + ".";
}
