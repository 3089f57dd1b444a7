/*
 * Drives one measurement from the owner's thread: it owns the audio host and the dispatcher whose
 * block handler the host calls, and switches the shared signal state that the handler follows.
 * Prepare turns a request into analyzer settings, buffers and an armed output signal; Start and
 * Stop run and end the stream, Stop also closing the interface. Settings that may change while
 * streaming are either handed to the dispatcher or engines as requests taken up at the next block,
 * or written directly when no stream runs. Changes to the signal always store state 0 first and
 * the new signal state last, so the audio thread never sees a half-set signal.
 */
#include "audio/TMeasurementSession.h"

#include "dsp/LevelFactor.h"

#include <algorithm>
#include <stdexcept>

TMeasurementSession::TMeasurementSession(std::atomic<std::int32_t>& SignalState, TSweepSource* Sweeps)
    : FSignal(SignalState),
      FSweeps(Sweeps),
      FHost(std::make_unique<TASIOHost>()),
      FDispatcher(std::make_unique<TAudioDispatcher>(SignalState)) {
  // The dispatcher shares the session's sweep source and is attached to the host's block callback;
  // from here the host calls into the dispatcher.
  FDispatcher->Sweeps = FSweeps;
  FDispatcher->AttachTo(*FHost);
}

TMeasurementSession::~TMeasurementSession() {
  // Members are destroyed in reverse order of declaration, so the dispatcher goes before the host;
  // the stream is stopped and the handler cleared before that.
  Stop();
  // The handler refers to the dispatcher; the host must not call it any more.
  FHost->OnBufferSwitch32 = nullptr;
}

void TMeasurementSession::CreateEngines(double Rate, int BandsPerOctave, TRTATimeWeight TimeWeight, int Count) {
  if (Active()) throw std::logic_error("level engines cannot be replaced while a stream runs");
  // Replacing engines while the audio thread uses them is refused above.
  FDispatcher->CreateEngines(static_cast<float>(Rate), BandsPerOctave, TimeWeight, Count);
}

// Slot 0 stands for all: CreateEngines makes at least one engine, starting at channel 0.
bool TMeasurementSession::HasEngines() const { return FDispatcher->RTAEngineIEC1[0] != nullptr; }

TRTAEngineIEC1* TMeasurementSession::Engine(int Channel) const {
  // Out-of-range channels give nullptr rather than an out-of-bounds access.
  if (Channel < 0 || Channel >= TAudioDispatcher::MaxActiveChannels) return nullptr;
  return FDispatcher->RTAEngineIEC1[static_cast<std::size_t>(Channel)].get();
}

int TMeasurementSession::BlockLength() const {
  // While streaming, the length the buffers were prepared for; otherwise the host's current one.
  // At least 1, so a closed host reporting 0 still gives a usable length.
  return std::max(Active() ? FDispatcher->PreparedBufferSize() : FHost->BufferSize(), 1);
}

void TMeasurementSession::Open(double Rate) {
  try {
    FHost->OpenDriver();
    FHost->SetSampleRate(Rate);
  } catch (...) {
    // Closes whatever part was opened, so a failed rate leaves no driver open.
    FHost->CloseDriver();
    throw;
  }
}

