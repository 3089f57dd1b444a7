/*
 * Builds a list of named checks, each a closure that generates a signal of known content, runs it
 * through the measuring code and compares the result with fixed limits. TWorst keeps the smallest
 * margin found in a check and where it occurred, and turns it into a TSelfTestCheck. The pink
 * noise and the room chain are expensive, so each is built on the first check that needs it and
 * shared with the other checks of its group through a shared holder. Nothing runs in the
 * constructor; Run and RunAll execute the closures in registration order.
 */
#include "room/TSelfTest.h"

#include "dsp/IecClass1Limits.h"
#include "dsp/PeriodicPinkNoise.h"
#include "dsp/RTAEngineIEC1.h"
#include "dsp/audio_filter.h"
#include "room/uRT60Complete.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>
#include <span>
#include <tuple>

namespace {

constexpr double kFs = 48000;
constexpr double kPi = std::numbers::pi;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Output longer than 255 characters is cut off by vsnprintf, so the detail strings have to stay
// short.
std::string Format(const char* fmt, ...) {
  char buf[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  return buf;
}

// Frequencies of 1 kHz and above are shown in kHz with two decimals, lower ones in Hz with one
// decimal: 1234.5 becomes "1.23 kHz" and 31.5 becomes "31.5 Hz".
std::string Hz(double f) {
  return f >= 1000 ? Format("%g kHz", std::round(f / 10) / 100) : Format("%g Hz", std::round(f * 10) / 10);
}

std::string Fraction(int N) { return N == 1 ? "1/1" : "1/" + std::to_string(N); }

// The smallest margin met so far and where it was met.
struct TWorst {
  // Starts at infinity so that the first Take always records. A TWorst that never takes anything
  // yields a passing result with an empty detail.
  double Margin = kInf;
  std::string Detail;
  // Only a strictly smaller margin replaces the stored one, so on a tie the place met first is
  // kept.
  void Take(double m, const std::string& where) {
    if (m < Margin) {
      Margin = m;
      Detail = where;
    }
  }
  // A margin of exactly zero still passes.
  TSelfTestCheck Result(const std::string& Name, const std::string& Unit) const {
    return {Name, Margin >= 0, Margin, Unit, Detail};
  }
};

// Deterministic noise for the room chain (the same on every run and platform).
class TNoise {
public:
  // 64-bit linear congruential step that wraps modulo 2^64. The top 53 bits divided by 2^53 give
  // [0, 1), and subtracting 0.5 gives [-0.5, 0.5).
  double Next() {
    FState = FState * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(FState >> 11) / 9007199254740992.0 - 0.5;
  }

private:
  std::uint64_t FState = 12345;
};

// --- weighting ------------------------------------------------------------------------------------------

// Gain in dB of a weighting filter for a sine near f: half a second of settling, then a whole number of
// periods (at least a quarter of a second) measured. fExact receives the frequency that fits them exactly.
double SineGain(TFiltertyp Type, double f, double& fExact) {
  TAFilter filter(static_cast<float>(kFs), Type);
  // A whole number of periods makes the mean of sin² exactly 1/2. For f = 31.5 this gives 8
  // periods, n = round(12190.48) = 12190 samples and fExact ≈ 31.501 Hz; for f = 1000 it gives 250
  // periods, 12000 samples and exactly 1000 Hz.
  const double periods = std::max(1.0, std::round(f * 0.25));
  const int n = static_cast<int>(std::round(periods * kFs / f));
  fExact = periods * kFs / n;
  const int settle = static_cast<int>(kFs / 2);
  double sum = 0;
  for (int i = 0; i < settle + n; ++i) {
    const double y = filter.ProcessSample(static_cast<float>(std::sin(2 * kPi * fExact * i / kFs)));
    if (i >= settle) sum += y * y;
  }
  // Dividing the mean square by 0.5, the mean square of a unit sine, makes 0 dB mean unity gain.
  return 10 * std::log10(sum / n / 0.5);
}

TSelfTestCheck WeightingCheck(TFiltertyp Type, const std::string& Name) {
  // Any type other than Filter_A is compared with the C curve.
  const auto curve = Type == Filter_A ? &TRTAEngineIEC1::AWeighting_dB : &TRTAEngineIEC1::CWeighting_dB;
  // The design curve is shifted to 0 dB at 1 kHz, matching the measured gains, which are taken
  // relative to ref at 1 kHz.
  const auto goal = [curve](double f) { return curve(static_cast<float>(f)) - curve(1000); };
  double f1k = 0;
  const double ref = SineGain(Type, 1000, f1k);
  TWorst worst;
  for (const TWeightingTolerance& row : WeightingClass1Tolerances()) {
    double f = row.Exact();
    // Frequencies at or above 21.6 kHz (0.45 of 48 kHz) are skipped.
    if (f >= 0.45 * kFs || row.Nominal == 1000) continue;  // 1 kHz is the reference: 0 dB by construction
    const double dev = SineGain(Type, f, f) - ref - goal(f);
    // The margin is the distance to the upper limit and, unless the lower limit is -inf (no lower
    // limit), to the lower one. It goes negative as soon as either limit is broken.
    const double m = std::min(row.Upper - dev, std::isinf(row.Lower) ? kInf : dev - row.Lower);
    worst.Take(m, Format("at %s: %+.2f dB from the design goal, limits %+.1f/%s dB", Hz(row.Nominal).c_str(), dev,
                         row.Upper, std::isinf(row.Lower) ? "-inf" : Format("%+.1f", row.Lower).c_str()));
  }
  return worst.Result(Name, "dB");
}

// --- band banks -----------------------------------------------------------------------------------------

double BandPowerGain(const TIECBand& b, double f) {
  // z is e^{-jω}, so each section's fraction is its transfer function on the unit circle.
  // std::norm of the product is the cascade's power gain.
  const std::complex<double> z = std::polar(1.0, -2 * kPi * f / kFs);
  std::complex<double> h = 1.0;
  for (const TBandSection& s : b.Filters) h *= (s.b0 + s.b1 * z + s.b2 * z * z) / (1.0 + s.a1 * z + s.a2 * z * z);
  return std::norm(h);
}

TSelfTestCheck MaskCheck(int N) {
  const TRTAEngineIEC1 e(static_cast<float>(kFs), N);
  // Besides the limit breakpoints, 1601 ratios 2^(k/200) are added, covering four octaves on
  // either side of the centre in steps of 1/200 octave.
  std::vector<double> omegas = BandFilterBreakpoints(N);
  for (int k = -800; k <= 800; ++k) omegas.push_back(std::pow(2.0, k / 200.0));
  // Near every centre the response is flat and the limits of +-0.4 dB are met by their whole width; that
  // margin is kept apart, so that the detail names the tightest place of the skirts.
  TWorst skirts, top;
  for (int i = 0; i < e.BandCount(); ++i) {
    const TIECBand b = e.GetBand(i);
    // Only centres up to 10 kHz are checked; the extra 1 Hz lets an exact centre slightly above 10
    // kHz through.
    if (b.ExactCenter > 10001) continue;
    const double ref = BandPowerGain(b, b.ExactCenter);
    for (const double w : omegas) {
      // Ratios that put the test frequency at or above Nyquist are skipped.
      if (b.ExactCenter * w >= kFs / 2) continue;
      // Attenuation is relative to the band's gain at its own centre and is positive for a loss.
      const double att = -10 * std::log10(BandPowerGain(b, b.ExactCenter * w) / ref);
      const TAttenuationLimits lim = BandFilterClass1Limits(w, N);
      const std::string max = std::isinf(lim.Max) ? "+inf" : Format("%+.1f", lim.Max);
      const std::string where = Format("band %s at f/fm = %.4f: %+.2f dB, limits %+.1f/%s dB",
                                       Hz(b.ExactCenter).c_str(), w, att, lim.Min, max.c_str());
      (std::fabs(att) < 0.1 ? top : skirts).Take(std::min(att - lim.Min, lim.Max - att), where);
    }
  }
  // The overall margin is the lower of the two groups; the detail is rewritten below to report
  // both.
  TWorst worst = skirts;
  worst.Take(top.Margin, top.Detail);
  TSelfTestCheck r = worst.Result(Fraction(N) + " octave bank: relative attenuation, IEC 61260-1 class 1", "dB");
  r.Detail = Format("skirts: %.2f dB inside the limits at %s; flat top: %.2f dB", skirts.Margin, skirts.Detail.c_str(),
                    top.Margin);
  return r;
}

// 2^19 = 524288 samples, about 10.9 s at 48 kHz.
constexpr int kPinkPeriod = 1 << 19;

TSelfTestCheck PinkCheck(int N, const TPeriodicPinkNoise& pink) {
  constexpr double kLimit = 0.3;
  constexpr int kBlock = 1024;
  TRTAEngineIEC1 e(static_cast<float>(kFs), N);
  // 1024 divides the period exactly, so one period is 512 whole blocks.
  e.SetWeigthing(fwZ, kBlock);
  int ignore = 0;
  const auto period = [&] {
    for (int i = 0; i < kPinkPeriod; i += kBlock)
      e.ProcessBlock(std::span<const float>(pink.Samples).subspan(static_cast<std::size_t>(i), kBlock), ignore);
  };
  // Because the noise is periodic, the second period meets filters already in steady state.
  period();  // settling
  std::vector<double> before(static_cast<std::size_t>(e.BandCount()));
  for (int i = 0; i < e.BandCount(); ++i) before[static_cast<std::size_t>(i)] = e.GetBand(i).StateLeq;
  period();
  // half is the ratio from centre to band edge; for N = 3 it is 2^(1/6) ≈ 1.1225.
  const double T = kPinkPeriod / kFs, half = std::pow(2.0, 0.5 / N);
  TWorst worst;
  double sum = 0;
  for (int i = 0; i < e.BandCount(); ++i) {
    const double fc = e.GetBand(i).ExactCenter;
    // The growth of StateLeq over one period, divided by the period's duration T, is the band's
    // mean power.
    const double got = (e.GetBand(i).StateLeq - before[static_cast<std::size_t>(i)]) / T;
    sum += got;
    // A 1/f density holds Density · ln(upper/lower) between the band edges fc/half and fc·half,
    // with the upper edge clipped at Nyquist. For an octave band this is Density · ln 2.
    const double err = 10 * std::log10(got / (pink.Density * std::log(std::min(fc * half, kFs / 2) / (fc / half))));
    worst.Take(kLimit - std::fabs(err), Format("band %s: %+.3f dB", Hz(fc).c_str(), err));
  }
  const double lowest = e.GetBand(0).ExactCenter / half;
  const double highest = std::min(e.GetBand(e.BandCount() - 1).ExactCenter * half, kFs / 2);
  // The band sum is compared with the power from the lowest band's lower edge to the highest
  // band's upper edge.
  const double sumErr = 10 * std::log10(sum / (pink.Density * std::log(highest / lowest)));
  worst.Take(kLimit - std::fabs(sumErr), Format("band sum: %+.3f dB", sumErr));
  TSelfTestCheck r = worst.Result(Fraction(N) + " octave bank: pink noise per band and band sum within 0.3 dB", "dB");
  // The sum error is appended because the detail otherwise names only the worst place.
  r.Detail += Format(" (band sum %+.3f dB)", sumErr);
  return r;
}

// --- level linearity ------------------------------------------------------------------------------------

TSelfTestCheck LinearityCheck() {
  constexpr double kLimit = 0.1;
  constexpr int kBlock = 1000;  // 24 blocks: half a second, 500 whole periods of 1 kHz
  TWorst worst;
  // Thirteen levels: 0, -10, …, -120 dBFS.
  for (int L = 0; L >= -120; L -= 10) {
    // A fresh third-octave engine for each level, so no filter or Leq state carries over from the
    // previous level.
    TRTAEngineIEC1 e(static_cast<float>(kFs), 3);
    e.SetTimeWeight(twFast);
    e.SetWeigthing(fwZ, kBlock);
    const int band = e.GetBandindexZurF(1000);
    const double amp = std::pow(10.0, L / 20.0);
    std::vector<float> buf(kBlock);
    int ignore = 0;
    // t runs on across both feed calls, so the sine's phase stays continuous.
    long t = 0;
    const auto feed = [&](int blocks) {
      for (int k = 0; k < blocks; ++k) {
        for (float& v : buf) v = static_cast<float>(amp * std::sin(2 * kPi * 1000 * static_cast<double>(t++) / kFs));
        e.ProcessBlock(buf, ignore);
      }
    };
    feed(24);  // settling
    const double leq0 = e.GetBand(band).StateLeq;
    e.GetRMSdBFS();  // starts the RMS interval here
    feed(24);
    // Mean band power over the 24 measured blocks (0.5 s), in dB.
    const double bandLevel = 10 * std::log10((e.GetBand(band).StateLeq - leq0) / (24.0 * kBlock / kFs));
    const double rms = e.GetRMSdBFS();
    // A sine of peak 10^(L/20) has half that squared as its mean square, so the expected level is
    // L − 3.01 dB; for L = 0 that is −3.01 dB.
    const double expected = L - 10 * std::log10(2.0);
    worst.Take(kLimit - std::fabs(bandLevel - expected),
               Format("%d dBFS: 1 kHz band %+.3f dB", L, bandLevel - expected));
    worst.Take(kLimit - std::fabs(rms - expected), Format("%d dBFS: RMS %+.3f dB", L, rms - expected));
  }
  return worst.Result("Level linearity 0 ... -120 dBFS (1 kHz sine: band level and RMS) within 0.1 dB", "dB");
}

// --- room -----------------------------------------------------------------------------------------------

// A room whose octave bands 63 Hz ... 8 kHz decay with their own reverberation time (a tone at each centre
// under its exponential), measured as the room window does: a sweep recorded from one block before it
// through the room (plus a faint noise floor), deconvolved, analysed in octaves. The sweep spans 20 Hz ...
// 20 kHz, so that every band's skirts are excited too (a sweep ending at 15 kHz leaves the top of the
// 8 kHz band's upper skirt without energy, which changes that band's decay by a percent or two).
struct TRoomChainResult {
  std::vector<double> T;
  TRoomAnalysis Analysis;
};

TRoomChainResult RunRoomChain() {
  TRoomChainResult r;
  // One reverberation time per octave band, indexed like the band centres below.
  r.T = {1.0, 0.9, 0.8, 0.7, 0.6, 0.5, 0.45, 0.4};
  constexpr float kSeconds = 3.0f;
  TRTPipeline rt(static_cast<float>(kFs));
  rt.RT60_SetOctaveCenterFrequencies(1);
  const std::vector<float>& centres = rt.BandCenters();
  const TSweepBuffer sweep = rt.GenerateLogSweep_RTA(20, 20000, kSeconds);
  // 2.5 s of room; even at T = 1 s the last sample lies 150 dB down.
  std::vector<float> room(static_cast<std::size_t>(2.5 * kFs));
  for (std::size_t i = 0; i < room.size(); ++i) {
    const double t = static_cast<double>(i) / kFs;
    double v = 0;
    for (std::size_t b = 0; b < centres.size(); ++b)
      v += std::cos(2 * kPi * centres[b] * t) * std::pow(10.0, -3 * t / r.T[b]);
    // Dividing by the band count keeps the sum of unit cosines within ±1.
    room[i] = static_cast<float>(v / static_cast<double>(centres.size()));
  }
  // Twice the sweep's length, with the sweep starting at sample 1024 and silence after it for the
  // room's tail.
  std::vector<float> played(2 * sweep->size(), 0.0f);
  std::copy(sweep->begin(), sweep->end(), played.begin() + 1024);
  std::vector<float> rec = rt.ConvolveFFT(played, room);
  TNoise noise;
  // The signal is halved and a noise of at most ±5e-6 added, identical on every run because TNoise
  // always starts from the same state.
  for (float& v : rec) v = static_cast<float>(0.5 * v + 1e-5 * noise.Next());
  const std::vector<float> ir = rt.ImpulseResponseFromRecording(rec, *sweep, kSeconds);
  r.Analysis = rt.AnalyzeImpulseResponse(ir, static_cast<float>(kFs));
  return r;
}

TSelfTestCheck RoomBandCheck(const TRoomChainResult& chain, std::size_t b, const std::string& Name) {
  constexpr double kLimit = 3.0;  // %
  const double T = chain.T[b];
  TWorst worst;
  // A missing or unusable analysis fails every band with a margin of −3 %.
  if (!chain.Analysis.Usable || chain.Analysis.Bands.size() <= b) {
    worst.Take(-kLimit, "no usable impulse response");
  } else {
    const TRTResult& r = chain.Analysis.Bands[b];
    for (const auto& [name, value, valid] : {std::tuple{"T20", r.T20, r.ValidT20}, std::tuple{"T30", r.T30, r.ValidT30},
                                             std::tuple{"EDT", r.EDT, r.ValidEDT}}) {
      // Relative error in percent: T20 = 0.612 s for T = 0.6 s gives +2 %.
      const double err = 100 * (value / T - 1);
      // An invalid value fails with a margin of −3 %, whatever its size.
      worst.Take(valid ? kLimit - std::fabs(err) : -kLimit,
                 Format("%s %.3f s for T %.3f s (%+.2f %%)%s", name, value, T, err, valid ? "" : ", not valid"));
    }
  }
  return worst.Result(Name, "%");
}

TSelfTestCheck ShortDecayCheck() {
  constexpr double kLimit = 5.0;  // %, for 1.5 <= B T < 3
  constexpr double T = 0.15;
  TRTPipeline rt(static_cast<float>(kFs));
  // Third octaves; the first three bands are the 50, 63 and 80 Hz bands named in the check.
  rt.RT60_SetOctaveCenterFrequencies(3);
  TWorst worst;
  for (std::size_t b = 0; b < 3; ++b) {
    const double fc = rt.BandCenters()[b];
    // 0.4 s at T = 0.15 s decays by 160 dB, leaving no truncated tail.
    std::vector<float> x(static_cast<std::size_t>(0.4 * kFs));
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double t = static_cast<double>(i) / kFs;
      x[i] = static_cast<float>(std::sin(2 * kPi * fc * t) * std::pow(10.0, -3 * t / T));
    }
    // The tone is analysed in every band, but only its own band b is read.
    const TRoomAnalysis a = rt.AnalyzeImpulseResponse(x, static_cast<float>(kFs));
    const TRTResult& r = a.Bands[b];
    for (const auto& [name, value] : {std::pair{"T20", r.T20}, std::pair{"T30", r.T30}, std::pair{"EDT", r.EDT}}) {
      const double err = 100 * (value / T - 1);
      worst.Take(kLimit - std::fabs(err), Format("%s %s %.4f s (%+.2f %%)", Hz(fc).c_str(), name, value, err));
    }
  }
  return worst.Result("Short decays (T 0.15 s) in the third octaves 50, 63, 80 Hz: within 5 %", "%");
}

}  // namespace

