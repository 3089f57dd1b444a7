#pragma once

#include <atomic>

// Lets an audio callback run only while the gate is open, and makes closing wait for a callback that is
// under way: once Close has returned, no callback runs and none starts until the next Open. Audio
// libraries do not all keep that promise themselves (some return from stopping their stream while the
// callback still runs on their thread), and the owner replaces buffers and recorders right after a stop.
//
// Enter and Leave are lock-free and never wait (two atomic operations per callback). Open and Close are
// for one owner thread; Close spins, yielding, for at most the rest of one callback.
class TCallbackGate {
public:
  // Owner thread.
  void Open() noexcept;
  // Owner thread: returns when no callback is inside (after its Leave) and none can enter.
  void Close() noexcept;

  // Callback thread: true when the callback may run; then Leave must follow. False: the gate is closed,
  // the callback does nothing (and does not call Leave).
  bool Enter() noexcept;
  void Leave() noexcept;

private:
  std::atomic<bool> FOpen{false};
  std::atomic<int> FInside{0};
};
