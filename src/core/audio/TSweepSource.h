#pragma once

#include <memory>
#include <span>
#include <vector>

// A sweep loaded for playback. It is shared, never copied: whoever made it keeps its own reference (the
// room measurement needs the same samples again for the inverse filter) and the player plays from it.
using TSweepBuffer = std::shared_ptr<const std::vector<float>>;

// What the block handler plays in its sweep states (room sweep, generator sweep): an exponential sine
// sweep that is generated and loaded on the user-interface thread and played block by block on the
// audio thread. The room layer's pipeline is the one implementation; the audio layer knows only this.
class TSweepSource {
public:
  virtual ~TSweepSource() = default;

  // User-interface thread. An exponential sweep from F1 to F2 Hz over Dur seconds (empty when it cannot
  // be made); the source remembers its parameters for what it derives from the sweep later.
  virtual TSweepBuffer GenerateLogSweep_RTA(float F1, float F2, float Dur) = 0;
  // Keeps Sweep for playback at its beginning, not playing.
  virtual void LoadSweep(TSweepBuffer Sweep) = 0;
  // Playback from the beginning / playback off; at any time.
  virtual void StartSweep() = 0;
  virtual void StopSweep() = 0;

  // Audio thread. Writes the next Frames samples of the sweep into Channel0 (silence after its end or
  // when not playing); false for the first block that is entirely silent, which ends the playback.
  virtual bool ProcessSweepBlock(std::span<float> Channel0, int Frames) = 0;
};