// Only registers titles and closures; the signals are built when a check runs.
TSelfTest::TSelfTest() {
  FChecks.push_back({"A weighting at 48 kHz, IEC 61672-1 class 1", [] {
                       return WeightingCheck(Filter_A, "A weighting at 48 kHz, IEC 61672-1 class 1");
                     }});
  FChecks.push_back({"C weighting at 48 kHz, IEC 61672-1 class 1", [] {
                       return WeightingCheck(Filter_C, "C weighting at 48 kHz, IEC 61672-1 class 1");
                     }});
  for (const int N : {1, 3, 6, 9, 12})
    FChecks.push_back(
        {Fraction(N) + " octave bank: relative attenuation, IEC 61260-1 class 1", [N] { return MaskCheck(N); }});
  // One holder for all five pink checks: the noise is made on the first pink check run and reused
  // by the others.
  auto pink = std::make_shared<std::unique_ptr<TPeriodicPinkNoise>>();
  for (const int N : {1, 3, 6, 9, 12})
    FChecks.push_back({Fraction(N) + " octave bank: pink noise per band and band sum within 0.3 dB", [N, pink] {
                         if (!*pink)
                           *pink = std::make_unique<TPeriodicPinkNoise>(TPeriodicPinkNoise::Make(kPinkPeriod, 1e-2, 5));
                         return PinkCheck(N, **pink);
                       }});
  FChecks.push_back({"Level linearity 0 ... -120 dBFS (1 kHz sine: band level and RMS) within 0.1 dB", [] {
                       return LinearityCheck();
                     }});
  // Likewise the room chain runs once, on the first octave check, and every octave check reads its
  // own band b from that one result.
  auto chain = std::make_shared<std::unique_ptr<TRoomChainResult>>();
  const std::vector<float>& octaves = TRTPipeline::RT60_IECOctaveCenters_Extra();
  for (std::size_t b = 0; b < octaves.size(); ++b) {
    const std::string name = Format("Room chain, octave %s: T20, T30, EDT within 3 %%", Hz(octaves[b]).c_str());
    FChecks.push_back({name, [b, chain, name] {
                         if (!*chain) *chain = std::make_unique<TRoomChainResult>(RunRoomChain());
                         return RoomBandCheck(**chain, b, name);
                       }});
  }
  FChecks.push_back({"Short decays (T 0.15 s) in the third octaves 50, 63, 80 Hz: within 5 %", [] {
                       return ShortDecayCheck();
                     }});
}

// i must lie in 0 … Count() − 1; the index is not checked.
const std::string& TSelfTest::Title(int i) const { return FChecks[static_cast<std::size_t>(i)].Title; }

TSelfTestCheck TSelfTest::Run(int i) const { return FChecks[static_cast<std::size_t>(i)].Run(); }

// Results come back in registration order, each one passed to Progress as soon as it exists.
std::vector<TSelfTestCheck> TSelfTest::RunAll(const std::function<void(const TSelfTestCheck&)>& Progress) const {
  std::vector<TSelfTestCheck> out;
  for (int i = 0; i < Count(); ++i) {
    out.push_back(Run(i));
    if (Progress) Progress(out.back());
  }
  return out;
}

// An empty result list counts as not passed.
bool TSelfTest::AllPassed(const std::vector<TSelfTestCheck>& Results) {
  return !Results.empty() &&
         std::all_of(Results.begin(), Results.end(), [](const TSelfTestCheck& c) { return c.Passed; });
}
