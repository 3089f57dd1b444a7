#pragma once

#include <cstddef>
#include <cstdint>

// Band-pass of the room analysis: the sixth-order Butterworth band-pass of the octave or third-octave band
// (TBandpassDesign, the same bands as the analyzer's, IEC 61260-1 class 1) as three second-order sections
// in transposed direct form II, double precision throughout.
//
// Besides plain filtering it gives the band energy of every tail of a response, for the decay and clarity
// analysis (ReversedBandEnergy): the energy that the band filter draws from the part of the response from
// sample t on, filtered whole, for every t. Filtering a tail "whole" means that nothing of the response
// before t enters (a filter run forward over the whole response carries its own ringing of the earlier
// samples past t, which lengthens short decays), and that all of the tail's band energy counts, also the
// part that a filter run backwards puts before t (which a time-reversed band signal alone loses: with the
// direct sound, the whole band energy of the direct sound). This is the band decay curve by definition:
// an exponentially decaying tone of any length gives an exponential curve, and the direct sound stays at
// time zero.
class TBandpassIEC {
public:
  // Designed filter with zero state. A centre at or above half the sample rate (or a rate or centre that
  // is not positive) has no band-pass: the filter then passes nothing (all coefficients 0) instead of
  // running unstable.
  TBandpassIEC(double ACenterFreq, double ASampleRate, std::int32_t Oktave);

  double Process(double x);
  void Reset();

  // Runs the filter from zero state over In[Count-1] down to In[0] (time-reversed) and writes, for every t:
  //   BandSquared[t] = square of the time-reversed band signal at t (its envelope serves the noise and
  //                    decay-range estimates);
  //   TailEnergy[t]  = band energy of In[t ... Count-1] filtered whole (see above).
  // The filter's state is left as the run ends (Reset before reusing it).
  void ReversedBandEnergy(const float* In, std::size_t Count, float* BandSquared, double* TailEnergy);

  double CenterFrequency() const { return FCenterFreq; }
  double SampleRate() const { return FSampleRate; }

private:
  struct TBiquad {
    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
  };

  TBiquad FBiquads[3];
  double FSampleRate;
  double FCenterFreq;
  // Tail energy: with s the six section states before a sample u enters, the band energy of a tail grows
  // by u (2 FEnergyK . s + FEnergyC u) when u is put in front of it (see the source).
  double FEnergyK[6] = {};
  double FEnergyC = 0;
};
