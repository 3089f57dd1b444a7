#pragma once

#include "calibration/BandCorrectionBuild.h"
#include "calibration/CalibrationStream.h"

#include <functional>
#include <string>
#include <vector>


// The SPL calibration of one input: a sound calibrator of 94 dB at 1 kHz sits on the input's microphone;
// the level the analyzer shows in its 1 kHz band, in dBFS, becomes the input's SPL offset, so that the unit
// "SPL dB" (level - offset + 94) shows the calibrator as 94 dB. The analyzer measures the input on
// channel 1 in sixth-octave bands with the impulse time weighting for five seconds.
inline constexpr double SplCalibrationSeconds = 5.0;
inline constexpr double SplCalibrationHz = 1000.0;
inline constexpr int SplCalibrationBandsPerOctave = 6;
inline constexpr int SplCalibrationResolution = 2;  // index of 6 bands per octave in the resolution box
inline constexpr int SplCalibrationSpeed = 0;       // index of the impulse time weighting

// The offset as it is offered and stored: 2 decimals, at most 4 significant digits ("-30.25", "-120.5").
std::string SplOffsetText(double Level, char DecimalSeparator = '.');

// What the headless SPL calibration needs.
struct TSplCalibrationOptions {
  int Input = 0;  // from 0
  double Seconds = SplCalibrationSeconds;
  // The correction settings of the analyzer (interface calibration and microphone curves); the measured
  // input and the bands are filled in here.
  TBandCorrectionInput Corrections;
};

struct TSplCalibrationResult {
  float BandHz = 0;     // centre of the band read
  double LevelDb = 0;   // its level in dBFS, after the band's correction
  double CorrectionDb = 0;
  double OffsetDb = 0;  // LevelDb as SplOffsetText writes it
  std::vector<TCalibrationMessage> Messages;  // what the correction loading had to say
};

// Measures Options.Input through the session as the analyzer does and reads the 1 kHz band after
// Options.Seconds. Progress is told the seconds measured so far, after every further second of audio. Throws
// TCalibrationError when the stream cannot start, is lost or delivers no audio (the session is stopped
// then), or the level is not a usable reading.
TSplCalibrationResult MeasureSplOffset(TMeasurementSession& Session, TSplCalibrationOptions Options,
                                       const std::function<void(double Seconds)>& Progress = {});
