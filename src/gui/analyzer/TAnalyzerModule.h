#pragma once
// TAnalyzerModule: how a module window (room, generator, setup, logger) takes part in the analyzer's
// measurements without the analyzer knowing the window. A module attaches itself to the analyzer
// (TAnalyzerControl::Attach) and is called at the points below; every method has a default that does
// nothing, so a module overrides only what it needs.
#include "audio/TMeasurementSession.h"
#include "dsp/TBroadbandReadout.h"

#include <optional>

class TAnalyzerModule
{
public:
  virtual ~TAnalyzerModule() = default;

  // At every start, before the interface is opened, in the order the modules were attached. A module that
  // runs a procedure of its own (room sweep, generator sweep, interface calibration) sets the analyzer's
  // controls it needs through TAnalyzerControl, so that the window shows them, and describes the procedure
  // in Request: Kind, Sweep, LevelDb, Input, Recorder. The generator sets its output on the session here.
  // Request.Analyzer is filled from the analyzer's controls after every module was asked. Returning false
  // cancels the start (Start is released again).
  virtual bool PrepareStart(TMeasurementRequest& Request)
  {
    (void)Request;
    return true;
  }
  // After every frame the analyzer drew; Readout holds the measured channel's broadband levels in the
  // display unit when the engine gave them (for the level logger).
  virtual void FrameShown(const std::optional<TBroadbandLevels>& Readout) { (void)Readout; }
  // After every stop: by the user, by a module, by closing, or because the stream was lost.
  virtual void MeasurementStopped() {}
  // After the level unit changed.
  virtual void UnitChanged() {}
};
