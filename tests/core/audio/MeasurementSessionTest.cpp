#include "audio/TMeasurementSession.h"
#include "audio/TVirtualInterface.h"
#include "room/TSweepRecorder.h"
#include "room/uRT60Complete.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A session on the stepped virtual interface: a room that passes output 1 to every input all but unchanged
// (a tail 99 dB down that dies away in 50 ms, no noise, no delay beyond the one block every round trip
// takes), 1/1-octave engines.
struct TSessionRig {
  std::atomic<std::int32_t> Signal{0};
  TRTPipeline RT{48000.0f};
  TMeasurementSession Session{Signal, &RT};

  explicit TSessionRig(const std::string& Room = "") {
    TVirtualRoomConfig c;
    c.Apply("block=1024;latency=0;noise=off;tail=-99;rt60=0.05;inputs=4;gain=0;" + Room);
    c.Clock = TVirtualClock::Stepped;
    Session.Host().SetVirtualRoom(c);
    Session.Host().SetDriverIndex(0);
    Session.CreateEngines(48000.0, 1, twFast);
  }
  TVirtualInterface& Interface() { return *Session.Host().VirtualInterface(); }
  // Runs Blocks blocks; returns the messages of the given kind.
  int Run(int Blocks, std::uint32_t Kind) {
    int n = 0;
    for (int b = 0; b < Blocks; ++b) {
      Interface().RunBlocks(1);
      while (const auto m = Session.Dispatcher().Messages.Pop()) {
        if (m->Msg == Kind) ++n;
        // The display's part of the hand-over: the frame was taken, the next one is wanted.
        if (m->Msg == WM_BANDLEVELS_READY) Session.Dispatcher().BandDataRequested.store(true);
      }
    }
    return n;
  }
  int Band1k() const {
    const auto& c = Session.Dispatcher().BandCentres;
    for (std::size_t j = 0; j < c.size(); ++j)
      if (std::fabs(c[j] - 1000.0f) < 1.0f) return static_cast<int>(j);
    return -1;
  }
};

}  // namespace

TEST(MeasurementSession, AnalyzerMeasuresTheRoutedInputOfTheMeasuredChannel) {
  TSessionRig rig;
  TMeasurementRequest r;
  r.Analyzer.ChannelInputMap = {0, 3, 1, 2};
  r.Analyzer.MeasuredChannel = 1;  // Ch2, fed from input 4
  r.Analyzer.Weighting = fwA;
  r.Analyzer.LeqWindowSec = 60;
  r.Analyzer.SkipBlocks = 4;
  rig.Session.Prepare(r);
  rig.Session.SetSineFrequency(1000.0);
  rig.Session.SetOutput(TOutputSignal::Sine, -6.0);
  EXPECT_EQ(rig.Signal.load(), 2);
  EXPECT_FLOAT_EQ(rig.Session.Dispatcher().dbAmpPink.load(), 0.501187f);
  rig.Session.Start();
  ASSERT_TRUE(rig.Session.Active());
  // Skip 4: the first hand-over comes in block 3, for channel 2.
  EXPECT_EQ(rig.Run(2, WM_BANDLEVELS_READY), 0);
  EXPECT_EQ(rig.Run(1, WM_BANDLEVELS_READY), 1);
  EXPECT_GE(rig.Run(60, WM_BANDLEVELS_READY), 50);
  const auto& d = rig.Session.Dispatcher();
  EXPECT_EQ(rig.Session.MeasuredChannel(), 1);
  EXPECT_EQ(rig.Session.ChannelInput(1), 3);
  EXPECT_EQ(rig.Session.Engine(1)->Weighting(), fwA);
  EXPECT_EQ(rig.Session.Engine(3)->LeqWindowSec(), 60);
  // A sine of amplitude 0.501 (-6 dB) is -9.03 dBFS in its band (A weighting is 0 dB at 1 kHz); channel 1
  // keeps the floor it was prepared with.
  const int k = rig.Band1k();
  ASSERT_GE(k, 0);
  EXPECT_NEAR(d.BandLevels[1][static_cast<std::size_t>(k)], -9.03f, 0.3f);
  EXPECT_EQ(d.BandLevels[0][static_cast<std::size_t>(k)], -120.0f);
  rig.Session.Stop();
  EXPECT_FALSE(rig.Session.Active());
  EXPECT_FALSE(rig.Session.Host().DriverOpen());
  EXPECT_EQ(rig.Signal.load(), 0);
}

