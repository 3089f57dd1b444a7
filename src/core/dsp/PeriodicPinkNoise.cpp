#include "dsp/PeriodicPinkNoise.h"

#include "dsp/TFftwPlanLock.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

TPeriodicPinkNoise TPeriodicPinkNoise::Make(int Period, double Amplitude, std::uint64_t Seed) {
  TPeriodicPinkNoise p;
  const int P = Period;
  fftwf_complex* spectrum = fftwf_alloc_complex(static_cast<std::size_t>(P / 2 + 1));
  float* out = fftwf_alloc_real(static_cast<std::size_t>(P));
  fftwf_plan plan;
  {
    const TFftwPlanLock lock;
    plan = fftwf_plan_dft_c2r_1d(P, spectrum, out, FFTW_ESTIMATE);
  }
  std::mt19937_64 gen(Seed);
  std::uniform_real_distribution<double> phase(0, 2 * std::numbers::pi);
  for (int k = 0; k <= P / 2; ++k) {
    // The inverse transform adds the mirrored half: a coefficient a gives a line of amplitude 2a.
    const double a = (k == 0 || k == P / 2) ? 0.0 : Amplitude / std::sqrt(k) / 2;
    const double ph = phase(gen);
    spectrum[k][0] = static_cast<float>(a * std::cos(ph));
    spectrum[k][1] = static_cast<float>(a * std::sin(ph));
  }
  fftwf_execute(plan);
  p.Samples.assign(out, out + P);
  {
    const TFftwPlanLock lock;
    fftwf_destroy_plan(plan);
  }
  fftwf_free(spectrum);
  fftwf_free(out);
  // Line k (at k rate / P Hz) has power Amplitude^2 / (2k): a density of Amplitude^2 / 2 / f per Hz.
  p.Density = Amplitude * Amplitude / 2;
  return p;
}
