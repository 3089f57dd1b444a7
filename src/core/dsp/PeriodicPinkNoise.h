#pragma once

#include <cstdint>
#include <vector>

// Pink noise whose power spectrum is exactly c / f: one period of Period samples with a spectral line at
// every multiple of rate / Period Hz, line k of power c / k, each with a random phase. Played round and
// round, every band from f1 to f2 holds exactly c ln(f2 / f1), with no random scatter: the known answer for
// band filters however narrow (a 1/12-octave band at 20 Hz, 1.2 Hz wide, holds a dozen lines at 2^19
// samples per period and 48 kHz).
struct TPeriodicPinkNoise {
  std::vector<float> Samples;
  double Density = 0;  // c: the power in a band [f1, f2] is c ln(f2 / f1)

  // Amplitude of line 1 (line k has Amplitude / sqrt(k)); Period a power of two.
  static TPeriodicPinkNoise Make(int Period, double Amplitude, std::uint64_t Seed);
};