TEST(MeasurementSession, RoomSweepFixesChannelOneWeightingAndSkipAndRecords) {
  TSessionRig rig;
  auto recorder = std::make_shared<TSweepRecorder>(2 * 24000);
  TMeasurementRequest r;
  r.Kind = TMeasurementKind::RoomSweep;
  r.Analyzer.Weighting = fwC;
  r.Analyzer.MeasuredChannel = 3;
  r.Analyzer.SkipBlocks = 50;
  r.Sweep = {100.0f, 10000.0f, 0.5f};
  r.LevelDb = -6.0;
  r.Input = 2;
  r.Recorder = recorder;
  rig.Session.Prepare(r);
  EXPECT_EQ(rig.Signal.load(), 4);
  EXPECT_EQ(rig.Session.MeasuredChannel(), 0);
  EXPECT_EQ(rig.Session.ChannelInput(0), 2);
  EXPECT_EQ(rig.Session.Engine(0)->Weighting(), fwZ);
  EXPECT_EQ(rig.Session.Dispatcher().SkipBlocks.load(), 0);
  ASSERT_TRUE(rig.Session.Sweep());
  EXPECT_EQ(rig.Session.Sweep()->size(), 24000u);
  rig.Session.Start();
  EXPECT_EQ(rig.Run(100, WM_ROOM_RECORDING_DONE), 1);
  EXPECT_EQ(recorder->WriteIndex(), recorder->Length());
  // What input 3 heard is the sweep played at -6 dB one block after it was played (the pre-roll block).
  const auto& rec = recorder->GetBuffer();
  const auto& sweep = *rig.Session.Sweep();
  for (std::size_t j = 0; j < sweep.size(); j += 997)
    ASSERT_NEAR(rec[2 * 1024 + j], 0.501187f * sweep[j], 1e-3f) << j;
  rig.Session.Stop();
}

TEST(MeasurementSession, InterfaceCalibrationPlaysItsSweepOnInputOneAndEnds) {
  TSessionRig rig;
  TMeasurementRequest r;
  r.Kind = TMeasurementKind::InterfaceCalibration;
  r.Analyzer.ChannelInputMap = {3, 3, 3, 3};
  r.Analyzer.TimeWeight = twFast;
  r.Sweep = {200.0f, 2000.0f, 0.1f};  // 4800 samples: 5 blocks
  r.LevelDb = -20.0;
  r.Input = 2;  // not used: the interface is calibrated on input 1
  rig.Session.Prepare(r);
  EXPECT_EQ(rig.Signal.load(), 5);
  EXPECT_EQ(rig.Session.ChannelInput(0), 0);
  EXPECT_EQ(rig.Session.Engine(0)->TimeWeight(), twSlow);
  EXPECT_FLOAT_EQ(rig.Session.Dispatcher().dbAmpPink.load(), 0.1f);
  rig.Session.Start();
  EXPECT_EQ(rig.Run(5, WM_GENERATOR_SWEEP_ENDED), 0);
  EXPECT_EQ(rig.Run(3, WM_GENERATOR_SWEEP_ENDED), 1);
  EXPECT_EQ(rig.Signal.load(), -1);
  rig.Session.Stop();
}

TEST(MeasurementSession, GeneratorOutputIsSetStateFirstAndOffStopsTheSweep) {
  TSessionRig rig;
  rig.Session.SetOutput(TOutputSignal::Sweep, 0.0, {20.0f, 20000.0f, 1.0f});
  EXPECT_EQ(rig.Signal.load(), 5);
  EXPECT_TRUE(rig.RT.SweepActive());
  EXPECT_FLOAT_EQ(rig.Session.Dispatcher().dbAmpPink.load(), 1.0f);
  rig.Session.SetOutput(TOutputSignal::PinkNoise, -200.0);
  EXPECT_EQ(rig.Signal.load(), 1);
  EXPECT_EQ(rig.Session.Dispatcher().dbAmpPink.load(), 0.0f);
  rig.Session.SetOutput(TOutputSignal::Off, -6.0);
  EXPECT_EQ(rig.Signal.load(), 0);
  EXPECT_FALSE(rig.RT.SweepActive());
  EXPECT_EQ(rig.Session.Dispatcher().dbAmpPink.load(), 0.0f);
}

