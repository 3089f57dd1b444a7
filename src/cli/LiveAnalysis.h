#pragma once
// What the commands that measure an interface's live input share (rta --device, log): the names of the
// weighting and speed options, readouts that wait out a block in progress, the display's side of the
// band-level hand-over, and the signal played while measuring.
#include "audio/TMeasurementSession.h"
#include "dsp/RTAEngineIEC1.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

TFreqWeighting WeightingOf(const std::string& Name);  // "Z", "A", "C"
TRTATimeWeight SpeedOf(const std::string& Name);      // "impulse", "fast", "slow", "smooth100", "smooth20"

// A readout the engine refuses while a block is in progress is asked again a moment later.
float Readout(TRTAEngineIEC1& Engine, TRTAExport Kind);

// The display's side of the hand-over: takes every frame that arrived (the last one's band levels into
// Latest when given) and asks for the next one. Returns how many frames came.
int TakeFrames(TAudioDispatcher& D, std::vector<float>* Latest);

// --signal, --signal-level, --freq: what every output plays while the input is measured.
struct TSignalOptions {
  std::string Signal = "off";
  double Level = -20.0;
  double Freq = 1000.0;
  CLI::Option* SignalOpt = nullptr;
  CLI::Option* LevelOpt = nullptr;
  CLI::Option* FreqOpt = nullptr;
  bool Given() const { return SignalOpt->count() || LevelOpt->count() || FreqOpt->count(); }
};
void AddSignalOptions(CLI::App& Command, TSignalOptions& Options);
// Sets the session's output (after Prepare).
void PlaySignal(TMeasurementSession& Session, const TSignalOptions& Options);
