/*
 * Records how long each callback took in logarithmic buckets, together with the total, the longest
 * duration and the longest on-CPU time, all as relaxed atomics so Record never locks. Stats copies
 * the counts and derives the block count, mean, maxima and an upper bound for the 99th percentile.
 */
#include "audio/TCallbackTimeHistogram.h"

#include <algorithm>
#include <bit>
#include <cmath>

std::size_t TCallbackTimeHistogram::BucketOf(std::uint64_t Nanoseconds) noexcept {
  if (Nanoseconds < 8) return static_cast<std::size_t>(Nanoseconds);
  // Durations of 8 ns and above get eight buckets per power of two. Example: 1000 ns has bit width
  // 10, so octave 9; 1000 >> 6 is 15, whose low three bits are 7; the bucket is (9 - 2) * 8 + 7 =
  // 63.
  const int octave = std::bit_width(Nanoseconds) - 1;  // 3 ... 63
  const auto eighth = static_cast<std::size_t>((Nanoseconds >> (octave - 3)) & 7u);
  return static_cast<std::size_t>(octave - 2) * 8 + eighth;
}

double TCallbackTimeHistogram::BucketEnd(std::size_t Bucket) noexcept {
  if (Bucket < 8) return static_cast<double>(Bucket + 1);
  const int octave = static_cast<int>(Bucket / 8) + 2;
  // Inverts BucketOf. Bucket 63 gives octave 9 and 16 * 2^6 = 1024, so that bucket covers 960 up
  // to 1024 ns.
  return std::ldexp(static_cast<double>(8 + Bucket % 8 + 1), octave - 3);
}

namespace {

void RaiseTo(std::atomic<std::uint64_t>& Max, std::uint64_t Value) noexcept {
  std::uint64_t max = Max.load(std::memory_order_relaxed);
  // On failure compare_exchange_weak reloads max, so the loop ends once Value is stored or a
  // larger value is already there.
  while (Value > max && !Max.compare_exchange_weak(max, Value, std::memory_order_relaxed)) {
  }
}

}  // namespace

void TCallbackTimeHistogram::Record(std::uint64_t Nanoseconds, std::uint64_t OnCpuNanoseconds) noexcept {
  FCounts[BucketOf(Nanoseconds)].fetch_add(1, std::memory_order_relaxed);
  FTotalNs.fetch_add(Nanoseconds, std::memory_order_relaxed);
  RaiseTo(FMaxNs, Nanoseconds);
  RaiseTo(FMaxOnCpuNs, OnCpuNanoseconds);
}

TCallbackTimeStats TCallbackTimeHistogram::Stats() const noexcept {
  std::array<std::uint64_t, BucketCount> counts{};
  std::uint64_t blocks = 0;
  for (std::size_t b = 0; b < BucketCount; ++b) {
    counts[b] = FCounts[b].load(std::memory_order_relaxed);
    blocks += counts[b];
  }
  TCallbackTimeStats s;
  s.Blocks = blocks;
  if (blocks == 0) return s;
  s.MaxUs = static_cast<double>(FMaxNs.load(std::memory_order_relaxed)) * 1e-3;
  s.MaxOnCpuUs = static_cast<double>(FMaxOnCpuNs.load(std::memory_order_relaxed)) * 1e-3;
  s.MeanUs = static_cast<double>(FTotalNs.load(std::memory_order_relaxed)) * 1e-3 / static_cast<double>(blocks);
  // The bucket that holds the 99th percentile, at its upper edge (never beyond the longest duration).
  const std::uint64_t rank = blocks - blocks / 100;
  std::uint64_t seen = 0;
  for (std::size_t b = 0; b < BucketCount; ++b) {
    seen += counts[b];
    if (seen >= rank) {
      // A bucket's upper edge can lie above the longest measured duration, hence the min.
      s.P99Us = std::min(BucketEnd(b) * 1e-3, s.MaxUs);
      break;
    }
  }
  return s;
}

void TCallbackTimeHistogram::Reset() noexcept {
  for (auto& c : FCounts) c.store(0, std::memory_order_relaxed);
  FTotalNs.store(0, std::memory_order_relaxed);
  FMaxNs.store(0, std::memory_order_relaxed);
  FMaxOnCpuNs.store(0, std::memory_order_relaxed);
}