void TMeasurementSession::Prepare(const TMeasurementRequest& Request) {
  if (Active()) throw std::logic_error("a measurement is prepared only while no stream runs");
  if (!HasEngines()) throw std::logic_error("a measurement needs the level engines first");
  const bool sweep = Request.Kind != TMeasurementKind::Analyzer;
  if (sweep && FSweeps == nullptr) throw std::logic_error("a sweep needs a sweep source");
  if (Request.Kind == TMeasurementKind::RoomSweep && !Request.Recorder) {
    throw std::logic_error("a room sweep needs a recorder");
  }
  // Reopens only when the driver is closed or runs at another rate; the same rate keeps the open
  // driver.
  if (!FHost->DriverOpen() || FHost->SampleRate() != Request.SampleRate) Open(Request.SampleRate);

  // A copy is adjusted, so the caller's request stays as it was; the adjusted one is what
  // Request() returns afterwards.
  TMeasurementRequest r = Request;
  TAnalyzerSettings& a = r.Analyzer;
  if (r.Kind == TMeasurementKind::RoomSweep || r.Kind == TMeasurementKind::InterfaceCalibration) {
    // The procedure measures one input on channel 1, unweighted, from its first block.
    a.ChannelInputMap[0] = r.Kind == TMeasurementKind::RoomSweep ? r.Input : 0;
    a.MeasuredChannel = 0;
    a.Weighting = fwZ;
    // Only calibration forces the slow time weighting; a room sweep keeps the one the settings ask
    // for.
    if (r.Kind == TMeasurementKind::InterfaceCalibration) a.TimeWeight = twSlow;
  }
  a.HoldBandPeaks = a.HoldBandPeaks || r.Kind == TMeasurementKind::InterfaceCalibration;
  // Sweeps (also one the generator started) are measured from their first block.
  if (sweep || FSignal.load(std::memory_order_acquire) >= 4) a.SkipBlocks = 0;

  TAudioDispatcher& d = *FDispatcher;
  // Inputs beyond the dispatcher's capacity are not routed.
  const int inputs = std::min(FHost->InputChannelCount(), TAudioDispatcher::MaxInputs);
  d.PrepareBuffers(std::max(FHost->BufferSize(), 1), inputs, static_cast<float>(r.SampleRate), a.FloorLevel);
  d.ArmAnalyzer(a);

  // Cleared for every kind; only a room sweep sets a new recorder below, so a previous recorder
  // never receives a later measurement.
  d.SweepRecorder.reset();
  switch (r.Kind) {
    case TMeasurementKind::Analyzer:
      break;
    case TMeasurementKind::GeneratorSweep:
    case TMeasurementKind::InterfaceCalibration:
      SetOutput(TOutputSignal::Sweep, r.LevelDb, r.Sweep);
      break;
    case TMeasurementKind::RoomSweep: {
      // Output silenced first, then the sweep, recorder and level set up, and state 4 stored last
      // with release, so the audio thread sees all of them once it sees state 4.
      FSignal.store(0, std::memory_order_release);
      float lowest = 0.0f, highest = 0.0f;
      // Extremes left by an earlier, stopped room sweep are taken and thrown away, so this sweep's
      // extremes start empty.
      d.TakeRoomLevelPeaks(lowest, highest);  // left from a room sweep that was stopped
      PlaySweep(r.Sweep);
      d.SweepRecorder = r.Recorder;
      d.dbAmpPink.store(LevelToFactor(r.LevelDb), std::memory_order_relaxed);
      FSignal.store(4, std::memory_order_release);
      break;
    }
  }
  FRequest = std::move(r);
}

void TMeasurementSession::Start() {
  try {
    // On failure the armed signal is cleared and the driver closed, so a failed Start leaves
    // nothing running or open.
    FHost->SetActive(true);
  } catch (...) {
    FSignal.store(0, std::memory_order_release);
    if (FSweeps) FSweeps->StopSweep();
    FHost->CloseDriver();
    throw;
  }
}

void TMeasurementSession::Silence() { FSignal.store(0, std::memory_order_release); }

void TMeasurementSession::Stop() noexcept {
  // Silence comes first so the outputs fall quiet before the stream ends.
  Silence();
  try {
    FHost->SetActive(false);
  } catch (...) {
    // Stopping goes as far as it can.
  }
  if (FSweeps) FSweeps->StopSweep();
  // The driver is always closed here, so the next Prepare reopens it.
  FHost->CloseDriver();
}

std::string TMeasurementSession::StreamLost() const { return FHost->StreamError(); }

void TMeasurementSession::SetChannelInput(int Channel, int Input) {
  if (Channel < 0 || Channel >= TAudioDispatcher::MaxActiveChannels) return;
  FDispatcher->ChannelInputMap[static_cast<std::size_t>(Channel)].store(
      static_cast<std::uint8_t>(std::clamp(Input, 0, TAudioDispatcher::MaxInputs - 1)), std::memory_order_release);
}

