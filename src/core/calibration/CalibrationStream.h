#pragma once

#include "audio/TMeasurementSession.h"

#include <cstdint>
#include <functional>
#include <stdexcept>

// The stream of a calibration run headless (the command line): started, then run for a span of audio time
// with the display's side of the band-level hand-over answered.

// What ends a calibration without a result; what() is one sentence for the user.
class TCalibrationError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Prepares and starts Request. Throws TCalibrationError (with the session stopped) when the interface
// refuses.
void StartCalibrationStream(TMeasurementSession& Session, const TMeasurementRequest& Request);

// Runs the started stream until Done says so for a message of the dispatcher or Seconds of audio have
// passed since the call. Progress hears the audio seconds after every further Step seconds, so a
// free-running interface tells as much as one at real time. The session is stopped in every case; throws
// TCalibrationError when the stream is lost or no audio comes for 3 s.
void RunCalibrationStream(TMeasurementSession& Session, double Seconds,
                          const std::function<bool(std::uint32_t Message)>& Done, double Step,
                          const std::function<void(double AudioSeconds)>& Progress);
