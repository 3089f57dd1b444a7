/*
 * Builds the simulated room behind the virtual interface. TVirtualRoomConfig::Apply reads
 * "key=value;..." text into the config, checking each value and then how the values fit together.
 * The TVirtualRoom constructor turns the config into an impulse response: a delayed direct impulse
 * followed by seeded Gaussian noise that decays at the RT60, split into octave bands when their
 * RT60s differ. When a response is set, it also builds a minimum-phase filter for the interface.
 * Process runs output 1 through the filter and the room once per block and writes every input.
 * Reset restarts the noise and the calibrator sine, so each stream repeats the same samples.
 */
#include "audio/TVirtualRoom.h"

#include "audio/TPartitionedConvolver.h"
#include "dsp/TFftwPlanLock.h"

#include <fftw3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>

namespace {

// splitmix64: a small, fast generator with a 64-bit state; good enough for noise, and the same sequence
// on every platform.
std::uint64_t NextRandom(std::uint64_t& State) {
  std::uint64_t z = (State += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Standard normal deviate (Box-Muller, one of the pair).
double NextGaussian(std::uint64_t& State) {
  // Keeping the top 53 bits gives values a double holds exactly. The +1 keeps u1 above zero, so
  // log(u1) is never log(0).
  const double u1 = (static_cast<double>(NextRandom(State) >> 11) + 1.0) * 0x1.0p-53;  // (0, 1]
  const double u2 = static_cast<double>(NextRandom(State) >> 11) * 0x1.0p-53;  // [0, 1)
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

double ParseNumber(const std::string& Key, const std::string& Value) {
  const char* begin = Value.c_str();
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  // Rejects an empty value, trailing text such as "3s", and inf or nan. Exponent forms such as 1e3
  // pass.
  if (end == begin || *end != '\0' || !std::isfinite(v)) {
    throw TVirtualRoomError("VEMRA_VIRTUAL_ROOM: " + Key + "=" + Value + " is not a number");
  }
  return v;
}

int ParseInt(const std::string& Key, const std::string& Value, int Min, int Max) {
  int v = 0;
  const auto [ptr, ec] = std::from_chars(Value.data(), Value.data() + Value.size(), v);
  // The whole value must be consumed ("12x" fails). from_chars also rejects a leading '+' and
  // values that overflow int.
  if (ec != std::errc() || ptr != Value.data() + Value.size()) {
    throw TVirtualRoomError("VEMRA_VIRTUAL_ROOM: " + Key + "=" + Value + " is not a whole number");
  }
  if (v < Min || v > Max) {
    throw TVirtualRoomError("VEMRA_VIRTUAL_ROOM: " + Key + "=" + Value + " is outside " + std::to_string(Min) +
                            " ... " + std::to_string(Max));
  }
  return v;
}

double ParseRT60(const std::string& Key, const std::string& Value) {
  const double v = ParseNumber(Key, Value);
  if (v < 0.05 || v > 20.0) {
    throw TVirtualRoomError("VEMRA_VIRTUAL_ROOM: " + Key + "=" + Value + " is outside 0.05 ... 20 s");
  }
  return v;
}

// Weight of the upper side of a crossover at Edge Hz, for a bin at f Hz: 0 well below, 1 well above,
// sin^2 across +-1/6 octave. The lower side gets 1 minus this, so the two add up to 1 everywhere.
double UpperWeight(double f, double Edge) {
  constexpr double halfWidth = 1.0 / 6.0;  // octaves
  if (f <= 0.0) return 0.0;
  // At f equal to Edge, x is 0.5 and the weight is sin²(π/4) = 0.5. It reaches 1 at Edge·2^(1/6)
  // and 0 at Edge/2^(1/6). The DC bin (f ≤ 0) returns 0 and so avoids log2(0).
  const double x = std::clamp((std::log2(f / Edge) + halfWidth) / (2.0 * halfWidth), 0.0, 1.0);
  const double s = std::sin(0.5 * std::numbers::pi * x);
  return s * s;
}

// "IN" of a key that names an input (from 1).
int ParseInput(const std::string& Key, const std::string& Value) { return ParseInt(Key, Value, 1, 64); }

// "F:DB,F:DB,...": rising frequencies above 0 Hz with a level each.
std::vector<std::pair<double, double>> ParseResponse(const std::string& Value) {
  std::vector<std::pair<double, double>> points;
  std::stringstream list(Value);
  std::string item;
  // An empty item between two commas has no colon and throws. An empty value yields no item and
  // ends at the check below.
  while (std::getline(list, item, ',')) {
    item = Trim(item);
    const std::size_t colon = item.find(':');
    if (colon == std::string::npos) {
      throw TVirtualRoomError("VEMRA_VIRTUAL_ROOM: response: \"" + item + "\" is not frequency:level (20:-6, say)");
    }
    const double f = ParseNumber("response", Trim(item.substr(0, colon)));
    const double db = ParseNumber("response", Trim(item.substr(colon + 1)));
    const std::string at = "VEMRA_VIRTUAL_ROOM: response: " + item;
    if (f <= 0.0 || f > 1e6) throw TVirtualRoomError(at + ": the frequency must be above 0 Hz");
    if (db < -100.0 || db > 40.0) throw TVirtualRoomError(at + ": the level is outside -100 ... 40 dB");
    // Frequencies must rise strictly. A repeated frequency would make ResponseAt divide by log(1)
    // = 0 between the two points.
    if (!points.empty() && f <= points.back().first) {
      throw TVirtualRoomError("VEMRA_VIRTUAL_ROOM: response: the frequencies must rise (at " + item + ")");
    }
    points.emplace_back(f, db);
  }
  if (points.empty()) throw TVirtualRoomError("VEMRA_VIRTUAL_ROOM: response= needs at least one frequency:level");
  return points;
}

// The interface's response as a minimum-phase FIR filter: the magnitude on a fine frequency grid, its
// real cepstrum folded onto positive times (which makes the phase minimum), back to a spectrum and to
// the time domain; the first Taps samples, faded out over their last quarter.
std::vector<float> MinimumPhaseFilter(const TVirtualRoomConfig& Config, double SampleRate) {
  // A 65536-point grid gives fine frequency steps, about 0.73 Hz at 48000 Hz, before only 8192
  // taps are kept.
  constexpr int grid = 65536;
  constexpr int taps = 8192;
  constexpr std::size_t bins = grid / 2 + 1;
  std::vector<fftwf_complex> spectrum(bins);
  std::vector<float> time(grid);
  fftwf_plan toTime = nullptr, toSpectrum = nullptr;
  {
    // FFTW's planner must not run on two threads at once, so plan creation and destruction happen
    // under the lock; the executes below do not need it.
    const TFftwPlanLock lock;
    toTime = fftwf_plan_dft_c2r_1d(grid, spectrum.data(), time.data(), FFTW_ESTIMATE);
    toSpectrum = fftwf_plan_dft_r2c_1d(grid, time.data(), spectrum.data(), FFTW_ESTIMATE);
  }
  // Natural log of the magnitude.
  const double toNeper = std::log(10.0) / 20.0;
  for (std::size_t k = 0; k < bins; ++k) {
    const double f = static_cast<double>(k) * SampleRate / grid;
    // ResponseAt gives dB, and ln(10)/20 turns that into the natural log of the amplitude: -6 dB
    // becomes about -0.69. The imaginary parts are zero because this spectrum is real.
    spectrum[k][0] = static_cast<float>(Config.ResponseAt(f) * toNeper);
    spectrum[k][1] = 0.0f;
  }
  fftwf_execute(toTime);  // the real cepstrum (times grid)
  for (int n = 0; n < grid; ++n) {
    // The folding keeps n=0 and n=grid/2 once, doubles the positive times and zeroes the negative
    // ones. The division by grid undoes the unnormalised transform.
    const float w = n == 0 || n == grid / 2 ? 1.0f : n < grid / 2 ? 2.0f : 0.0f;
    time[static_cast<std::size_t>(n)] *= w / grid;
  }
  // In the result, the real part of each bin is the log magnitude and the imaginary part is the
  // minimum phase.
  fftwf_execute(toSpectrum);  // log of the minimum-phase spectrum
  for (auto& bin : spectrum) {
    const double magnitude = std::exp(static_cast<double>(bin[0]));
    const double phase = bin[1];
    // Dividing by grid here takes care of the unnormalised inverse transform that follows.
    bin[0] = static_cast<float>(magnitude * std::cos(phase) / grid);
    bin[1] = static_cast<float>(magnitude * std::sin(phase) / grid);
  }
  fftwf_execute(toTime);
  {
    const TFftwPlanLock lock;
    fftwf_destroy_plan(toTime);
    fftwf_destroy_plan(toSpectrum);
  }
  std::vector<float> filter(time.begin(), time.begin() + taps);
  constexpr int fade = taps / 4;
  // The last 2048 of the 8192 taps fall under a cos² fade. The +0.5 keeps every factor strictly
  // between 0 and 1, and the fade prevents a step where the filter is cut off.
  for (int n = 0; n < fade; ++n) {
    const double c = std::cos(0.5 * std::numbers::pi * (n + 0.5) / fade);
    filter[static_cast<std::size_t>(taps - fade + n)] *= static_cast<float>(c * c);
  }
  return filter;
}

}  // namespace

double TVirtualRoomConfig::ResponseAt(double Hz) const {
  if (Response.empty()) return 0.0;
  // Below the first point and above the last, the response stays flat. An empty response means 0
  // dB everywhere.
  if (Hz <= Response.front().first) return Response.front().second;
  if (Hz >= Response.back().first) return Response.back().second;
  const auto upper = std::upper_bound(Response.begin(), Response.end(), Hz,
                                      [](double f, const std::pair<double, double>& p) { return f < p.first; });
  const auto lower = upper - 1;
  // Interpolation runs in dB over log frequency. With points 100:0 and 1000:-20, at 316.2 Hz t is
  // 0.5, giving -10 dB. At an interior point exactly, upper_bound returns the next point, so t is
  // 0.
  const double t = std::log(Hz / lower->first) / std::log(upper->first / lower->first);
  return lower->second + t * (upper->second - lower->second);
}

const std::vector<int>& TVirtualRoomConfig::OctaveCentres() {
  static const std::vector<int> centres{63, 125, 250, 500, 1000, 2000, 4000, 8000};
  return centres;
}

double TVirtualRoomConfig::RT60At(int OctaveCentre) const {
  const auto it = OctaveRT60.find(OctaveCentre);
  // A band without its own rt60_ key uses the global RT60.
  return it != OctaveRT60.end() ? it->second : RT60;
}

void TVirtualRoomConfig::Apply(const std::string& Text) {
  std::stringstream all(Text);
  std::string item;
  // Items are separated by ';' and empty items are skipped. A later key overrides an earlier one,
  // and values set before a throwing item keep their new values.
  while (std::getline(all, item, ';')) {
    item = Trim(item);
    if (item.empty()) continue;
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos) {
      throw TVirtualRoomError("VEMRA_VIRTUAL_ROOM: \"" + item + "\" is not key=value");
    }
    std::string key = Trim(item.substr(0, eq));
    const std::string value = Trim(item.substr(eq + 1));
    // Only the key is lowercased; values are compared as written, so clock=Realtime or noise=OFF
    // are rejected.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    if (key == "rt60") {
      RT60 = ParseRT60(key, value);
    } else if (key.rfind("rt60_", 0) == 0) {
      const std::string band = key.substr(5);
      const auto& centres = OctaveCentres();
      int centre = 0;
      const auto [ptr, ec] = std::from_chars(band.data(), band.data() + band.size(), centre);
      if (ec != std::errc() || ptr != band.data() + band.size() ||
          std::find(centres.begin(), centres.end(), centre) == centres.end()) {
        throw TVirtualRoomError("VEMRA_VIRTUAL_ROOM: unknown octave band in " + key +
                                " (use 63, 125, 250, 500, 1000, 2000, 4000 or 8000)");
      }
      OctaveRT60[centre] = ParseRT60(key, value);
    } else if (key == "noise") {
      // "off" stores -999, and so does any level below -200 dB: the room constructor turns both
      // into no noise at all.
      NoisedBFS = (value == "off") ? -999.0 : ParseNumber(key, value);
      if (NoisedBFS > 0.0) throw TVirtualRoomError("VEMRA_VIRTUAL_ROOM: noise=" + value + " is above 0 dBFS");
    } else if (key == "latency") {
      // Latency is counted in samples, up to 10 s at 192 kHz.
      Latency = ParseInt(key, value, 0, 10 * 192000);
    } else if (key == "gain") {
      GaindB = ParseNumber(key, value);
      if (GaindB < -200.0 || GaindB > 40.0) {
        throw TVirtualRoomError("VEMRA_VIRTUAL_ROOM: gain=" + value + " is outside -200 ... 40 dB");
      }
    } else if (key == "tail") {
      TaildB = ParseNumber(key, value);
      if (TaildB > 0.0 || TaildB < -99.0) {
        throw TVirtualRoomError("VEMRA_VIRTUAL_ROOM: tail=" + value + " is outside -99 ... 0 dB");
      }
    } else if (key == "inputs") {
      Inputs = ParseInt(key, value, 1, 64);
    } else if (key == "outputs") {
      Outputs = ParseInt(key, value, 1, 64);
    } else if (key == "block") {
      Block = ParseInt(key, value, 16, 16384);
    } else if (key == "block_min") {
      BlockMin = ParseInt(key, value, 16, 16384);
    } else if (key == "block_max") {
      BlockMax = ParseInt(key, value, 16, 16384);
    } else if (key == "rates") {
      std::vector<int> rates;
      std::stringstream list(value);
      std::string r;
      while (std::getline(list, r, ',')) rates.push_back(ParseInt(key, Trim(r), 1000, 768000));
      if (rates.empty()) throw TVirtualRoomError("VEMRA_VIRTUAL_ROOM: rates= needs at least one rate");
      Rates = rates;
    } else if (key == "seed") {
      Seed = static_cast<std::uint32_t>(ParseInt(key, value, 0, 2147483647));
    } else if (key == "clock") {
      // Only realtime and free can be chosen here; no key selects the stepped clock.
      if (value == "realtime") {
        Clock = TVirtualClock::RealTime;
      } else if (value == "free") {
        Clock = TVirtualClock::FreeRunning;
      } else {
        throw TVirtualRoomError("VEMRA_VIRTUAL_ROOM: clock=" + value + " (use realtime or free)");
      }
    } else if (key == "fail_after") {
      FailAfterSec = ParseNumber(key, value);
      if (FailAfterSec <= 0.0 || FailAfterSec > 86400.0) {
        throw TVirtualRoomError("VEMRA_VIRTUAL_ROOM: fail_after=" + value + " must be above 0 and at most 86400 s");
      }
    } else if (key == "calibrator") {
      const std::size_t colon = value.find(':');
      if (colon == std::string::npos) {
        throw TVirtualRoomError("VEMRA_VIRTUAL_ROOM: calibrator=" + value + " (use input:level, e.g. 1:-20)");
      }
      CalibratorInput = ParseInput(key, Trim(value.substr(0, colon)));
      CalibratordB = ParseNumber(key, Trim(value.substr(colon + 1)));
      if (CalibratordB < -200.0 || CalibratordB > 0.0) {
        throw TVirtualRoomError("VEMRA_VIRTUAL_ROOM: calibrator=" + value + ": the level is outside -200 ... 0 dB");
      }
    } else if (key == "loop") {
      LoopInput = ParseInput(key, value);
    } else if (key == "response") {
      Response = ParseResponse(value);
    } else {
      throw TVirtualRoomError("VEMRA_VIRTUAL_ROOM: unknown key \"" + key + "\"");
    }
  }
  // These checks come after all keys, because inputs= may follow calibrator=:
  // "calibrator=3:-20;inputs=2" throws. An input number of 0 names no input and is never matched
  // in Process.
  if (CalibratorInput > Inputs || LoopInput > Inputs) {
    throw TVirtualRoomError("VEMRA_VIRTUAL_ROOM: calibrator or loop names input " +
                            std::to_string(std::max(CalibratorInput, LoopInput)) + " of " + std::to_string(Inputs));
  }
  if (CalibratorInput != 0 && CalibratorInput == LoopInput) {
    throw TVirtualRoomError("VEMRA_VIRTUAL_ROOM: calibrator and loop name the same input");
  }
  if (BlockMin > BlockMax) {
    throw TVirtualRoomError("VEMRA_VIRTUAL_ROOM: block_min is larger than block_max");
  }
  // Block is moved into the range: block=4096 with block_max=2048 gives 2048.
  Block = std::clamp(Block, BlockMin, BlockMax);
}

TVirtualRoomConfig TVirtualRoomConfig::FromEnvironment() {
  TVirtualRoomConfig c;
  // When the variable is not set, the defaults stay unchanged.
  if (const char* env = std::getenv("VEMRA_VIRTUAL_ROOM")) c.Apply(env);
  return c;
}

TVirtualRoom::TVirtualRoom(const TVirtualRoomConfig& Config, double SampleRate, int BlockLength)
    : FConfig(Config), FBlock(BlockLength), FRate(SampleRate), FWet(static_cast<std::size_t>(BlockLength)) {
  const auto& centres = TVirtualRoomConfig::OctaveCentres();
  // The longest RT60, across the global value and every band, sets the tail length. The split into
  // bands happens only when some band differs from the global value.
  double longest = Config.RT60;
  bool perBand = false;
  for (int c : centres) {
    longest = std::max(longest, Config.RT60At(c));
    perBand = perBand || Config.RT60At(c) != Config.RT60;
  }
  // The tail runs until it is 100 dB below the direct sound.
  const double decaydB = 100.0 + Config.TaildB;
  // Example: longest 0.5 s, tail=-20 dB, 48000 Hz gives a decay of 80 dB, so 0.5·80/60·48000 =
  // 32000 samples.
  std::size_t tailLength = static_cast<std::size_t>(std::ceil(longest * decaydB / 60.0 * SampleRate));
  // The length is rounded up to an even count of at least 2, so 32001 becomes 32002.
  tailLength = std::max<std::size_t>(tailLength + (tailLength & 1u), 2);

  // The same Seed and Position give the same tail every time. This starting state differs from the
  // ones Reset gives each input's noise.
  std::uint64_t state = (static_cast<std::uint64_t>(Config.Seed + Config.Position) << 32) ^ 0x5EED7A11ull;
  std::vector<float> noise(tailLength);
  for (float& x : noise) x = static_cast<float>(NextGaussian(state));

  const double tailAmp = std::pow(10.0, Config.TaildB / 20.0);
  // k60 is about 6.908, and e^-6.908 equals 10^-3, which is -60 dB. The per-sample step compounds
  // to that after rt60·SampleRate samples.
  const double k60 = 3.0 * std::log(10.0);  // amplitude falls by e^-k60 (60 dB) in one rt60
  std::vector<double> tail(tailLength, 0.0);
  auto addDecaying = [&](const float* band, double rt60, double scale) {
    const double step = std::exp(-k60 / (rt60 * SampleRate));
    double env = tailAmp * step * scale;  // the first tail sample is one sample after the direct sound
    for (std::size_t t = 0; t < tailLength; ++t, env *= step) tail[t] += env * band[t];
  };
  if (!perBand) {
    addDecaying(noise.data(), Config.RT60, 1.0);
  } else {
    const std::size_t bins = tailLength / 2 + 1;
    std::vector<fftwf_complex> spectrum(bins), bandSpectrum(bins);
    std::vector<float> band(tailLength);
    fftwf_plan forward = nullptr, inverse = nullptr;
    {
      const TFftwPlanLock lock;
      forward = fftwf_plan_dft_r2c_1d(static_cast<int>(tailLength), noise.data(), spectrum.data(), FFTW_ESTIMATE);
      inverse = fftwf_plan_dft_c2r_1d(static_cast<int>(tailLength), bandSpectrum.data(), band.data(), FFTW_ESTIMATE);
    }
    fftwf_execute(forward);
    for (std::size_t b = 0; b < centres.size(); ++b) {
      // Band edges sit at centre/√2 and centre·√2 (707 and 1414 Hz for the 1000 Hz band). The 63
      // Hz band reaches down to 0 Hz and the 8000 Hz band up to the top of the spectrum.
      const double lowEdge = b > 0 ? centres[b] / std::numbers::sqrt2 : 0.0;
      const double highEdge = b + 1 < centres.size() ? centres[b] * std::numbers::sqrt2 : 0.0;
      for (std::size_t k = 0; k < bins; ++k) {
        const double f = static_cast<double>(k) * SampleRate / static_cast<double>(tailLength);
        double w = 1.0;
        if (lowEdge > 0.0) w *= UpperWeight(f, lowEdge);
        if (highEdge > 0.0) w *= 1.0 - UpperWeight(f, highEdge);
        bandSpectrum[k][0] = static_cast<float>(spectrum[k][0] * w);
        bandSpectrum[k][1] = static_cast<float>(spectrum[k][1] * w);
      }
      fftwf_execute(inverse);  // overwrites bandSpectrum, which is rebuilt for every band
      // The forward and inverse transforms together scale by tailLength, and the 1/tailLength
      // scale removes that.
      addDecaying(band.data(), Config.RT60At(centres[b]), 1.0 / static_cast<double>(tailLength));
    }
    const TFftwPlanLock lock;
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
  }

  const double gain = std::pow(10.0, Config.GaindB / 20.0);
  const std::size_t latency = static_cast<std::size_t>(Config.Latency);
  FResponse.assign(latency + 1 + tailLength, 0.0f);
  // The direct sound is a single sample at the latency, with the tail right after it. With
  // latency=48 and gain=-6 dB, FResponse[48] is about 0.501, and the response is 49+tailLength
  // samples long.
  FResponse[latency] = static_cast<float>(gain);
  for (std::size_t t = 0; t < tailLength; ++t) FResponse[latency + 1 + t] = static_cast<float>(gain * tail[t]);

  // Both convolvers are built for BlockLength, the frame count that every Process call handles.
  FConvolver = std::make_unique<TPartitionedConvolver>(FResponse, BlockLength);
  if (!Config.Response.empty()) {
    FInterfaceFilter = MinimumPhaseFilter(Config, SampleRate);
    FInterfaceConvolver = std::make_unique<TPartitionedConvolver>(FInterfaceFilter, BlockLength);
    FShaped.resize(static_cast<std::size_t>(BlockLength));
  }
  if (Config.CalibratorInput > 0) {
    // The √2 makes the level the sine's RMS: -20 dB gives a peak of 0.1414 and an RMS of 0.1. The
    // response at 1 kHz is added, so the calibrator is shaped like the rest of the interface.
    FCalibratorAmp = std::numbers::sqrt2 * std::pow(10.0, (Config.CalibratordB + Config.ResponseAt(1000.0)) / 20.0);
    FCalibrator.resize(static_cast<std::size_t>(BlockLength));
  }
  FNoiseAmp = Config.NoisedBFS > -200.0 ? static_cast<float>(std::pow(10.0, Config.NoisedBFS / 20.0)) : 0.0f;
  Reset();
}

TVirtualRoom::~TVirtualRoom() = default;

void TVirtualRoom::Reset() {
  FConvolver->Reset();
  if (FInterfaceConvolver) FInterfaceConvolver->Reset();
  FCalibratorPhase = 0.0;
  // Each input starts its own noise sequence, and every Reset starts them over, so each stream
  // hears the same noise.
  FNoiseState.assign(static_cast<std::size_t>(FConfig.Inputs), 0);
  for (std::size_t k = 0; k < FNoiseState.size(); ++k) {
    FNoiseState[k] = (static_cast<std::uint64_t>(FConfig.Seed + FConfig.Position) << 32) + 0x1000u * (k + 1);
  }
}

void TVirtualRoom::Process(const float* Output1, std::span<float* const> Inputs) {
  const std::size_t n = static_cast<std::size_t>(FBlock);
  // Only output 1 is heard. With a response set, it is shaped first, and both the room and the
  // loop input hear the shaped signal.
  const float* source = Output1;
  if (FInterfaceConvolver) {
    FInterfaceConvolver->Process(Output1, FShaped.data());
    source = FShaped.data();
  }
  FConvolver->Process(source, FWet.data());
  if (!FCalibrator.empty()) {
    const double step = 2.0 * std::numbers::pi * 1000.0 / FRate;
    for (std::size_t j = 0; j < n; ++j) {
      FCalibrator[j] = static_cast<float>(FCalibratorAmp * std::sin(FCalibratorPhase + step * static_cast<double>(j)));
    }
    // Wrapping the phase keeps it below 2π over long runs, so the sine stays accurate. At 48000 Hz
    // the step is 0.1309 rad, and a 1024-frame block advances about 134 rad.
    FCalibratorPhase = std::fmod(FCalibratorPhase + step * static_cast<double>(n), 2.0 * std::numbers::pi);
  }
  for (std::size_t k = 0; k < Inputs.size(); ++k) {
    const int input = static_cast<int>(k) + 1;
    // The loop input hears the signal without the room, the calibrator input hears only the sine,
    // and every other input hears the room.
    const float* heard = input == FConfig.LoopInput         ? source
                         : input == FConfig.CalibratorInput ? FCalibrator.data()
                                                            : FWet.data();
    float* in = Inputs[k];
    // The noise is added on top of what each input hears. Inputs beyond FNoiseState's count, one
    // state per configured input, get no noise.
    if (FNoiseAmp > 0.0f && k < FNoiseState.size()) {
      std::uint64_t& s = FNoiseState[k];
      for (std::size_t j = 0; j < n; ++j) in[j] = heard[j] + FNoiseAmp * static_cast<float>(NextGaussian(s));
    } else {
      std::copy(heard, heard + n, in);
    }
  }
}
