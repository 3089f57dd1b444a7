// Room measurements survive a crash: a program killed with SIGKILL after two measurements in the room
// window offers them at the next start and restores both; No, a save and a clean close remove them.
// The killed program is this test program itself, started again as a child with --measure-and-wait.
#include "RoomTestAccess.h"

#include "io/ini_data.h"
#include "room/TRoomRecovery.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <iostream>

namespace {

using guitest::A;
using guitest::R;

constexpr const char* kChildArgument = "--measure-and-wait";

void SetUp()
{
  qputenv("VEMRA_VIRTUAL_ROOM", "clock=free");
  guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n[RTA]\nOctave=4\n");
}

// What a measurement is: its values and band values, as JSON.
nlohmann::json Values(const tMessdatensatz& m)
{
  return {{"T20", m.T20_sec}, {"T30", m.T30_sec}, {"EDT", m.EDT_sec}, {"C50", m.C50_dB}, {"C80", m.C80_dB},
          {"ts", m.ts_ms},    {"t20", m.t20arr},  {"t30", m.t30arr},  {"C80s", m.C80Arr}, {"note", m.stTExt}};
}

// The child: the program with the room window, two measurements through the window's Start on the virtual
// interface; their values go to stdout, then the program waits to be killed.
int MeasureAndWait()
{
  guitest::Script();
  guitest::TProgram program;
  A::Activate(program.W());
  guitest::Click(program.W(), "sbModul_RoomAnalyzer");
  TRT60f& room = program.Windows->Room();
  nlohmann::json measured = nlohmann::json::array();
  for (int k = 1; k <= 2; ++k) {
    guitest::Click(room, "sbRT60MessenStart");
    if (!guitest::WaitFor([&] { return R::Model(room).MeasurementCount() == k && !R::Run(room).Running(); }, 240000))
      return 3;
    measured.push_back(Values(R::Model(room).Messdaten()[static_cast<std::size_t>(k)]));
  }
  std::cout << measured.dump() << std::endl;
  return QApplication::exec();
}

// Equal up to the last digits a different order of summation may change.
bool Close(const nlohmann::json& a, const nlohmann::json& b)
{
  if (a.is_array()) {
    if (!b.is_array() || a.size() != b.size())
      return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!Close(a[i], b[i]))
        return false;
    return true;
  }
  if (a.is_number())
    return b.is_number() && std::abs(a.get<double>() - b.get<double>()) <= 1e-6 * std::max(1.0, std::abs(a.get<double>()));
  return a == b;
}

// A recovery file of one measurement, as a finished measurement in the room window leaves it.
void StoreOneMeasurement()
{
  TRTPipeline rt(48000.0f);
  TRT60Model model(rt);
  QVERIFY(model.RT60Messen(guitest::DecayingNoise(0.5, 1), 48000.0f).Added);
  TRoomRecovery().Store(model);
  QVERIFY(TRoomRecovery().Pending());
}

}  // namespace

class TestRoomRecovery : public QObject
{
  Q_OBJECT

private slots:
  void init()
  {
    SetUp();
    TRoomRecovery().Discard();
  }

  void AKilledProgramsMeasurementsAreRestoredAtTheNextStart()
  {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {kChildArgument});
    QVERIFY(child.waitForStarted());
    QByteArray out;
    QVERIFY(guitest::WaitFor(
        [&] {
          out += child.readAllStandardOutput();
          return out.contains('\n') || child.state() == QProcess::NotRunning;
        },
        480000));
    QVERIFY2(child.state() == QProcess::Running, out.constData());
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const nlohmann::json measured = nlohmann::json::parse(out.left(out.indexOf('\n')).toStdString());
    QCOMPARE(measured.size(), size_t{2});

