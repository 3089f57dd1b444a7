/*
 * Runs one room sweep measurement against a measurement session and a room model. Arm resets the
 * measurement state, sizes a recorder to twice the sweep and builds the request; Start stops any
 * running stream, arms, and has the session prepare and start it. Messages from the audio callback
 * then arrive through HandleMessage while FRunning is set. Level-meter messages fold block peaks
 * into the model's level extremes. The recording-done message stops the stream and turns the
 * shared recorder's buffer into an impulse response and a result, which Finished and Result
 * expose.
 */
#include "room/TRT60Measurement.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "audio/TMeasurementSession.h"
#include "room/TSweepRecorder.h"

TRT60Measurement::TRT60Measurement(TMeasurementSession& Session, TRT60Model& Model)
    : FSession(Session), FModel(Model) {
  // The session's sweep source is compared by address with the model's pipeline, so the inverse
  // filter used later on the recording is the one of the sweep the session plays.
  if (Session.SweepSource() != &Model.Pipeline())
    throw std::invalid_argument("the room measurement needs the session to play through the model's pipeline");
}

TMeasurementRequest TRT60Measurement::Arm(int SweepLevelDb) {
  // FRunning is cleared first so HandleMessage drops anything that arrives while arming; it is set
  // again only once the request is complete.
  FRunning = false;
  FModel.MeasurementsUnsaved = true;
  FFinished = false;
  FResult = {};
  FImpulseResponse.clear();

  // Sweep of the room type's duration over the measuring range's frequencies, recorded into twice its
  // length.
  FSweepSec = FModel.SweepDauerSec();
  // For a range outside 0..3 the setter leaves FStartHz and FStopHz untouched, so they keep the
  // previous measurement's values or the defaults 18 and 21000.
  TRT60Model::SetSweepFrequenzStartStop(FModel.Range(), FStartHz, FStopHz);
  // For example, a 7 s sweep at 48000 Hz gives 336000 sweep samples and a recorder of 672000
  // samples, whose second half holds the room's tail.
  const double sweepSamples = std::nearbyint(static_cast<double>(FSweepSec) * FModel.Pipeline().SampleRate());
  FRecorder = std::make_shared<TSweepRecorder>(static_cast<std::int32_t>(2.0 * sweepSamples));
  FModel.RT60LevelReset();
  // The clamp makes an out-of-range Messkanal still address an existing input slot.
  FInput = std::clamp(FModel.Messkanal, 0, TAudioDispatcher::MaxInputs - 1);

  TASIOHost& host = FSession.Host();
  const auto position = static_cast<std::uint32_t>(FModel.MeasurementCount());
  // The virtual room changes only when a virtual interface exists, the host is idle and the stored
  // position differs, so arming again at the same count leaves the room alone.
  if (host.VirtualInterface() != nullptr && !host.Active() && host.VirtualRoom().Position != position) {
    TVirtualRoomConfig room = host.VirtualRoom();
    room.Position = position;
    const int block = host.BufferSize();  // choosing the interface again would go back to its preferred one
    host.SetVirtualRoom(room);
    host.SetBufferSize(block);
  }

  TMeasurementRequest r;
  r.Kind = TMeasurementKind::RoomSweep;
  r.SampleRate = FModel.Pipeline().SampleRate();
  r.Sweep = {static_cast<float>(FStartHz), static_cast<float>(FStopHz), static_cast<float>(FSweepSec)};
  r.LevelDb = SweepLevelDb;
  r.Input = FInput;
  r.Recorder = FRecorder;
  FRunning = true;
  return r;
}

void TRT60Measurement::Start(int SweepLevelDb) {
  // The recorder and the sweep are replaced only while the stream is stopped.
  Stop();
  const TMeasurementRequest r = Arm(SweepLevelDb);
  try {
    FSession.Prepare(r);
    FSession.Start();
  } catch (...) {
    FRunning = false;
    throw;
  }
}

void TRT60Measurement::Stop() {
  FSession.Stop();
  FRunning = false;
}

