#include "audio/TCallbackGate.h"

#include <thread>

// A callback announces itself (FInside) before it looks at the gate, and Close shuts the gate before it
// looks for callbacks; with both in sequentially consistent order at least one of them sees the other:
// either the callback finds the gate shut, or Close finds the callback inside and waits for its Leave,
// whose release store then orders everything the callback did before Close returns.

void TCallbackGate::Open() noexcept { FOpen.store(true, std::memory_order_seq_cst); }

void TCallbackGate::Close() noexcept {
  FOpen.store(false, std::memory_order_seq_cst);
  while (FInside.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
}

bool TCallbackGate::Enter() noexcept {
  FInside.fetch_add(1, std::memory_order_seq_cst);
  if (FOpen.load(std::memory_order_seq_cst)) return true;
  FInside.fetch_sub(1, std::memory_order_release);
  return false;
}

void TCallbackGate::Leave() noexcept { FInside.fetch_sub(1, std::memory_order_release); }
