#pragma once
// TAnalyzerControl: what the program's other windows may see of the analyzer window and do with it. A
// module window gets it through its constructor (together with the measurement session and the message
// router) and never reaches into the analyzer's widgets. Setting a control here acts as the user choosing
// it: the box shows the new value and its handler runs.
#include "analyzer/TStoredSeries.h"
#include "dsp/TLevelUnit.h"

#include <QString>
#include <QStringList>

#include <span>
#include <vector>

class TAnalyzerModule;

class TAnalyzerControl
{
public:
  virtual ~TAnalyzerControl() = default;

  // ---- the measurement ----
  virtual bool Measuring() const = 0;
  // An interface with inputs is chosen and Start can be pressed.
  virtual bool InterfaceReady() const = 0;
  // Presses (true) or releases Start and runs its handler. Releasing stops the measurement: the outputs
  // fall silent at once, the stream ends a moment later.
  virtual void PressStart(bool Down) = 0;
  // Modules take part in starts, frames and stops in the order they were attached.
  virtual void Attach(TAnalyzerModule& Module) = 0;
  virtual void Detach(TAnalyzerModule& Module) = 0;
  // Measurements not saved: set by every start; a module that saved or discarded them clears it.
  virtual void SetDataUnsaved(bool Unsaved) = 0;
  virtual bool DataUnsaved() const = 0;
  // The chart's "Reset": every bar back to the floor, every engine afresh.
  virtual void ResetMeasurement() = 0;
  // The progress bar counts the next Frames drawn frames down (a procedure's progress) instead of counting
  // frames up; 0 ends the countdown.
  virtual void SetFrameCountdown(int Frames) = 0;

  // ---- channels Ch1 ... Ch4 (0 ... 3) and interface inputs (0-based) ----
  virtual int ChannelCountIn() const = 0;
  virtual int ChannelInput(int Channel) const = 0;
  virtual void SetChannelInput(int Channel, int Input) = 0;
  virtual int MeasuredChannel() const = 0;
  virtual void SetMeasuredChannel(int Channel) = 0;

  // ---- analyzer settings, by the index of their box ----
  virtual int Resolution() const = 0;  // 0 ... 4: 1, 3, 6, 9, 12 bands per octave
  virtual void SetResolution(int Index) = 0;
  virtual int SpeedIndex() const = 0;
  virtual void SetSpeedIndex(int Index) = 0;  // time weighting: Impulse, Fast, Slow, 100 Hz, 20 Hz smoothing
  virtual int WeightingIndex() const = 0;
  virtual void SetWeightingIndex(int Index) = 0;  // Z, A, C
  virtual int BandsPerOctave() const = 0;
  virtual double SampleRate() const = 0;
  // Rounded centre frequency of every band of the current resolution (the x values of the bars).
  virtual const std::vector<float>& BandFrequencies() const = 0;
  // Correction in dB per band taken off the measured levels (interface calibration plus the microphone
  // curve of the measured channel's input).
  virtual std::span<const float> BandCorrection() const = 0;
  // The correction settings changed (microphone files, their mode, the interface calibration): the status
  // bar shows them now, the corrections are rebuilt at the next start.
  virtual void CorrectionsChanged() = 0;

  // ---- level units and the frame ----
  virtual TLevelUnit Unit() const = 0;
  // Silent: without asking to clear the bars.
  virtual void SetUnit(int Unit, bool Silent) = 0;
  // What the display adds to channel Channel's levels in dBFS: the unit's offset, in SPL dB 94 dB less the
  // SPL offset of the channel's input.
  virtual float LevelOffset(int Channel) const = 0;
  // The broadband readout over the chart, and the bar of a band as drawn.
  virtual QString Readout() const = 0;
  virtual double Bar(int Channel, int Band) const = 0;

  // ---- the chart's curves: the bar series of Ch1 ... Ch4, then the extra chart ----
  // What every series shows now.
  virtual std::vector<TStoredSeries> ChartCurves() const = 0;
  // The band labels of channel 1's bars.
  virtual QStringList BandLabels() const = 0;
  // A hidden channel is shown again (its hide button released).
  virtual void ShowChannel(int Channel) = 0;
  // Channel's bars and its stored data (what its offset starts from) := Curve.
  virtual void PasteCurve(int Channel, const TStoredSeries& Curve) = 0;
  // The stored data := Curves; the bars of Ch1 ... Ch4 := Curves 0 ... 3 (when the first has more than two
  // points) and channel 1's band labels := Labels. More bar curves than the chart has bar series: "To many
  // channels! " and nothing changes.
  virtual void PasteChart(const std::vector<TStoredSeries>& Curves, const QStringList& Labels) = 0;
  // The interface calibration's level check on the last frame's peak of input 1 (when a channel shows
  // it): -1 too low, 0 in range, 1 too high.
  virtual int InputOneLevelVerdict() const = 0;
};
