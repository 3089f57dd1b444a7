/*
 * Helpers for the live-analysis commands: they map option names to weighting and speed values,
 * poll a level readout from an engine, drain the dispatcher's message queue of band-level frames,
 * and add and apply the signal-output options. AddSignalOptions fills a TSignalOptions while the
 * command line is parsed, and PlaySignal later hands those values to a measurement session.
 * TakeFrames and Readout are called by a command after the block handler has run.
 */
#include "LiveAnalysis.h"

#include "CliCommand.h"

#include <chrono>
#include <thread>

// Any name other than "A" or "C" gives Z weighting.
TFreqWeighting WeightingOf(const std::string& Name) { return Name == "A" ? fwA : Name == "C" ? fwC : fwZ; }

// Unknown names fall back to fast; the option checks in CmdRta only let the five listed names
// through.
TRTATimeWeight SpeedOf(const std::string& Name) {
  if (Name == "impulse") return twImpulse;
  if (Name == "slow") return twSlow;
  if (Name == "smooth100") return twRSE_Slow100;
  if (Name == "smooth20") return twRSE_UltraSlow20Hz;
  return twFast;
}

float Readout(TRTAEngineIEC1& Engine, TRTAExport Kind) {
  float v = -999.0f;
  // Polls until GetWeightingValue succeeds, at most 1000 times with 200 µs sleeps, so at least
  // about 0.2 s of sleeping; after that the last content of v is returned.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (Engine.GetWeightingValue(Kind, 0.0f, v)) return v;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return v;
}

// Returns how many band-level frames were taken. Messages other than WM_BANDLEVELS_READY are
// dropped. A frame is taken only while BandDataRequested is false, and taking it sets the flag, so
// later ready messages in the same drain are skipped.
int TakeFrames(TAudioDispatcher& D, std::vector<float>* Latest) {
  int frames = 0;
  D.Messages.AcknowledgeWakeup();
  while (auto m = D.Messages.Pop()) {
    if (m->Msg != WM_BANDLEVELS_READY) continue;
    if (D.BandDataRequested.load(std::memory_order_acquire)) continue;
    // WParam selects which channel's levels are copied; with a null Latest only the count and the
    // flag change.
    if (Latest) *Latest = D.BandLevels[static_cast<std::size_t>(m->WParam)];
    ++frames;
    D.BandDataRequested.store(true, std::memory_order_release);
  }
  return frames;
}

void AddSignalOptions(CLI::App& Command, TSignalOptions& Options) {
  Options.SignalOpt = Command.add_option("--signal", Options.Signal, "Play off, pink or sine on every output while "
                                                                     "measuring (default off)")
                          ->check(CLI::IsMember({"off", "pink", "sine"}));
  Options.LevelOpt = Command.add_option("--signal-level", Options.Level, "Level of the played signal in dB (default -20)")
                         ->check(NumberIn(-200.0, 0.0));
  // The upper bound stays below 24000 Hz, half of the 48000 Hz rate CmdRta analyses at.
  Options.FreqOpt = Command.add_option("--freq", Options.Freq, "Frequency of the played sine in Hz (default 1000)")
                        ->check(NumberIn(1.0, 23999.0));
}

void PlaySignal(TMeasurementSession& Session, const TSignalOptions& Options) {
  // The sine frequency is set before the output is chosen; any Signal other than "pink" or "sine"
  // turns the output off.
  Session.SetSineFrequency(Options.Freq);
  Session.SetOutput(Options.Signal == "pink"   ? TOutputSignal::PinkNoise
                    : Options.Signal == "sine" ? TOutputSignal::Sine
                                               : TOutputSignal::Off,
                    Options.Level);
}