    // The next start asks, with the time of the last measurement.
    const std::optional<std::time_t> written = TRoomRecovery().Pending();
    QVERIFY(written);
    TScriptedMessageService* script = guitest::Script();
    script->QueueAnswer(TMsgResult::Yes);
    guitest::TProgram program;
    program.Windows->Show();
    TRT60f& room = program.Windows->Room();
    QVERIFY(guitest::WaitFor([&] { return room.isVisible() && R::Model(room).MeasurementCount() == 2; }, 60000));
    QVERIFY(!script->Entries().empty());
    const TScriptedMessageService::TEntry& question = script->Entries().front();
    QCOMPARE(question.Kind, TMsgKind::Confirmation);
    QCOMPARE(question.Text, QString::fromStdString(TRoomRecovery::Question(*written)));
    QVERIFY2(QRegularExpression("^Restore the room measurements of \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\\?$")
                 .match(question.Text)
                 .hasMatch(),
             qPrintable(question.Text));
    QCOMPARE(script->Entries().size(), size_t{1});

    // Both measurements as they were measured, not saved.
    for (std::size_t k = 0; k < 2; ++k) {
      const nlohmann::json restored = Values(R::Model(room).Messdaten()[k + 1]);
      QVERIFY2(Close(measured[k], restored), (measured[k].dump() + "\n" + restored.dump()).c_str());
    }
    QVERIFY(R::Model(room).MeasurementsUnsaved);
    QCOMPARE(guitest::Find<QLabel>(room, "lbRoomStatus")->text(), QString("Restored 2 measurements (not saved)"));
    QCOMPARE(guitest::Find<QTreeWidget>(room, "lvmessdata")->topLevelItemCount(), 3);

    // Saving asks for a name (the recovery is no project of the user's) and removes the recovery.
    QTemporaryDir dir;
    script->QueueFileName(dir.filePath("restored.vmR6"));
    guitest::Trigger(room, "Save1");
    QVERIFY(QFile::exists(dir.filePath("restored.vmR6")));
    QVERIFY(!TRoomRecovery().Pending());
    QVERIFY(room.close());
  }

  // No removes the measurements; Yes keeps them until the window closes after its question; a start
  // without the interface the room window needs asks nothing and keeps them.
  void NoOrACleanCloseRemovesTheRecovery()
  {
    StoreOneMeasurement();
    {
      TScriptedMessageService* script = guitest::Script();
      script->QueueAnswer(TMsgResult::No);
      guitest::TProgram program;
      program.Windows->Show();
      QVERIFY(guitest::WaitFor([&] { return !TRoomRecovery().Pending(); }, 10000));
      QTest::qWait(50);
      QVERIFY(!program.Windows->Room().isVisible());
      QCOMPARE(script->Entries().size(), size_t{1});
    }

    StoreOneMeasurement();
    guitest::WriteIni("[ASIO]\nInterface=No such interface\n");
    {
      TScriptedMessageService* script = guitest::Script();
      guitest::TProgram program;
      program.Windows->Show();
      QTest::qWait(200);
      QCOMPARE(script->CountContaining("Restore"), 0);
      QVERIFY(!program.Windows->Room().isVisible());
      QVERIFY(TRoomRecovery().Pending());
    }

    SetUp();
    {
      TScriptedMessageService* script = guitest::Script();
      script->QueueAnswer(TMsgResult::Yes);
      guitest::TProgram program;
      program.Windows->Show();
      TRT60f& room = program.Windows->Room();
      QVERIFY(guitest::WaitFor([&] { return room.isVisible() && R::Model(room).MeasurementCount() == 1; }, 30000));
      // Closing asks about the unsaved measurements: No keeps window and recovery.
      script->QueueAnswer(TMsgResult::No);
      QVERIFY(!room.close());
      QVERIFY(TRoomRecovery().Pending());
      script->QueueAnswer(TMsgResult::Yes);
      QVERIFY(room.close());
      QCOMPARE(script->Count("Measurements not saved! Close module?"), 2);
      QVERIFY(!TRoomRecovery().Pending());
    }
  }
};

int main(int argc, char** argv)
{
  if (argc > 1 && std::string(argv[1]) == kChildArgument) {
    // The parent's settings and runtime folders, inherited through the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return MeasureAndWait();
  }
  guitest::Environment();
  QApplication app(argc, argv);
  TestRoomRecovery tc;
  return QTest::qExec(&tc, argc, argv);
}

#include "TestRoomRecovery.moc"
