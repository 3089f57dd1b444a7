#include "dsp/IecClass1Limits.h"

#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The octave-band breakpoints G^x (G = 2) on the high side, with the class 1 limits: in the pass band the
// lower limit is -0.4 dB throughout and the upper one rises; outside it the upper limit is gone and the
// lower one (the minimum attenuation) rises.
struct TRow {
  double x, limit;
};
constexpr std::array<TRow, 5> kPassMax{{{0.0, 0.4}, {1.0 / 8, 0.5}, {1.0 / 4, 0.7}, {3.0 / 8, 1.4}, {1.0 / 2, 5.3}}};
constexpr std::array<TRow, 5> kStopMin{{{1.0 / 2, 1.2}, {1.0, 16.6}, {2.0, 40.5}, {3.0, 60.0}, {4.0, 70.0}}};
constexpr double kPassMin = -0.4;

// An octave breakpoint G^x mapped to the band of N bands per octave.
double Breakpoint(double x, int N) {
  return 1.0 + (std::pow(2.0, 1.0 / (2.0 * N)) - 1.0) / (std::sqrt(2.0) - 1.0) * (std::pow(2.0, x) - 1.0);
}

// Linear interpolation in log(Omega) between the breakpoints, constant beyond the last one.
template <std::size_t K>
double Interpolate(const std::array<TRow, K>& rows, double omega, int N) {
  const double l = std::log(omega);
  double prev = std::log(Breakpoint(rows[0].x, N));
  if (l <= prev) return rows[0].limit;
  for (std::size_t i = 1; i < K; ++i) {
    const double next = std::log(Breakpoint(rows[i].x, N));
    if (l <= next) return rows[i - 1].limit + (rows[i].limit - rows[i - 1].limit) * (l - prev) / (next - prev);
    prev = next;
  }
  return rows[K - 1].limit;
}

constexpr std::array<TWeightingTolerance, 34> kWeighting{{
    {10, 3.0, -kInf},   {12.5, 2.5, -kInf}, {16, 2.0, -4.0},    {20, 2.0, -2.0},    {25, 2.0, -1.5},
    {31.5, 1.5, -1.5},  {40, 1.0, -1.0},    {50, 1.0, -1.0},    {63, 1.0, -1.0},    {80, 1.0, -1.0},
    {100, 1.0, -1.0},   {125, 1.0, -1.0},   {160, 1.0, -1.0},   {200, 1.0, -1.0},   {250, 1.0, -1.0},
    {315, 1.0, -1.0},   {400, 1.0, -1.0},   {500, 1.0, -1.0},   {630, 1.0, -1.0},   {800, 1.0, -1.0},
    {1000, 0.7, -0.7},  {1250, 1.0, -1.0},  {1600, 1.0, -1.0},  {2000, 1.0, -1.0},  {2500, 1.0, -1.0},
    {3150, 1.0, -1.0},  {4000, 1.0, -1.0},  {5000, 1.5, -1.5},  {6300, 1.5, -2.0},  {8000, 1.5, -2.5},
    {10000, 2.0, -3.0}, {12500, 2.0, -5.0}, {16000, 2.5, -16.0}, {20000, 3.0, -kInf},
}};

}  // namespace

TAttenuationLimits BandFilterClass1Limits(double Omega, int BandsPerOctave) {
  const int N = BandsPerOctave > 0 ? BandsPerOctave : 1;
  const double w = Omega < 1.0 ? 1.0 / Omega : Omega;  // the low side mirrors the high side
  if (w <= Breakpoint(0.5, N)) return {kPassMin, Interpolate(kPassMax, w, N)};
  return {Interpolate(kStopMin, w, N), kInf};
}

std::vector<double> BandFilterBreakpoints(int BandsPerOctave) {
  const int N = BandsPerOctave > 0 ? BandsPerOctave : 1;
  std::vector<double> high;
  for (const TRow& r : kPassMax) high.push_back(Breakpoint(r.x, N));
  high.back() *= 1.0 - 1e-9;  // the edge, just inside
  for (const TRow& r : kStopMin) high.push_back(Breakpoint(r.x, N));
  high[kPassMax.size()] *= 1.0 + 1e-9;  // the edge, just outside
  std::vector<double> all;
  for (auto it = high.rbegin(); it != high.rend(); ++it)
    if (*it > 1.0) all.push_back(1.0 / *it);
  all.insert(all.end(), high.begin(), high.end());
  return all;
}

double TWeightingTolerance::Exact() const {
  return 1000.0 * std::pow(10.0, std::round(10.0 * std::log10(Nominal / 1000.0)) / 10.0);
}

std::span<const TWeightingTolerance> WeightingClass1Tolerances() { return kWeighting; }