int TMeasurementSession::ChannelInput(int Channel) const {
  if (Channel < 0 || Channel >= TAudioDispatcher::MaxActiveChannels) return 0;
  return FDispatcher->ChannelInputMap[static_cast<std::size_t>(Channel)].load(std::memory_order_acquire);
}

void TMeasurementSession::SetMeasuredChannel(int Channel) { FDispatcher->RequestMeasuredChannel(Channel); }

int TMeasurementSession::MeasuredChannel() const {
  return FDispatcher->byASIOMesskanalStart.load(std::memory_order_acquire);
}

void TMeasurementSession::SetWeighting(TFreqWeighting Weighting) {
  // While streaming the change is handed over to be applied at a block boundary; otherwise each
  // engine is set directly.
  if (Active()) {
    FDispatcher->RequestWeighting(Weighting);
    return;
  }
  for (auto& e : FDispatcher->RTAEngineIEC1)
    if (e) e->SetWeigthing(Weighting, BlockLength());
}

void TMeasurementSession::SetTimeWeight(TRTATimeWeight TimeWeight) { FDispatcher->SetTimeWeight(TimeWeight); }

void TMeasurementSession::RestartEngines(TFreqWeighting Weighting, int Only) {
  for (int k = 0; k < TAudioDispatcher::MaxActiveChannels; ++k) {
    TRTAEngineIEC1* e = Engine(k);
    // Only < 0 selects every engine; channels without an engine are skipped.
    if (e == nullptr || (Only >= 0 && k != Only)) continue;
    if (Active()) {
      e->RequestReset();
      e->RequestWeigthing(Weighting, BlockLength());
    } else {
      // Pending requests are applied before the reset and the direct settings, so the settings
      // made here are the ones that remain.
      e->ApplyPendingRequests();
      e->Reset();
      e->SetWeigthing(Weighting, BlockLength());
    }
  }
}

void TMeasurementSession::ResetLeqRMSPeak() {
  for (int k = 0; k < TAudioDispatcher::MaxActiveChannels; ++k) {
    TRTAEngineIEC1* e = Engine(k);
    if (e == nullptr) continue;
    if (Active()) {
      // While streaming the engine takes up the reset at its next block.
      e->RequestResetLeqRMSPeak();
    } else {
      e->ApplyPendingRequests();
      e->ResetLeqRMSPeak();
    }
  }
}

void TMeasurementSession::PlaySweep(const TSweepSpec& Spec) {
  // The generated sweep is kept in FSweep so that Sweep() returns what was played; callers have
  // checked FSweeps for nullptr.
  FSweep = FSweeps->GenerateLogSweep_RTA(Spec.StartHz, Spec.StopHz, Spec.Seconds);
  FSweeps->LoadSweep(FSweep);
  FSweeps->StartSweep();
}

void TMeasurementSession::SetOutput(TOutputSignal Signal, double LevelDb, const TSweepSpec& Spec) {
  if (Signal == TOutputSignal::Sweep && FSweeps == nullptr) throw std::logic_error("a sweep needs a sweep source");
  // Silence first, then the new level, then the new signal: no block plays the new signal at the old
  // level (a loud burst when going from a loud noise to a quiet tone).
  FSignal.store(0, std::memory_order_release);
  TAudioDispatcher& d = *FDispatcher;
  // Relaxed is enough: the release store of the signal state below publishes the level with it.
  d.dbAmpPink.store(Signal == TOutputSignal::Off ? 0.0f : LevelToFactor(LevelDb), std::memory_order_relaxed);
  switch (Signal) {
    case TOutputSignal::Off:
      if (FSweeps) FSweeps->StopSweep();
      // Off leaves the state at 0 and stops any sweep; no signal state is set.
      return;
    case TOutputSignal::PinkNoise:
      FSignal.store(1, std::memory_order_release);
      break;
    case TOutputSignal::Sine:
      FSignal.store(2, std::memory_order_release);
      break;
    case TOutputSignal::Sweep:
      PlaySweep(Spec);
      // State 5 is set only after the sweep has been loaded and started.
      FSignal.store(5, std::memory_order_release);
      break;
  }
}

void TMeasurementSession::SetSineFrequency(double Hz) { FDispatcher->FSine.SetFrequency(Hz); }
