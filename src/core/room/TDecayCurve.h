#pragma once

#include "room/TRTResult.h"

#include <vector>

// One least-squares line of a decay analysis over its stretch of the decay curve: Level(t) = Intercept +
// Slope * t (dB, t in s from the start of the response).
struct TDecayFit {
  bool Found = false;  // a stretch from its start level to its end level was found
  float Start = 0;     // s
  float End = 0;       // s
  float Slope = 0;     // dB/s
  float Intercept = 0; // dB
};

// The energy decay curve the decay times of one signal (the broadband response or one band) are fitted
// on, with the fitted lines: what a person checks a decay time against.
struct TDecayCurve {
  float SampleRate = 0;
  std::vector<float> Level;  // dB relative to its start, one value per sample, to where the decay ends
  TRTResult Result;          // the decay times as the analysis gives them
  TDecayFit EDT, T20, T30;
};
