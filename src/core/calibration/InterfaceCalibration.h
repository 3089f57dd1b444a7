#pragma once

#include "audio/TMeasurementSession.h"
#include "calibration/CalibrationStream.h"
#include "calibration/TDatentyp.h"

#include <functional>
#include <span>
#include <string>

// The interface calibration: output 1 of the audio interface is cabled to input 1. A level check plays a
// 1 kHz sine at the calibration level and judges input 1's peak; then a logarithmic sweep from 15 Hz to
// 22 kHz lasting 35 s plays at the same level while input 1 is measured on channel 1 in sixth-octave bands
// (Z weighting, slow time weighting) and the highest level of every band is held. The held levels
// relative to the band at or below 1 kHz are the interface's own response: the calibration file that the
// band corrections take off the analyzer's levels afterwards.
inline constexpr TSweepSpec InterfaceCalibrationSweep{15.0f, 22000.0f, 35.0f};
inline constexpr int InterfaceCalibrationFrames = 750;  // the progress bar's countdown, in frames shown
inline constexpr int InterfaceCalibrationBandsPerOctave = 6;
inline constexpr int InterfaceCalibrationResolution = 2;  // index of 6 bands per octave in the resolution box
inline constexpr int InterfaceCalibrationSpeed = 2;       // index of the slow time weighting
inline constexpr double InterfaceCalibrationReferenceHz = 1000.0;
// The output level of the level check and the sweep, dB: its range and default.
inline constexpr int InterfaceCalibrationLevelMinDb = -30;
inline constexpr int InterfaceCalibrationLevelMaxDb = 0;
inline constexpr int InterfaceCalibrationLevelDefaultDb = -20;

// The verdict on input 1's level: -1 too low, 0 in range, 1 too high.
enum class TCalibrationLevel { TooLow = -1, Ok = 0, TooHigh = 1 };

// A peak magnitude (full scale 1) at or below 0.04 is too low, above 0.85 too high.
TCalibrationLevel JudgeCalibrationLevel(float Peak);

// "Level too low at input 1: peak -31.2 dBFS, needs more than -28.0 dBFS." and the like; empty for Ok.
std::string CalibrationLevelText(TCalibrationLevel Level, float Peak);

// The calibration curve from the held band levels: x = Centres, y = Held less the level of the band at or
// below 1 kHz. False, with the reason in Why, when the two differ in length, there are fewer than two
// bands, no band lies above 1 kHz or a level is not a finite number.
bool MakeInterfaceCalibrationCurve(std::span<const float> Centres, std::span<const float> Held, TDatentyp& Curve,
                                   std::string& Why);

struct TInterfaceCalibrationOptions {
  double LevelDb = InterfaceCalibrationLevelDefaultDb;
  double SampleRate = 48000.0;
  double LevelCheckSeconds = 1.0;
  std::string FileName;  // where the calibration file goes; empty: nowhere
};

struct TInterfaceCalibrationResult {
  float LevelCheckPeak = 0;  // input 1's highest peak during the level check
  float RunPeak = 0;         // and during the sweep
  TDatentyp Curve;           // what was written
};

// The whole calibration through the session, headless: the level check, the sweep, the curve, the file
// (written atomically: the old file stays until the new one is complete). Progress gets one line now and
// then. Throws TCalibrationError, having written nothing, when the file cannot be written, the
// level is too low or too high, the stream cannot start, is lost or delivers no audio, or the sweep does
// not end.
TInterfaceCalibrationResult RunInterfaceCalibration(TMeasurementSession& Session,
                                                    const TInterfaceCalibrationOptions& Options,
                                                    const std::function<void(const std::string&)>& Progress = {});
