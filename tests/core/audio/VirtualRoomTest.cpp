#include "audio/TPartitionedConvolver.h"
#include "audio/TVirtualRoom.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Reverberation time of Signal[From ...] as a room measurement takes it: backward-integrated energy,
// straight-line fit of its level between -5 dB and -35 dB.
double FitRT60(const std::vector<double>& Signal, std::size_t From, double Rate) {
  std::vector<double> s(Signal.size() + 1, 0.0);
  for (std::size_t i = Signal.size(); i-- > From;) s[i] = s[i + 1] + Signal[i] * Signal[i];
  double n = 0, mt = 0, ml = 0, stt = 0, stl = 0;
  for (std::size_t i = From; i < Signal.size(); ++i) {
    const double l = 10 * std::log10(s[i] / s[From]);
    if (l > -5) continue;
    if (l < -35) break;
    const double t = static_cast<double>(i - From) / Rate;
    n += 1, mt += t, ml += l, stt += t * t, stl += t * l;
  }
  const double slope = (stl - mt * ml / n) / (stt - mt * mt / n);
  return -60.0 / slope;
}

// Keeps the inner part of the octave band around Centre: a zero-phase Hann window over +-1/3 octave in
// log frequency (smooth, so the filter itself rings only for a few milliseconds).
std::vector<double> OctaveCore(const std::vector<float>& X, double Centre, double Rate) {
  const int n = static_cast<int>(2 * X.size());  // zero-padded: the filter's ringing does not wrap around
  std::vector<float> in(X.begin(), X.end()), out(2 * X.size());
  in.resize(out.size(), 0.0f);
  std::vector<fftwf_complex> bins(out.size() / 2 + 1);
  fftwf_plan f = fftwf_plan_dft_r2c_1d(n, in.data(), bins.data(), FFTW_ESTIMATE);
  fftwf_execute(f);
  fftwf_destroy_plan(f);
  for (std::size_t k = 0; k < bins.size(); ++k) {
    const double hz = static_cast<double>(k) * Rate / n;
    const double x = hz > 0 ? std::log2(hz / Centre) / (1.0 / 3.0) : 2.0;
    const double w = std::abs(x) < 1 ? std::pow(std::cos(0.5 * std::numbers::pi * x), 2) : 0.0;
    bins[k][0] = static_cast<float>(bins[k][0] * w);
    bins[k][1] = static_cast<float>(bins[k][1] * w);
  }
  fftwf_plan b = fftwf_plan_dft_c2r_1d(n, bins.data(), out.data(), FFTW_ESTIMATE);
  fftwf_execute(b);
  fftwf_destroy_plan(b);
  return std::vector<double>(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(X.size()));
}

}  // namespace

TEST(VirtualRoomConfig, ReadsEveryKey) {
  TVirtualRoomConfig c;
  c.Apply(" rt60=1.5; noise=-70 ;latency=100;gain=-6;tail=-30;inputs=8;outputs=4;block=512;block_min=128;"
          "block_max=2048;rates=44100, 96000;seed=9;clock=free;rt60_125=2.5;RT60_8000=0.4;fail_after=2.5");
  EXPECT_DOUBLE_EQ(c.RT60, 1.5);
  EXPECT_DOUBLE_EQ(c.NoisedBFS, -70);
  EXPECT_EQ(c.Latency, 100);
  EXPECT_DOUBLE_EQ(c.GaindB, -6);
  EXPECT_DOUBLE_EQ(c.TaildB, -30);
  EXPECT_EQ(c.Inputs, 8);
  EXPECT_EQ(c.Outputs, 4);
  EXPECT_EQ(c.Block, 512);
  EXPECT_EQ(c.BlockMin, 128);
  EXPECT_EQ(c.BlockMax, 2048);
  EXPECT_EQ(c.Rates, (std::vector<int>{44100, 96000}));
  EXPECT_EQ(c.Seed, 9u);
  EXPECT_EQ(c.Clock, TVirtualClock::FreeRunning);
  EXPECT_DOUBLE_EQ(c.RT60At(125), 2.5);
  EXPECT_DOUBLE_EQ(c.RT60At(8000), 0.4);
  EXPECT_DOUBLE_EQ(c.RT60At(1000), 1.5);
  EXPECT_DOUBLE_EQ(c.FailAfterSec, 2.5);
  c.Apply("noise=off");
  EXPECT_LE(c.NoisedBFS, -200);
}

