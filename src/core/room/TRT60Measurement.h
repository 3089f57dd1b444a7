#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/TMeasurementSession.h"
#include "room/TRT60Model.h"
#include "room/uRT60Complete.h"

class TSweepRecorder;
struct TAudioMessage;

// What became of one sweep measurement.
struct TRT60MeasurementResult {
  enum TKind {
    Added,     // analysed and added to the model
    Refused,   // level range too small, or the recording clipped: Message is the warning shown to the user
    Unusable,  // the recording gave no impulse response that can be analysed: Message says why
  };
  TKind Kind = Unusable;
  std::string Message;
  TAverageStatus Average = TAverageStatus::Ok;  // averaging after the measurement was added
  int LevelMax = 0, LevelMin = 0;               // level extremes seen while the sweep played
};

// One room measurement through the audio interface as the room window runs it: the sweep for the room
// type's duration and the measuring range's frequencies, one block of pre-roll, the sweep, a tail until
// the recorder of twice the sweep is full, the level meter on every block (message 0x467), and on message
// 0x465 the level-range check, the impulse-response chain and the analysis into the model.
//
// The measurement session plays and records (its room-sweep procedure); the model's pipeline must be the
// session's sweep source, so that the inverse filter belongs to the sweep that was played. Everything runs
// on the thread that owns the model (the user-interface thread); the audio callback only posts messages.
class TRT60Measurement {
public:
  // Throws std::invalid_argument when the session does not play its sweeps through the model's pipeline.
  TRT60Measurement(TMeasurementSession& Session, TRT60Model& Model);

  // Arms a measurement of the model's input (Messkanal) at a sweep level in dB without starting it: marks
  // the model's measurements unsaved, resets the level extremes, makes a recorder of twice the sweep's
  // length and returns the room-sweep request (the input routed to the first analyzer channel, measured
  // with Z weighting) for the session to prepare and start. The analyzer window passes it on at its start.
  // On the virtual interface the position to be measured (the model's measurement count + 1) chooses
  // the realisation of the simulated room it hears (TVirtualRoomConfig::Position), so that positions
  // differ as they would in a real room.
  TMeasurementRequest Arm(int SweepLevelDb);
  // Arms and starts a measurement (Arm, then the session prepares and starts it). Throws what the session
  // throws when the stream cannot start (then nothing runs).
  void Start(int SweepLevelDb);
  // Signal state off, stream stopped, sweep stopped (also when the user cancels).
  void Stop();
  // Armed and not yet finished or stopped.
  bool Running() const { return FRunning; }

  // Handles one message of the audio callback. 0x467 updates the level meter; 0x465 stops the stream and
  // finishes the measurement (Finished() then holds the result). Other messages are ignored.
  void HandleMessage(const TAudioMessage& Message);

  // 0x467: the lowest and highest block peak of the measured input since the previous 0x467 enter the
  // level extremes; returns the level of the highest.
  int HandleLevelMeter();
  // 0x465: stops the stream, checks the level range, refuses a clipped recording, runs the chain and adds
  // the measurement.
  TRT60MeasurementResult HandleRecordingDone();

  // A sweep recording with any sample at or above 0.999 of full scale is clipped: its deconvolution would
  // turn the distortion into spurious energy all over the response. The message that refuses it, nothing
  // for a clean recording.
  static std::optional<std::string> ClippingMessage(const std::vector<float>& Recording);

  bool Finished() const { return FFinished; }
  const TRT60MeasurementResult& Result() const { return FResult; }
  int LastLevel() const { return FLastLevel; }

  // Of the measurement in progress (or the last one): sweep duration, start and stop frequency, and the
  // recorder's progress in samples (for a progress display).
  int SweepSeconds() const { return FSweepSec; }
  std::uint16_t SweepStartHz() const { return FStartHz; }
  std::uint16_t SweepStopHz() const { return FStopHz; }
  std::int64_t RecordedSamples() const;
  std::int64_t ExpectedSamples() const;
  // The impulse response of the last measurement that passed the level check (empty otherwise).
  const std::vector<float>& ImpulseResponse() const { return FImpulseResponse; }

private:
  TMeasurementSession& FSession;
  TRT60Model& FModel;
  std::shared_ptr<TSweepRecorder> FRecorder;
  int FSweepSec = 7;
  std::uint16_t FStartHz = 18, FStopHz = 21000;
  int FInput = 0;
  bool FRunning = false;
  bool FFinished = false;
  int FLastLevel = 0;
  TRT60MeasurementResult FResult;
  std::vector<float> FImpulseResponse;
};
