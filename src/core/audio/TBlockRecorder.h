#pragma once

#include <cstdint>
#include <span>

// Where the block handler puts the measured input while a room sweep plays and its tail decays. The room
// layer's sweep recorder is the one implementation; the audio layer knows only this.
//
// Threads: ProcessASIOBlock runs on the audio thread and must not block, lock or allocate. WriteIndex and
// Length may be read on any thread; the recorder is replaced only while the stream is stopped.
class TBlockRecorder {
public:
  virtual ~TBlockRecorder() = default;

  // Appends Block; what does not fit any more is dropped.
  virtual void ProcessASIOBlock(std::span<const float> Block) = 0;
  // Samples written so far, and the capacity.
  virtual std::int32_t WriteIndex() const = 0;
  virtual std::int32_t Length() const = 0;
};