TEST(VirtualRoomConfig, RefusesBadInputWithTheKeyInTheMessage) {
  const char* bad[] = {"rt60=abc", "rt60=0", "rt60_100=1", "inputs=0", "inputs=8.5", "block=7", "colour=red",
                       "rates=", "rates=48000,x", "clock=slow", "justakey", "tail=5", "block_min=4096;block_max=512",
                       "gain=1000", "noise=400", "gain=nan", "fail_after=0", "fail_after=-1",
                       "fail_after=soon"};
  for (const char* text : bad) {
    TVirtualRoomConfig c;
    try {
      c.Apply(text);
      ADD_FAILURE() << text << " was accepted";
    } catch (const TVirtualRoomError& e) {
      EXPECT_NE(std::string(e.what()).find("VEMRA_VIRTUAL_ROOM"), std::string::npos) << e.what();
    }
  }
}

TEST(PartitionedConvolver, EqualsDirectConvolution) {
  std::mt19937 rng(3);
  std::normal_distribution<float> g;
  const int block = 64;
  std::vector<float> h(700, 0.0f);  // first two partitions silent (a delay), then a response
  for (std::size_t i = 150; i < h.size(); ++i) h[i] = g(rng);
  std::vector<float> x(block * 20);
  for (float& v : x) v = g(rng);
  TPartitionedConvolver conv(h, block);
  EXPECT_EQ(conv.PartitionCount(), 11u);
  std::vector<float> y(x.size());
  for (std::size_t b = 0; b < x.size(); b += block) conv.Process(&x[b], &y[b]);
  for (std::size_t n = 0; n < x.size(); ++n) {
    double ref = 0;
    for (std::size_t k = 0; k < h.size() && k <= n; ++k) ref += static_cast<double>(h[k]) * x[n - k];
    ASSERT_NEAR(y[n], ref, 2e-4 * (1 + std::abs(ref))) << "sample " << n;
  }
}

TEST(VirtualRoom, DirectSoundThenTailOfTheConfiguredReverberationTime) {
  TVirtualRoomConfig c;
  c.Apply("rt60=0.6;latency=300;gain=-6;tail=-20");
  TVirtualRoom room(c, 48000, 256);
  const auto& ir = room.ImpulseResponse();
  for (std::size_t i = 0; i < 300; ++i) ASSERT_EQ(ir[i], 0.0f);
  EXPECT_NEAR(ir[300], 0.501187f, 1e-6);
  // The tail's first samples have a standard deviation of tail + gain = -26 dB.
  double e = 0;
  for (std::size_t i = 301; i < 301 + 480; ++i) e += ir[i] * ir[i];
  EXPECT_NEAR(10 * std::log10(e / 480), -26.0, 1.0);
  // It runs until 100 dB below the direct sound: 80 dB of decay at 60 dB per 0.6 s.
  EXPECT_NEAR(static_cast<double>(ir.size() - 301) / 48000, 0.8, 0.01);
  std::vector<double> tail(ir.begin() + 301, ir.end());
  EXPECT_NEAR(FitRT60(tail, 0, 48000), 0.6, 0.02);
}

