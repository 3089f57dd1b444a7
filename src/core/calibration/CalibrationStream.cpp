/*
 * Runs a calibration stream with no display. StartCalibrationStream prepares and starts the
 * session. RunCalibrationStream then polls the dispatcher's message queue until the caller's
 * predicate or the audio-time budget ends it. Audio time is counted from blocks delivered since
 * the call, so it follows the interface's clock, not the wall clock.
 */
#include "calibration/CalibrationStream.h"

#include <chrono>
#include <cmath>
#include <string>

void StartCalibrationStream(TMeasurementSession& Session, const TMeasurementRequest& Request) {
  try {
    Session.Prepare(Request);
    Session.Start();
  } catch (const TASIOHostError& e) {
    // Stopping before rethrowing leaves the session idle even when Prepare succeeded and only
    // Start failed.
    Session.Stop();
    throw TCalibrationError(e.what());
  }
}

void RunCalibrationStream(TMeasurementSession& Session, double Seconds,
                          const std::function<bool(std::uint32_t Message)>& Done, double Step,
                          const std::function<void(double AudioSeconds)>& Progress) {
  TAudioDispatcher& d = Session.Dispatcher();
  const std::uint64_t first = d.BlockCount();
  const auto audioSeconds = [&] {
    // For example, 10 blocks of 1024 samples at 48000 Hz give about 0.213 s.
    return static_cast<double>(d.BlockCount() - first) * Session.Host().BufferSize() / Session.Request().SampleRate;
  };
  using clock = std::chrono::steady_clock;
  auto lastBlockSeen = clock::now();
  std::uint64_t blocks = first;
  double nextTold = Step;
  std::string failure;
  bool done = false;
  while (!done && audioSeconds() < Seconds) {
    d.Messages.WaitForMessages(20);
    d.Messages.AcknowledgeWakeup();
    while (auto m = d.Messages.Pop()) {
      // Setting BandDataRequested for every band-level message answers the hand-over that the
      // display would otherwise make.
      if (m->Msg == WM_BANDLEVELS_READY) d.BandDataRequested.store(true, std::memory_order_release);
      if (Done && Done(m->Msg)) done = true;
    }
    const auto now = clock::now();
    if (const std::string lost = Session.StreamLost(); !lost.empty()) {
      failure = lost;
      break;
    }
    // The 3 s stall limit is wall-clock time and restarts whenever the block counter moves.
    if (d.BlockCount() != blocks) {
      blocks = d.BlockCount();
      lastBlockSeen = now;
    } else if (now - lastBlockSeen > std::chrono::seconds(3)) {
      failure = "the audio interface \"" + Session.Host().DriverName() + "\" delivers no audio";
      break;
    }
    if (Progress && Step > 0.0 && audioSeconds() >= nextTold) {
      // With Step 3.5 and 7.9 s of audio, nextTold becomes (2 + 1) * 3.5 = 10.5. A stream that
      // jumps several steps at once therefore reports once, not once per skipped step.
      nextTold = (std::floor(audioSeconds() / Step) + 1.0) * Step;
      Progress(std::min(audioSeconds(), Seconds));
    }
  }
  Session.Stop();
  if (!failure.empty()) throw TCalibrationError(failure);
}
