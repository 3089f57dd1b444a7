#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// What the histogram says about the callback's durations.
struct TCallbackTimeStats {
  std::uint64_t Blocks = 0;  // callbacks measured
  double MaxUs = 0;          // the longest, exact
  double P99Us = 0;          // 99 % of the callbacks took at most this long (to within 1/8 octave, rounded up)
  double MeanUs = 0;
  // The longest time the callback's thread was on the processor within one callback (its own CPU clock).
  // Far below MaxUs, it says the longest callback waited for the processor rather than for its work.
  double MaxOnCpuUs = 0;
};

// Durations of the audio callback, measured inside it, as a histogram of lock-free counters: eight
// buckets per octave of nanoseconds (a bucket spans at most 1/8 of its lower edge), plus the exact
// longest duration, the sum and the longest time on the processor. Record is for the audio thread (two
// atomic additions and two loads per block, no allocation, no lock); Stats may be read from any thread
// at any time. Reset is for the owner; a callback that records at that very moment may be kept or
// dropped.
class TCallbackTimeHistogram {
public:
  void Record(std::uint64_t Nanoseconds, std::uint64_t OnCpuNanoseconds) noexcept;
  TCallbackTimeStats Stats() const noexcept;
  void Reset() noexcept;

  static constexpr std::size_t BucketCount = 8 + 61 * 8;  // 0 ... 7 ns one each, then 2^3 ... 2^64 ns
  // Bucket of a duration, and the first duration past a bucket.
  static std::size_t BucketOf(std::uint64_t Nanoseconds) noexcept;
  static double BucketEnd(std::size_t Bucket) noexcept;

private:
  std::array<std::atomic<std::uint64_t>, BucketCount> FCounts{};
  std::atomic<std::uint64_t> FTotalNs{0};
  std::atomic<std::uint64_t> FMaxNs{0};
  std::atomic<std::uint64_t> FMaxOnCpuNs{0};
};