TEST(VirtualRoom, EveryOctaveDecaysWithItsOwnTime) {
  TVirtualRoomConfig c;
  c.Apply("rt60=0.8;rt60_125=2.0;rt60_500=1.2;rt60_4000=0.5;latency=0");
  TVirtualRoom room(c, 48000, 1024);
  const auto& ir = room.ImpulseResponse();
  std::vector<float> tail(ir.begin() + 1, ir.end());
  for (auto [centre, rt] : std::vector<std::pair<double, double>>{{125, 2.0}, {250, 0.8}, {500, 1.2}, {1000, 0.8},
                                                                 {4000, 0.5}, {8000, 0.8}}) {
    const auto band = OctaveCore(tail, centre, 48000);
    // Skip the first 50 ms (the band filter's own ringing at the start). A single decay of band-limited
    // noise scatters by a few per cent around its true time, as in any room measurement.
    EXPECT_NEAR(FitRT60(band, 2400, 48000), rt, 0.06 * rt) << centre << " Hz";
  }
}

TEST(VirtualRoom, InputsHearOutputOneAndTheirOwnSeededNoise) {
  TVirtualRoomConfig c;
  c.Apply("rt60=0.3;noise=-40;latency=10;tail=-99;seed=4;inputs=2;gain=0");
  const int n = 128;
  TVirtualRoom a(c, 48000, n), b(c, 48000, n);
  std::vector<float> out(n, 0.0f), in0(n), in1(n), again0(n), again1(n);
  out[5] = 1.0f;
  std::vector<float*> ins{in0.data(), in1.data()}, agains{again0.data(), again1.data()};
  a.Process(out.data(), ins);
  b.Process(out.data(), agains);
  EXPECT_EQ(in0, again0);  // same seed, same noise
  EXPECT_NE(in0, in1);  // every input has its own noise
  // The impulse arrives after the delay, over a noise floor of -40 dBFS RMS.
  EXPECT_NEAR(in0[15], 1.0f, 0.05f);
  double e = 0;
  for (int j = 20; j < n; ++j) e += in1[j] * in1[j];
  EXPECT_NEAR(10 * std::log10(e / (n - 20)), -40.0, 1.5);
}

TEST(VirtualRoomConfig, ReadsTheCalibrationKeys) {
  TVirtualRoomConfig c;
  c.Apply("calibrator=2:-20; loop=1; response=20:-6, 100:0,10000:0,20000:-3");
  EXPECT_EQ(c.CalibratorInput, 2);
  EXPECT_DOUBLE_EQ(c.CalibratordB, -20);
  EXPECT_EQ(c.LoopInput, 1);
  ASSERT_EQ(c.Response.size(), 4u);
  // Log-frequency interpolation, the end levels held beyond the ends.
  const std::pair<double, double> known[] = {{10, -6},  {20, -6}, {std::sqrt(20.0 * 100.0), -3}, {100, 0}, {1000, 0},
                                             {10000 * std::numbers::sqrt2, -1.5}, {20000, -3}, {24000, -3}};
  for (auto [hz, db] : known) EXPECT_NEAR(c.ResponseAt(hz), db, 1e-9) << hz;
  EXPECT_DOUBLE_EQ(TVirtualRoomConfig{}.ResponseAt(1000), 0.0);
  const char* bad[] = {"calibrator=1", "calibrator=0:-20", "calibrator=5:-20", "calibrator=1:3", "calibrator=x:-20",
                       "loop=0", "loop=9", "response=", "response=100:0,50:1", "response=100", "response=0:1",
                       "response=100:x", "response=100:60", "calibrator=2:-20;loop=2", "inputs=2;loop=3"};
  for (const char* text : bad) {
    TVirtualRoomConfig b;
    EXPECT_THROW(b.Apply(text), TVirtualRoomError) << text;
  }
}

