#pragma once

#include <array>

// One second-order band-pass section: b0 (1 - z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct TBandpassSection {
  double b0 = 0, a1 = 0, a2 = 0;
};

// The band filter of a fractional-octave band (analyzer bank and room analysis alike): a sixth-order
// Butterworth band-pass as three second-order sections, designed for the band and the sample rate.
//
// Design. The band edges are the base-2 edges fc * 2^(-1/(2N)) and fc * 2^(+1/(2N)). Both are pre-warped
// (the bilinear transform maps them back exactly), the analogue centre is their geometric mean, and the
// third-order Butterworth low-pass prototype is turned into a band-pass of that centre and width, then
// mapped to z by the bilinear transform. The width is then narrowed slightly (by about 4.5 %) so that
// the band's effective bandwidth on a logarithmic frequency scale equals its nominal width ln(2)/N: a
// Butterworth band-pass of exactly the nominal -3 dB width passes 0.2 dB more pink noise than the band
// holds (its skirts), and bands that sum to more than the whole would read a band sum 0.2 dB high. The
// edges then lie 3.6 dB down instead of 3.0 dB, well inside the class 1 limits of IEC 61260-1. Finally
// the sections are scaled to 0 dB at the exact centre fc.
//
// Upper edges at or beyond half the sample rate are drawn in to just below it (the band then holds what
// lies between its lower edge and half the rate); a band whose lower edge lies at or beyond half the
// rate, or a centre or rate that is not a positive number, has no filter (Valid false, all zero).
struct TBandpassDesign {
  std::array<TBandpassSection, 3> Sections{};
  bool Valid = false;
  double LowerEdge = 0, UpperEdge = 0;  // the band's nominal edges in Hz (the upper one drawn in as above)

  static TBandpassDesign Octave(double CentreHz, double SampleRate, int BandsPerOctave);

  // Power gain |H|^2 of the three sections at f Hz.
  double PowerGain(double f, double SampleRate) const;
};

// Power gain of three sections with the coefficients as given.
double BandpassPowerGain(const std::array<TBandpassSection, 3>& Sections, double f, double SampleRate);
