#include "room/uBandpassIEC.h"

#include "dsp/BandpassDesign.h"

#include <array>
#include <cmath>

namespace {

using TVec6 = std::array<double, 6>;
using TMat6 = std::array<TVec6, 6>;

TMat6 Multiply(const TMat6& a, const TMat6& b) {
  TMat6 c{};
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 6; ++k)
      for (int j = 0; j < 6; ++j) c[i][j] += a[i][k] * b[k][j];
  return c;
}

TMat6 Transpose(const TMat6& a) {
  TMat6 t{};
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) t[i][j] = a[j][i];
  return t;
}

}  // namespace

TBandpassIEC::TBandpassIEC(double ACenterFreq, double ASampleRate, std::int32_t Oktave)
    : FSampleRate(ASampleRate), FCenterFreq(ACenterFreq) {
  const TBandpassDesign d = TBandpassDesign::Octave(ACenterFreq, ASampleRate, Oktave);
  if (!d.Valid) return;
  for (std::size_t k = 0; k < 3; ++k) {
    TBiquad& s = FBiquads[k];
    s.b0 = d.Sections[k].b0;
    s.b1 = 0.0;
    s.b2 = -s.b0;
    s.a1 = d.Sections[k].a1;
    s.a2 = d.Sections[k].a2;
  }

  // The cascade as a linear system of its six states s = (z1, z2 of each section): one sample u moves it
  // to A s + B u and gives the output C s + D u (columns found by stepping unit states and a unit input).
  const auto step = [this](const TVec6& s, double u, TVec6& next) {
    double x = u;
    for (int k = 0; k < 3; ++k) {
      const TBiquad& q = FBiquads[k];
      const double y = q.b0 * x + s[2 * k];
      next[2 * k] = q.b1 * x - q.a1 * y + s[2 * k + 1];
      next[2 * k + 1] = q.b2 * x - q.a2 * y;
      x = y;
    }
    return x;
  };
  TMat6 A{};
  TVec6 B{}, C{}, e{}, next{};
  for (int j = 0; j < 6; ++j) {
    e.fill(0.0);
    e[static_cast<std::size_t>(j)] = 1.0;
    C[static_cast<std::size_t>(j)] = step(e, 0.0, next);
    for (int i = 0; i < 6; ++i) A[i][j] = next[static_cast<std::size_t>(i)];
  }
  e.fill(0.0);
  const double D = step(e, 1.0, B);

  // Energy of the free response from state s: s' P s with P = C'C + A'PA, summed by doubling
  // (P_2m = P_m + (A^m)' P_m A^m) until A^m has died away; the narrowest band rings for some 50000
  // samples, well within 2^40.
  TMat6 P{};
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) P[i][j] = C[static_cast<std::size_t>(i)] * C[static_cast<std::size_t>(j)];
  TMat6 M = A;
  for (int it = 0; it < 40; ++it) {
    P = [&] {
      TMat6 add = Multiply(Multiply(Transpose(M), P), M);
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) add[i][j] += P[i][j];
      return add;
    }();
    M = Multiply(M, M);
    double norm = 0;
    for (const TVec6& row : M)
      for (double v : row) norm = std::max(norm, std::fabs(v));
    if (norm < 1e-30) break;
  }

  // Putting a sample u in front of a tail whose filter state (after the tail's samples) is s adds the
  // output y = C s + D u and replaces the free response from s by the one from A s + B u:
  //   y^2 + (As + Bu)' P (As + Bu) - s' P s = u (2 (D C + B' P A) s + (D^2 + B' P B) u),
  // using s' P s = (C s)^2 + (As)' P (As).
  for (int j = 0; j < 6; ++j) {
    double k = D * C[static_cast<std::size_t>(j)];
    for (int i = 0; i < 6; ++i)
      for (int m = 0; m < 6; ++m) k += B[static_cast<std::size_t>(i)] * P[i][m] * A[m][j];
    FEnergyK[j] = k;
  }
  FEnergyC = D * D;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) FEnergyC += B[static_cast<std::size_t>(i)] * P[i][j] * B[static_cast<std::size_t>(j)];
}

double TBandpassIEC::Process(double x) {
  for (TBiquad& s : FBiquads) {
    const double y = s.b0 * x + s.z1;
    s.z1 = s.b1 * x - s.a1 * y + s.z2;
    s.z2 = s.b2 * x - s.a2 * y;
    x = y;
  }
  return x;
}

void TBandpassIEC::ReversedBandEnergy(const float* In, std::size_t Count, float* BandSquared, double* TailEnergy) {
  TBiquad s0 = FBiquads[0], s1 = FBiquads[1], s2 = FBiquads[2];
  const double k0 = FEnergyK[0], k1 = FEnergyK[1], k2 = FEnergyK[2], k3 = FEnergyK[3], k4 = FEnergyK[4],
               k5 = FEnergyK[5], c = FEnergyC;
  double energy = 0.0;
  for (std::size_t i = Count; i-- > 0;) {
    const double u = In[i];
    energy += u * (2.0 * (k0 * s0.z1 + k1 * s0.z2 + k2 * s1.z1 + k3 * s1.z2 + k4 * s2.z1 + k5 * s2.z2) + c * u);
    TailEnergy[i] = energy;
    double x = u;
    double y = s0.b0 * x + s0.z1;
    s0.z1 = -s0.a1 * y + s0.z2;
    s0.z2 = s0.b2 * x - s0.a2 * y;
    x = y;
    y = s1.b0 * x + s1.z1;
    s1.z1 = -s1.a1 * y + s1.z2;
    s1.z2 = s1.b2 * x - s1.a2 * y;
    x = y;
    y = s2.b0 * x + s2.z1;
    s2.z1 = -s2.a1 * y + s2.z2;
    s2.z2 = s2.b2 * x - s2.a2 * y;
    BandSquared[i] = static_cast<float>(y * y);
  }
  FBiquads[0] = s0;
  FBiquads[1] = s1;
  FBiquads[2] = s2;
}

void TBandpassIEC::Reset() {
  for (TBiquad& s : FBiquads) s.z1 = s.z2 = 0.0;
}
