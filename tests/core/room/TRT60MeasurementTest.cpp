#include <gtest/gtest.h>

#include "audio/TMeasurementSession.h"
#include "audio/TVirtualInterface.h"
#include "room/TRT60Measurement.h"

namespace {

// One measurement on the stepped virtual interface, run to its end the way the room window does:
// every message of the callback goes to the measurement's handler.
struct TRig {
  std::atomic<std::int32_t> Signal{0};
  TRTPipeline RT{48000.0f};
  TMeasurementSession Session{Signal, &RT};
  TASIOHost& Host = Session.Host();
  TAudioDispatcher& D = Session.Dispatcher();
  TRT60Model Model{RT};
  TRT60Measurement Run{Session, Model};
  int Blocks = 0;

  explicit TRig(const std::string& Room) {
    TVirtualRoomConfig c;
    c.Apply(Room);
    c.Clock = TVirtualClock::Stepped;
    Host.SetVirtualRoom(c);
    Host.SetDriverIndex(0);
    Session.CreateEngines(48000.0, 3, twFast, 1);
  }
  void Measure() {
    Run.Start(-6);
    while (!Run.Finished() && Blocks < 100000) {
      Host.VirtualInterface()->RunBlocks(1);
      ++Blocks;
      while (const auto m = D.Messages.Pop()) Run.HandleMessage(*m);
    }
  }
};

}  // namespace

TEST(RT60Measurement, RecordsPreRollSweepAndTailThenAdds) {
  TRig rig("rt60=0.5;block=1024;noise=-80;inputs=2");
  rig.Model.Messkanal = 1;
  rig.Measure();
  ASSERT_TRUE(rig.Run.Finished());
  EXPECT_EQ(rig.Run.Result().Kind, TRT60MeasurementResult::Added) << rig.Run.Result().Message;
  EXPECT_EQ(rig.Run.SweepSeconds(), 7);
  EXPECT_EQ(rig.Run.SweepStartHz(), 80);
  EXPECT_EQ(rig.Run.SweepStopHz(), 6000);
  // 1 pre-roll block, ceil(336000 / 1024) = 329 sweep blocks, the block in which it ended, then tail
  // blocks until the recorder of twice the sweep (672000 samples) is full: 326 more.
  EXPECT_EQ(rig.Blocks, 1 + 329 + 1 + 326);
  EXPECT_EQ(rig.Run.RecordedSamples(), rig.Run.ExpectedSamples());
  EXPECT_EQ(rig.Run.ExpectedSamples(), 2 * 336000);
  EXPECT_FALSE(rig.Host.Active());
  EXPECT_EQ(rig.Signal.load(), 0);
  ASSERT_EQ(rig.Model.MeasurementCount(), 1);
  EXPECT_EQ(rig.Model.Messdaten()[1].stTExt, "Room A MicIn:2");
  EXPECT_NEAR(rig.Model.Average().T20_sec, 0.5, 0.5 * 0.05);
  EXPECT_EQ(rig.Model.Messdaten()[1].SweepIRBand, rig.Run.ImpulseResponse());
  EXPECT_TRUE(rig.Model.MeasurementsUnsaved);
}

// On the virtual interface the position to be measured chooses the realisation of the room: the second
// position of a room is what the first position of the same room with the next seed hears.
TEST(RT60Measurement, EachPositionHearsTheRoomWithTheNextSeed) {
  TRig twoPositions("rt60=0.3;noise=-70;seed=5"), nextSeed("rt60=0.3;noise=-70;seed=6");
  for (TRig* r : {&twoPositions, &nextSeed}) r->Host.SetBufferSize(512);
  twoPositions.Measure();
  EXPECT_EQ(twoPositions.Host.VirtualRoom().Position, 0u);
  twoPositions.Measure();
  EXPECT_EQ(twoPositions.Host.VirtualRoom().Position, 1u);
  nextSeed.Measure();
  ASSERT_EQ(twoPositions.Model.MeasurementCount(), 2);
  ASSERT_EQ(nextSeed.Model.MeasurementCount(), 1);
  EXPECT_NE(twoPositions.Model.Messdaten()[1].SweepIRBand, twoPositions.Model.Messdaten()[2].SweepIRBand);
  EXPECT_EQ(twoPositions.Model.Messdaten()[2].SweepIRBand, nextSeed.Model.Messdaten()[1].SweepIRBand);
  // The block length chosen for the interface stays.
  EXPECT_EQ(twoPositions.Host.BufferSize(), 512);
}