void TRT60Measurement::HandleMessage(const TAudioMessage& Message) {
  // Messages before Arm or after Stop are dropped, including a late recording-done message.
  if (!FRunning) return;
  if (Message.Msg == WM_ROOM_LEVEL_METER) {
    HandleLevelMeter();
  } else if (Message.Msg == WM_ROOM_RECORDING_DONE) {
    // The result is stored before FFinished is set, so any reader that sees Finished() also sees
    // the matching Result().
    FResult = HandleRecordingDone();
    FFinished = true;
  }
}

int TRT60Measurement::HandleLevelMeter() {
  // Every block recorded since the last message counts, also those whose messages were coalesced.
  float lowest = 0.0f, highest = 0.0f;
  // When no peaks are pending, the level of the previous update is returned again.
  if (FSession.Dispatcher().TakeRoomLevelPeaks(lowest, highest)) {
    // Both peaks go through the meter so each extreme can move; only the level of the highest is
    // kept for display.
    FModel.RT60LevelMeter(lowest);
    FLastLevel = FModel.RT60LevelMeter(highest);
  }
  return FLastLevel;
}

TRT60MeasurementResult TRT60Measurement::HandleRecordingDone() {
  // The stream is stopped before the recorder's buffer is checked and deconvolved.
  Stop();
  TRT60MeasurementResult r;
  r.LevelMax = FModel.RT60LevelMax();
  r.LevelMin = FModel.RT60LevelMin();
  // The level-range check runs first, so a recording that is both too quiet and clipped reports
  // the level warning.
  if (const auto warning = FModel.RT60LevelCheck()) {
    r.Kind = TRT60MeasurementResult::Refused;
    r.Message = *warning;
    return r;
  }
  if (auto clipped = ClippingMessage(FRecorder->GetBuffer())) {
    r.Kind = TRT60MeasurementResult::Refused;
    r.Message = std::move(*clipped);
    return r;
  }
  const TSweepBuffer& sweep = FSession.Sweep();
  TRTPipeline& rt = FModel.Pipeline();
  // Without a session sweep no response is made; FImpulseResponse is then still empty from Arm,
  // and the result becomes Unusable.
  if (sweep) {
    FImpulseResponse =
        rt.ImpulseResponseFromRecording(FRecorder->GetBuffer(), *sweep, static_cast<float>(FSweepSec));
  }
  if (FImpulseResponse.empty()) {
    r.Kind = TRT60MeasurementResult::Unusable;
    r.Message = "The recording gave no usable impulse response.";
    return r;
  }
  // RT60Messen checks the response again (length, finite values, silence, analysis) before adding
  // it; its message says why a response was refused.
  const TRT60MessenResult added = FModel.RT60Messen(FImpulseResponse, rt.SampleRate());
  if (!added.Added) {
    r.Kind = TRT60MeasurementResult::Unusable;
    r.Message = added.Message;
    return r;
  }
  r.Kind = TRT60MeasurementResult::Added;
  r.Average = added.Average;
  return r;
}

// Both progress counters are 0 before the first Arm.
std::int64_t TRT60Measurement::RecordedSamples() const { return FRecorder ? FRecorder->WriteIndex() : 0; }

std::int64_t TRT60Measurement::ExpectedSamples() const {
  // The recording goes on until the recorder is full.
  return FRecorder ? FRecorder->Length() : 0;
}

std::optional<std::string> TRT60Measurement::ClippingMessage(const std::vector<float>& Recording) {
  constexpr float kFullScale = 0.999f;
  const auto clipped =
      std::count_if(Recording.begin(), Recording.end(), [](float x) { return std::fabs(x) >= kFullScale; });
  if (clipped == 0) return std::nullopt;
  // Two clipped samples give "2 samples reach"; one gives the singular form.
  return "The sweep recording is clipped: " + std::to_string(clipped) +
         (clipped == 1 ? " sample reaches" : " samples reach") +
         " full scale. Lower the sweep level or the input gain and measure again.";
}