namespace {

// RMS level in dB of In[From ...].
double LevelDb(const std::vector<float>& In, std::size_t From) {
  double e = 0;
  for (std::size_t j = From; j < In.size(); ++j) e += static_cast<double>(In[j]) * In[j];
  return 10 * std::log10(e / static_cast<double>(In.size() - From));
}

// Plays a sine of amplitude 1 at Hz on output 1 for Blocks blocks and returns what input Input (0-based)
// heard.
std::vector<float> Hear(TVirtualRoom& Room, int Inputs, int Input, double Hz, int Blocks) {
  const int n = Room.BlockLength();
  std::vector<std::vector<float>> ins(static_cast<std::size_t>(Inputs), std::vector<float>(n));
  std::vector<float*> ptrs;
  for (auto& in : ins) ptrs.push_back(in.data());
  std::vector<float> out(n), heard;
  for (int b = 0; b < Blocks; ++b) {
    for (int j = 0; j < n; ++j) out[j] = static_cast<float>(std::sin(2 * std::numbers::pi * Hz * (b * n + j) / 48000));
    Room.Process(out.data(), ptrs);
    heard.insert(heard.end(), ins[static_cast<std::size_t>(Input)].begin(), ins[static_cast<std::size_t>(Input)].end());
  }
  return heard;
}

}  // namespace

TEST(VirtualRoom, TheInterfaceResponseShapesWhatTheLoopHears) {
  TVirtualRoomConfig c;
  c.Apply("response=20:-6,100:0,10000:0,20000:-3;loop=1;noise=off;rt60=0.2");
  TVirtualRoom room(c, 48000, 1024);
  // The filter itself: its magnitude at sixth-octave centres from 25 Hz to 20 kHz.
  const auto& h = room.InterfaceFilter();
  ASSERT_FALSE(h.empty());
  for (double f = 25.0; f < 20500.0; f *= std::pow(2.0, 1.0 / 6.0)) {
    double re = 0, im = 0;
    for (std::size_t n = 0; n < h.size(); ++n) {
      re += h[n] * std::cos(2 * std::numbers::pi * f * static_cast<double>(n) / 48000);
      im -= h[n] * std::sin(2 * std::numbers::pi * f * static_cast<double>(n) / 48000);
    }
    ASSERT_NEAR(10 * std::log10(re * re + im * im), c.ResponseAt(f), 0.05) << f << " Hz";
  }
  // Minimum phase: the energy comes at once, not after a delay of half the filter.
  double early = 0, all = 0;
  for (std::size_t n = 0; n < h.size(); ++n) (n < 480 ? early : all) += h[n] * h[n];
  EXPECT_GT(early / (early + all), 0.95);
  // Through the stream: a sine on the loop input reads the response's level (after settling).
  for (double f : {31.5, 63.0, 1000.0, 12500.0, 16000.0}) {
    room.Reset();
    const auto heard = Hear(room, c.Inputs, 0, f, 40);
    EXPECT_NEAR(LevelDb(heard, 20 * 1024) + 3.0103, c.ResponseAt(f), 0.05) << f << " Hz";
  }
}

TEST(VirtualRoom, TheCalibratorIsAContinuousSineOfItsLevel) {
  TVirtualRoomConfig c;
  c.Apply("calibrator=2:-20;noise=off;inputs=3;gain=0");
  TVirtualRoom room(c, 48000, 100);  // 100 samples: the 1 kHz period does not fit a block
  const auto heard = Hear(room, 3, 1, 250.0, 30);
  const double amp = std::numbers::sqrt2 * 0.1;
  for (std::size_t j = 0; j < heard.size(); ++j) {
    ASSERT_NEAR(heard[j], amp * std::sin(2 * std::numbers::pi * 1000.0 * static_cast<double>(j) / 48000), 1e-5) << j;
  }
  EXPECT_NEAR(LevelDb(heard, 0), -20.0, 0.01);
  // The other inputs hear the room (the 250 Hz sine), not the calibrator.
  EXPECT_GT(LevelDb(Hear(room, 3, 2, 250.0, 30), 1000), -10.0);
  // The calibrator takes the interface's level at 1 kHz.
  c.Apply("response=500:0,1000:-3,2000:0");
  TVirtualRoom shaped(c, 48000, 256);
  EXPECT_NEAR(LevelDb(Hear(shaped, 3, 1, 250.0, 20), 0), -23.0, 0.01);
}