TEST(MeasurementSession, RefusesWhatItCannotMeasure) {
  std::atomic<std::int32_t> signal{0};
  TMeasurementSession bare(signal);  // no sweep source
  TMeasurementRequest r;
  EXPECT_THROW(bare.Prepare(r), std::logic_error);  // no engines yet
  bare.CreateEngines(48000.0, 3, twFast);
  r.Kind = TMeasurementKind::GeneratorSweep;
  EXPECT_THROW(bare.Prepare(r), std::logic_error);
  EXPECT_THROW(bare.SetOutput(TOutputSignal::Sweep, 0.0), std::logic_error);
  // No interface chosen: the host's reason, and nothing left open or armed.
  r.Kind = TMeasurementKind::Analyzer;
  EXPECT_THROW(bare.Prepare(r), TASIOHostError);
  EXPECT_FALSE(bare.Host().DriverOpen());

  TSessionRig rig;
  r.Kind = TMeasurementKind::RoomSweep;  // without a recorder
  EXPECT_THROW(rig.Session.Prepare(r), std::logic_error);
  r.Kind = TMeasurementKind::Analyzer;
  rig.Session.Prepare(r);
  rig.Session.Start();
  EXPECT_THROW(rig.Session.Prepare(r), std::logic_error);
  EXPECT_THROW(rig.Session.CreateEngines(48000.0, 3, twFast), std::logic_error);
  rig.Session.Stop();
}

TEST(MeasurementSession, KnowsWhenTheStreamBrokeOff) {
  TSessionRig rig("fail_after=0.1");  // 4800 samples: 5 blocks
  rig.Session.Prepare({});
  rig.Session.Start();
  EXPECT_TRUE(rig.Session.StreamLost().empty());
  rig.Run(10, 0);
  EXPECT_TRUE(rig.Session.Active());
  EXPECT_NE(rig.Session.StreamLost().find("stopped delivering audio"), std::string::npos) << rig.Session.StreamLost();
  rig.Session.Stop();
  EXPECT_TRUE(rig.Session.StreamLost().empty());
  EXPECT_FALSE(rig.Session.Active());
}

TEST(MeasurementSession, SettingsChangedWhileStoppedApplyAtOnce) {
  TSessionRig rig;
  rig.Session.SetWeighting(fwC);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(rig.Session.Engine(k)->Weighting(), fwC);
  rig.Session.RestartEngines(fwA, 2);
  EXPECT_EQ(rig.Session.Engine(2)->Weighting(), fwA);
  EXPECT_EQ(rig.Session.Engine(1)->Weighting(), fwC);
  rig.Session.SetTimeWeight(twSlow);
  EXPECT_EQ(rig.Session.Engine(3)->TimeWeight(), twSlow);
  rig.Session.SetChannelInput(2, 99);  // beyond the inputs read: the last one
  EXPECT_EQ(rig.Session.ChannelInput(2), TAudioDispatcher::MaxInputs - 1);
}

TEST(MeasurementSession, ResetLeqRMSPeakRestartsThePeakAndKeepsTheLeq) {
  TSessionRig rig;
  rig.Session.Prepare({});
  rig.Session.SetSineFrequency(1000.0);
  rig.Session.SetOutput(TOutputSignal::Sine, -6.0);
  rig.Session.Start();
  rig.Run(20, 0);
  TRTAEngineIEC1& e = *rig.Session.Engine(0);
  float rms = 0, peak = 0, leq = 0, after = 0;
  ASSERT_TRUE(e.GetWeightingValue(exRMS, 0.0f, rms));
  ASSERT_TRUE(e.GetWeightingValue(exPeak, 0.0f, peak));
  ASSERT_TRUE(e.GetWeightingValue(exLeq, 0.0f, leq));
  EXPECT_NEAR(peak, -9.03f, 0.3f);
  // While streaming the engines take the reset at their next block.
  rig.Session.ResetLeqRMSPeak();
  ASSERT_TRUE(e.GetWeightingValue(exPeak, 0.0f, after));
  EXPECT_FLOAT_EQ(after, peak);
  rig.Run(1, 0);
  ASSERT_TRUE(e.GetWeightingValue(exPeak, 0.0f, after));
  EXPECT_LT(after, -9000.0f);
  ASSERT_TRUE(e.GetWeightingValue(exLeq, 0.0f, after));
  EXPECT_NEAR(after, leq, 0.1f);
  rig.Session.Stop();
  // Stopped: at once.
  rig.Session.ResetLeqRMSPeak();
  ASSERT_TRUE(rig.Session.Engine(2)->GetWeightingValue(exPeak, 0.0f, after));
  EXPECT_LT(after, -9000.0f);
}