// A user interface that reads no message while the whole recording runs (256-sample blocks: 2600 of
// them, more than the message queue holds) still finishes the measurement when it looks, with the level
// range of every block recorded, as if it had read each block's message.
TEST(RT60Measurement, UserInterfaceThatStallsThroughTheRecordingLosesNothing) {
  TRig stalled("rt60=0.5;block=256;noise=-80"), reading("rt60=0.5;block=256;noise=-80");
  reading.Measure();
  ASSERT_TRUE(reading.Run.Finished());
  stalled.Run.Start(-6);
  while (stalled.Signal.load() != -1 && stalled.Blocks < 100000) {
    stalled.Host.VirtualInterface()->RunBlocks(1);
    ++stalled.Blocks;
  }
  EXPECT_EQ(stalled.Blocks, reading.Blocks);
  while (const auto m = stalled.D.Messages.Pop()) stalled.Run.HandleMessage(*m);
  ASSERT_TRUE(stalled.Run.Finished());
  EXPECT_EQ(stalled.Run.Result().Kind, TRT60MeasurementResult::Added) << stalled.Run.Result().Message;
  EXPECT_EQ(stalled.Run.Result().LevelMax, reading.Run.Result().LevelMax);
  EXPECT_EQ(stalled.Run.Result().LevelMin, reading.Run.Result().LevelMin);
  EXPECT_GE(stalled.Run.Result().LevelMax - stalled.Run.Result().LevelMin, 30);
  EXPECT_EQ(stalled.D.Messages.DroppedCount(), 0u);
}

TEST(RT60Measurement, NoisyInputIsRefusedAndAddsNothing) {
  TRig rig("rt60=0.5;block=512;noise=-25");
  rig.Model.SetRoomType(Room_Klassenzimmer);  // 10 s sweep
  rig.Measure();
  ASSERT_TRUE(rig.Run.Finished());
  EXPECT_EQ(rig.Run.SweepSeconds(), 10);
  EXPECT_EQ(rig.Run.Result().Kind, TRT60MeasurementResult::Refused);
  EXPECT_EQ(rig.Run.Result().Message.rfind("Delta = (Signal - Noise floor) to low.", 0), 0u);
  EXPECT_LT(rig.Run.Result().LevelMax - rig.Run.Result().LevelMin, 30);
  EXPECT_EQ(rig.Model.MeasurementCount(), 0);
  EXPECT_TRUE(rig.Run.ImpulseResponse().empty());
}

// A recording that reaches full scale (at or above 0.999) is refused, not analysed: its clipping would
// spread over the whole deconvolved response.
TEST(RT60Measurement, ClippedRecordingIsRefused) {
  TRig rig("rt60=0.3;block=1024;noise=-80;gain=6");
  rig.Measure();
  ASSERT_TRUE(rig.Run.Finished());
  EXPECT_EQ(rig.Run.Result().Kind, TRT60MeasurementResult::Refused);
  EXPECT_EQ(rig.Run.Result().Message.rfind("The sweep recording is clipped: ", 0), 0u) << rig.Run.Result().Message;
  EXPECT_EQ(rig.Model.MeasurementCount(), 0);

  std::vector<float> rec(1000, 0.5f);
  EXPECT_FALSE(TRT60Measurement::ClippingMessage(rec));
  rec[10] = 0.9989f;
  EXPECT_FALSE(TRT60Measurement::ClippingMessage(rec));
  rec[11] = -0.999f;
  EXPECT_EQ(TRT60Measurement::ClippingMessage(rec).value_or(""),
            "The sweep recording is clipped: 1 sample reaches full scale. Lower the sweep level or the input gain "
            "and measure again.");
  rec[12] = 3.0f;
  EXPECT_NE(TRT60Measurement::ClippingMessage(rec).value_or("").find("2 samples reach"), std::string::npos);
}
