// What the later windows build on: the message router's typed signals, and a module window taking part in
// the analyzer's measurements through TAnalyzerControl and TAnalyzerModule, on the virtual interface.
#include "AnalyzerTestAccess.h"

#include "analyzer/TAnalyzerModule.h"
#include "room/TSweepRecorder.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using guitest::A;

// A module that runs the procedure it is given and notes what the analyzer tells it.
struct TProbeModule : TAnalyzerModule
{
  TAnalyzerControl& Analyzer;
  std::function<bool(TMeasurementRequest&)> Prepare;
  int Starts = 0, Frames = 0, Readouts = 0, Stops = 0, UnitChanges = 0;
  explicit TProbeModule(TAnalyzerControl& a) : Analyzer(a) { Analyzer.Attach(*this); }
  ~TProbeModule() override { Analyzer.Detach(*this); }
  bool PrepareStart(TMeasurementRequest& Request) override
  {
    ++Starts;
    return Prepare ? Prepare(Request) : true;
  }
  void FrameShown(const std::optional<TBroadbandLevels>& Readout) override
  {
    ++Frames;
    Readouts += Readout.has_value();
  }
  void MeasurementStopped() override { ++Stops; }
  void UnitChanged() override { ++UnitChanges; }
};

}  // namespace

class TestProgramWindows : public QObject
{
  Q_OBJECT

private slots:
  void init()
  {
    qputenv("VEMRA_VIRTUAL_ROOM", "clock=realtime;noise=-60;rt60=0.1;latency=0");
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n[RTA]\nOctave=1\n");
    A::ResetBufferAdvice();
  }

  void RouterTurnsEveryMessageIntoItsSignal()
  {
    guitest::Script();
    guitest::TProgram program;
    TAudioMessageRouter& router = program.Windows->Router();
    QSignalSpy bands(&router, &TAudioMessageRouter::BandLevelsReady);
    QSignalSpy done(&router, &TAudioMessageRouter::RoomRecordingDone);
    QSignalSpy ended(&router, &TAudioMessageRouter::GeneratorSweepEnded);
    QSignalSpy level(&router, &TAudioMessageRouter::RoomLevel);
    TAudioMessageQueue& queue = program.Windows->Session().Dispatcher().Messages;
    queue.Post(WM_ROOM_LEVEL_METER);
    queue.Post(WM_ROOM_LEVEL_METER);
    queue.Post(WM_BANDLEVELS_READY, 2);
    queue.Post(WM_ROOM_RECORDING_DONE);
    queue.Post(WM_GENERATOR_SWEEP_ENDED);
    queue.Post(0x999);  // not ours: passed over
    // The wake-up reaches the router through the event loop.
    QVERIFY(guitest::WaitFor([&] { return ended.count() == 1; }, 2000));
    QCOMPARE(level.count(), 2);
    QCOMPARE(bands.count(), 1);
    QCOMPARE(bands.first().first().toInt(), 2);
    QCOMPARE(done.count(), 1);
    QVERIFY(!queue.Pop());
  }

  void AModuleTakesPartInStartFramesAndStop()
  {
    guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    A::Activate(w);
    TProbeModule module(w);
    w.PressStart(true);
    QVERIFY(w.Measuring());
    QVERIFY(guitest::WaitFrames(w, 10));
    QCOMPARE(module.Starts, 1);
    QVERIFY(module.Frames >= 10);
    QVERIFY(module.Readouts > 0);
    w.SetUnit(2, true);
    QCOMPARE(module.UnitChanges, 1);
    QVERIFY(guitest::StopAndWait(w));
    QCOMPARE(module.Stops, 1);
    // A module that refuses cancels the start.
    module.Prepare = [](TMeasurementRequest&) { return false; };
    w.PressStart(true);
    QVERIFY(!w.Measuring());
    QVERIFY(!A::Start(w)->isChecked());
    QCOMPARE(module.Stops, 1);
  }

