#pragma once

#include <span>
#include <vector>

// Acceptance limits of class 1 instruments, as published in the IEC standards, for checking the
// analyzer's filters against them (self-test and tests).

// IEC 61260-1:2014, class 1: limits on the relative attenuation of a band filter (attenuation minus the
// attenuation at the exact mid-band frequency), in dB, at the normalized frequency Omega = f / fm of a
// band with N bands per octave (base 2). Max is +infinity outside the pass band.
struct TAttenuationLimits {
  double Min = 0, Max = 0;
};
TAttenuationLimits BandFilterClass1Limits(double Omega, int BandsPerOctave);
// The breakpoints of the table for N bands per octave, both sides of the centre, in ascending order
// (the band edges twice: once just inside, once just outside the pass band).
std::vector<double> BandFilterBreakpoints(int BandsPerOctave);

// IEC 61672-1:2013, class 1: acceptance limits on the deviation of a frequency weighting from its design
// goal, at the nominal frequencies 10 Hz ... 20 kHz (exact frequency 1000 * 10^(k/10) Hz). A lower limit
// of -infinity means only the upper limit applies.
struct TWeightingTolerance {
  double Nominal = 0;
  double Upper = 0, Lower = 0;
  double Exact() const;
};
std::span<const TWeightingTolerance> WeightingClass1Tolerances();
