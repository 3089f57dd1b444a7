/*
 * Implements the single-producer, single-consumer ring. Enqueue writes a slot and then publishes
 * it with a release store of FHead; Pop loads FHead with acquire before copying the slot, then
 * releases FTail so the producer may reuse it. Head and tail are free-running counters: their
 * difference is the fill level, and their low bits index the ring because Capacity is a power of
 * two. An eventfd counter wakes the consumer. The per-number unread flags are set by PostCoalesced
 * and cleared by Pop.
 */
#include "audio/TAudioMessageQueue.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

TAudioMessageQueue::TAudioMessageQueue() { FEventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

TAudioMessageQueue::~TAudioMessageQueue() {
  if (FEventFd >= 0) close(FEventFd);
}

bool TAudioMessageQueue::Enqueue(const TSlot& Slot) noexcept {
  const std::size_t head = FHead.load(std::memory_order_relaxed);
  const std::size_t tail = FTail.load(std::memory_order_acquire);
  // Unsigned subtraction stays correct after the counters wrap. Example: head 1030 and tail 6 give
  // 1024 queued, so the ring is full and the message is dropped.
  if (head - tail >= Capacity) {
    FDropped.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  FRing[head & (Capacity - 1)] = Slot;
  FHead.store(head + 1, std::memory_order_release);
  if (FEventFd >= 0) {
    // Non-blocking: the counter only saturates after 2^64 - 2 unacknowledged posts.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(FEventFd, &one, sizeof one);
  }
  return true;
}

bool TAudioMessageQueue::Post(std::uint32_t Msg, std::int32_t WParam, std::int32_t LParam) noexcept {
  return Enqueue(TSlot{TAudioMessage{Msg, WParam, LParam}, false});
}

bool TAudioMessageQueue::PostCoalesced(std::uint32_t Msg, std::int32_t WParam, std::int32_t LParam) noexcept {
  const std::uint32_t kind = Msg - FirstMessage;
  if (kind >= MessageKinds) return Post(Msg, WParam, LParam);
  // exchange returns the earlier flag, so a coalesced message of this number already waiting means
  // nothing is queued.
  if (FUnread[kind].exchange(true, std::memory_order_acq_rel)) return true;
  if (Enqueue(TSlot{TAudioMessage{Msg, WParam, LParam}, true})) return true;
  // The enqueue failed, so the flag is lowered again, or no later coalesced post of this number
  // would ever be queued.
  FUnread[kind].store(false, std::memory_order_release);
  return false;
}

std::optional<TAudioMessage> TAudioMessageQueue::Pop() noexcept {
  const std::size_t tail = FTail.load(std::memory_order_relaxed);
  const std::size_t head = FHead.load(std::memory_order_acquire);
  if (tail == head) return std::nullopt;
  const TSlot slot = FRing[tail & (Capacity - 1)];
  FTail.store(tail + 1, std::memory_order_release);
  // Only after the slot is consumed may the next PostCoalesced of that number queue again.
  if (slot.Coalesced) FUnread[slot.Message.Msg - FirstMessage].store(false, std::memory_order_release);
  return slot.Message;
}

void TAudioMessageQueue::AcknowledgeWakeup() noexcept {
  if (FEventFd < 0) return;
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t got = read(FEventFd, &count, sizeof count);
}

bool TAudioMessageQueue::WaitForMessages(int TimeoutMs) const noexcept {
  // Skips the poll when messages are already queued, whatever the descriptor's state.
  if (FHead.load(std::memory_order_acquire) != FTail.load(std::memory_order_relaxed)) return true;
  if (FEventFd < 0) return false;
  pollfd p{FEventFd, POLLIN, 0};
  return poll(&p, 1, TimeoutMs) > 0;
}

void TAudioMessageQueue::Clear() noexcept {
  AcknowledgeWakeup();
  FTail.store(FHead.load(std::memory_order_acquire), std::memory_order_release);
  for (auto& unread : FUnread) unread.store(false, std::memory_order_release);
}
