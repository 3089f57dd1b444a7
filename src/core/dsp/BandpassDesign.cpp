#include "dsp/BandpassDesign.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace {

using cplx = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// Sections of the digital band-pass with analogue (pre-warped) centre W0 and width B, both in rad/s,
// not yet scaled: b0 = 1.
//
// The prototype's poles are -1 and -1/2 +- j sqrt(3)/2. The low-pass to band-pass substitution
// s -> (s^2 + W0^2) / (B s) turns a prototype pole p into the two roots of s^2 - p B s + W0^2. The
// complex pole gives two band-pass poles above the real axis (their conjugates come from its
// conjugate), one section each; the real pole gives a pair (conjugate, or two real poles for a band
// wider than two octaves) that forms the third section. Each section has its zeros at z = 1 and z = -1.
std::array<TBandpassSection, 3> UnscaledSections(double W0, double B, double fs) {
  const auto toZ = [fs](cplx s) { return (1.0 + s / (2 * fs)) / (1.0 - s / (2 * fs)); };
  const auto roots = [W0, B](cplx p, cplx& r1, cplx& r2) {
    const cplx d = std::sqrt(p * p * B * B - 4.0 * W0 * W0);
    r1 = (p * B + d) / 2.0;
    r2 = (p * B - d) / 2.0;
  };
  std::array<TBandpassSection, 3> out;
  cplx r1, r2;
  roots(std::polar(1.0, 2 * kPi / 3), r1, r2);
  for (int k = 0; k < 2; ++k) {
    const cplx z = toZ(k == 0 ? r1 : r2);
    out[static_cast<std::size_t>(k)] = {1.0, -2 * z.real(), std::norm(z)};
  }
  roots(cplx(-1, 0), r1, r2);
  const cplx z1 = toZ(r1), z2 = toZ(r2);
  out[2] = {1.0, -(z1 + z2).real(), (z1 * z2).real()};
  return out;
}

// Effective bandwidth on a logarithmic frequency scale, in nepers (integral of |H|^2 over ln f, peak
// gain 1), of the digital band-pass with analogue centre W0 and width B. With x = (W^2 - W0^2)/(W B) the
// analogue power gain is 1/(1 + x^6); substituting x = tan(phi) makes the integrand smooth on a finite
// interval. The bilinear transform's stretching of the frequency axis enters as d(ln f)/d(ln W) =
// sin(w)/w, w = 2 atan(W / 2fs).
double LogEffectiveWidth(double W0, double B, double fs) {
  constexpr int n = 256;  // Simpson over phi in (-pi/2, pi/2); the end points contribute nothing
  const double h = kPi / n;
  const double a = 2 * W0 / B;
  double sum = 0;
  for (int i = 1; i < n; ++i) {
    const double phi = -kPi / 2 + i * h;
    const double x = std::tan(phi), c = std::cos(phi);
    const double W = (x * B + std::sqrt(x * x * B * B + 4 * W0 * W0)) / 2;
    const double w = 2 * std::atan(W / (2 * fs));
    const double x2 = x * x;
    const double f = std::sin(w) / w / ((1 + x2 * x2 * x2) * std::sqrt(a * a + x2) * c * c);
    sum += (i % 2 ? 4 : 2) * f;
  }
  return sum * h / 3;
}

}  // namespace

double BandpassPowerGain(const std::array<TBandpassSection, 3>& S, double f, double SampleRate) {
  const double w = 2 * kPi * f / SampleRate;
  const cplx e1 = std::polar(1.0, -w), e2 = std::polar(1.0, -2 * w);
  cplx h = 1.0;
  for (const TBandpassSection& s : S) h *= s.b0 * (1.0 - e2) / (1.0 + s.a1 * e1 + s.a2 * e2);
  return std::norm(h);
}

double TBandpassDesign::PowerGain(double f, double SampleRate) const {
  return Valid ? BandpassPowerGain(Sections, f, SampleRate) : 0.0;
}

TBandpassDesign TBandpassDesign::Octave(double CentreHz, double SampleRate, int BandsPerOctave) {
  TBandpassDesign d;
  const double fs = SampleRate, fc = CentreHz;
  const int N = BandsPerOctave > 0 ? BandsPerOctave : 1;
  if (!(std::isfinite(fc) && std::isfinite(fs) && fc > 0 && fs > 0)) return d;
  const double half = std::pow(2.0, 1.0 / (2.0 * N));
  const double nyquist = fs / 2;
  d.LowerEdge = fc / half;
  d.UpperEdge = std::min(fc * half, 0.98 * nyquist);
  if (d.LowerEdge >= d.UpperEdge || fc >= nyquist) {
    d.LowerEdge = d.UpperEdge = 0;
    return d;
  }
  const auto warp = [fs](double f) { return 2 * fs * std::tan(kPi * f / fs); };
  const double Wl = warp(d.LowerEdge), Wh = warp(d.UpperEdge);
  const double W0 = std::sqrt(Wl * Wh);

  // Width for an effective bandwidth of ln(upper/lower), once the band is scaled to 0 dB at fc (where
  // the analogue gain is 1/(1 + x^6) with x for the pre-warped fc, slightly below the peak near half the
  // rate): the effective width grows almost in proportion to B, so a few secant steps from the -3 dB
  // width settle it to machine precision.
  const double target = std::log(d.UpperEdge / d.LowerEdge);
  const double Wc = warp(fc);
  const auto width = [&](double B) {
    const double x = (Wc * Wc - W0 * W0) / (Wc * B);
    return LogEffectiveWidth(W0, B, fs) * (1 + x * x * x * x * x * x);
  };
  double Bp = Wh - Wl, ep = width(Bp);
  double B = Bp * target / ep, e = width(B);
  for (int it = 0; it < 8 && std::fabs(e - target) > 1e-12 * target && e != ep; ++it) {
    const double Bn = B + (target - e) * (B - Bp) / (e - ep);
    Bp = B;
    ep = e;
    B = Bn;
    e = width(B);
  }

  d.Sections = UnscaledSections(W0, B, fs);
  // Each section 0 dB at the exact centre (so is the band): the signal keeps its level from section to
  // section.
  const double w = 2 * kPi * fc / fs;
  const cplx z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2 * w);
  d.Valid = true;
  for (TBandpassSection& s : d.Sections) {
    const double g = std::abs((1.0 - z2) / (1.0 + s.a1 * z1 + s.a2 * z2));
    s.b0 = 1.0 / g;
    d.Valid = d.Valid && std::isfinite(s.b0) && g > 0;
  }
  if (!d.Valid) d.Sections = {};
  return d;
}