  void AModuleRunsAGeneratorSweepAndHearsItEnd()
  {
    guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    A::Activate(w);
    TProbeModule module(w);
    // As the generator does: its sweep plays at the next start; when it has ended the analyzer stops.
    module.Prepare = [](TMeasurementRequest& r) {
      r.Kind = TMeasurementKind::GeneratorSweep;
      r.Sweep = {200.0f, 2000.0f, 0.3f};
      r.LevelDb = -6.0;
      return true;
    };
    QObject::connect(&program.Windows->Router(), &TAudioMessageRouter::GeneratorSweepEnded, &w,
                     [&] { w.PressStart(false); });
    w.PressStart(true);
    QVERIFY(w.Measuring());
    QCOMPARE(IniData.Pnoise_Testsignal.load(), 5);
    QVERIFY(guitest::WaitFor([&] { return !w.Measuring(); }, 5000));
    QCOMPARE(module.Stops, 1);
  }

  void AModuleSetsTheAnalyzerForItsRoomSweep()
  {
    guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    A::Activate(w);
    TProbeModule module(w);
    auto recorder = std::make_shared<TSweepRecorder>(2 * 48000);
    // As the room window does: Z weighting, the input on channel 1, channel 1 measured, shown in the boxes.
    module.Prepare = [&](TMeasurementRequest& r) {
      module.Analyzer.SetWeightingIndex(0);
      module.Analyzer.SetChannelInput(0, 2);
      module.Analyzer.SetMeasuredChannel(0);
      r.Kind = TMeasurementKind::RoomSweep;
      r.Sweep = {100.0f, 5000.0f, 1.0f};
      r.LevelDb = -6.0;
      r.Input = 2;
      r.Recorder = recorder;
      return true;
    };
    guitest::Choose(w, "cbACZ_Gewichtung", 1);
    guitest::Choose(w, "cbCHannelMEss", 3);
    QSignalSpy done(&program.Windows->Router(), &TAudioMessageRouter::RoomRecordingDone);
    QSignalSpy levels(&program.Windows->Router(), &TAudioMessageRouter::RoomLevel);
    w.PressStart(true);
    QVERIFY(w.Measuring());
    QCOMPARE(guitest::Find<QComboBox>(w, "cbACZ_Gewichtung")->currentText(), QString("Z"));
    QCOMPARE(guitest::Find<QComboBox>(w, "cbCHannelMEss1")->currentText(), QString("In3"));
    QCOMPARE(w.MeasuredChannel(), 0);
    QVERIFY(done.wait(10000));
    // A level message for the pre-roll block and each block of the one-second sweep (at least 47 when the
    // window keeps up), fewer when it was late: a level message is not queued behind an unread one (its
    // blocks' extremes wait in the dispatcher together).
    QVERIFY(levels.count() >= 1);
    QCOMPARE(recorder->WriteIndex(), recorder->Length());
    QVERIFY(guitest::StopAndWait(w));
  }

  void ModuleButtonsOpenTheirWindowsAfterTheAnalyzersPart()
  {
    TScriptedMessageService* script = guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    A::Activate(w);
    auto* room = guitest::Find<QToolButton>(w, "sbModul_RoomAnalyzer");
    auto* setup = w.findChild<QAction*>("Settings1");
    // The window owner gives every module its opener; a test's opener stands in for it.
    QVERIFY(room->isEnabled());
    QVERIFY(setup->isEnabled());
    int roomOpened = 0, setupOpened = 0;
    bool measuringWhenSetupOpened = true;
    w.SetModuleOpener(TFMAnalyzer::TModule::Room, [&] { ++roomOpened; });
    w.SetModuleOpener(TFMAnalyzer::TModule::Setup, [&] {
      ++setupOpened;
      measuringWhenSetupOpened = A::Start(w)->isChecked();
    });
    QVERIFY(room->isEnabled());
    QVERIFY(setup->isEnabled());
    room->click();
    QCOMPARE(roomOpened, 1);
    // The setup opens with the measurement stopped.
    w.PressStart(true);
    QVERIFY(w.Measuring());
    setup->trigger();
    QCOMPARE(setupOpened, 1);
    QVERIFY(!measuringWhenSetupOpened);
    QVERIFY(guitest::WaitFor([&] { return !w.Measuring(); }, 3000));
    // Without a usable interface the room does not open and the user is told why.
    A::Start(w)->setEnabled(false);
    const size_t before = script->Entries().size();
    room->click();
    QCOMPARE(roomOpened, 1);
    QCOMPARE(script->Entries().size(), before + 1);
    QVERIFY(script->Entries().back().Text.startsWith("Audio interface not connected! Virtual interface"));
  }
};

VEMRA_GUI_TEST_MAIN(TestProgramWindows)
#include "TestProgramWindows.moc"
