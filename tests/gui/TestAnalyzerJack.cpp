// The windows against a real JACK server: jackd with the dummy driver, Vemra's first output connected to
// its first input, a 1 kHz sine measured live, and no xrun reported; then the server goes away (stopped or
// killed by its PID) while the analyzer measures, a room sweep records and the logger logs.
#include "LoggerTestAccess.h"
#include "RoomTestAccess.h"
#include "io/LoggerFile.h"


#include <QComboBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <cmath>
#include <memory>

namespace {

using guitest::A;
using guitest::R;
using L = TLoggerTestAccess;

QString RunJackTool(const QString& tool, const QStringList& args, int* exitCode = nullptr)
{
  QProcess p;
  p.start(tool, args);
  if (!p.waitForFinished(5000)) {
    p.kill();
    p.waitForFinished();
    if (exitCode)
      *exitCode = -1;
    return {};
  }
  if (exitCode)
    *exitCode = p.exitCode();
  return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// Connects Vemra's first output to its first input (every stream is a new JACK client).
bool LoopBack()
{
  const QStringList ports = RunJackTool("jack_lsp", {}).split('\n', Qt::SkipEmptyParts);
  QString out, in;
  for (const QString& p : ports) {
    if (!p.startsWith("Vemra:"))
      continue;
    if (out.isEmpty() && p.contains("out"))
      out = p;
    if (in.isEmpty() && p.contains("in"))
      in = p;
  }
  int code = -1;
  if (!out.isEmpty() && !in.isEmpty())
    RunJackTool("jack_connect", {out, in}, &code);
  return code == 0;
}

// The analyzer on the JACK interface.
void ChooseJack(TFMAnalyzer& w)
{
  auto* drivers = guitest::Find<QComboBox>(w, "DriverCombo");
  int jack = -1;
  for (int i = 0; i < drivers->count(); ++i)
    if (drivers->itemText(i).startsWith("JACK"))
      jack = i;
  QVERIFY2(jack >= 0, "no JACK interface in the driver list");
  guitest::Choose(w, "DriverCombo", jack);
  QVERIFY(A::Start(w)->isEnabled());
}

class TestAnalyzerJack : public QObject
{
  Q_OBJECT
  static constexpr int kPeriod = 4096;
  QProcess FServer;
  QString FName;

  // A server of this test's own (one name: a server killed with SIGKILL leaves its entry in JACK's
  // registry, which only a server of the same name takes back).
  bool StartServer()
  {
    FServer.setProcessChannelMode(QProcess::MergedChannels);
    // A long period (85 ms) gives the server and Vemra's callback room on a busy machine: neither runs
    // with real-time priority here, and an xrun must only be reported when Vemra's callback is late.
    FServer.start("jackd", {"-n", FName, "-d", "dummy", "-r", "48000", "-p", QString::number(kPeriod)});
    if (!FServer.waitForStarted(5000))
      return false;
    // The server is up once its port list can be read.
    const bool up = guitest::WaitFor(
        [&] {
          int code = -1;
          RunJackTool("jack_lsp", {}, &code);
          return code == 0 || FServer.state() != QProcess::Running;
        },
        15000);
    if (!up || FServer.state() != QProcess::Running)
      qWarning("%s", FServer.readAll().constData());
    return up && FServer.state() == QProcess::Running;
  }

  // Stops (SIGTERM) or kills (SIGKILL) the server by its PID.
  bool KillServer(int Signal)
  {
    ::kill(static_cast<pid_t>(FServer.processId()), Signal);
    return FServer.waitForFinished(5000);
  }

private slots:
  void initTestCase()
  {
    if (QStandardPaths::findExecutable("jackd").isEmpty() || QStandardPaths::findExecutable("jack_connect").isEmpty())
      QSKIP("jackd or jack_connect not installed");
    FName = QString("vemra_gui_%1").arg(QCoreApplication::applicationPid());
    qputenv("JACK_DEFAULT_SERVER", FName.toUtf8());
    qputenv("JACK_NO_AUDIO_RESERVATION", "1");
    qputenv("JACK_NO_START_SERVER", "1");
    QVERIFY(StartServer());
  }

  // Every test begins with a server, also after one that failed with the server gone.
  void init()
  {
    if (FServer.state() != QProcess::Running)
      QVERIFY(StartServer());
  }

  void cleanupTestCase()
  {
    if (FServer.state() == QProcess::Running) {
      ::kill(static_cast<pid_t>(FServer.processId()), SIGTERM);
      if (!FServer.waitForFinished(5000)) {
        FServer.kill();
        FServer.waitForFinished(2000);
      }
    }
  }

  void LiveBarsFromALoopback()
  {
    auto* script = guitest::Script();
    guitest::WriteIni("[RTA]\nOctave=1\n[ASIO]\nSkip=10\n");
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    ChooseJack(w);
    A::Activate(w);
    QVERIFY(A::ActivatedOnce(w));

    guitest::GeneratorSine(program, 1000, -6);
    w.PressStart(true);
    QVERIFY2(w.Measuring(), qPrintable(script->Texts().join(" | ")));
    // The server fixes the block length; it is not the recommended one, so the advice comes once.
    QCOMPARE(A::Session(w).Host().BufferSize(), kPeriod);
    QCOMPARE(script->Count("For best performace set ASIO buffer to 1024!"), 1);

    QVERIFY(LoopBack());

    // Frames arrive and the 1 kHz band settles at the sine's level (amplitude 0.5: −9.03 dBFS).
    int kHz = -1;
    for (size_t j = 0; j < w.BandFrequencies().size(); ++j)
      if (std::fabs(w.BandFrequencies()[j] - 1000.0f) < 0.5f)
        kHz = int(j);
    QVERIFY(kHz >= 0);
    // Settled: frames of this start (the chart keeps the last start's bars until they come) at the level.
    int framesBefore = A::FramesShown(w);
    auto settled = [&] {
      return guitest::WaitFor(
          [&] { return A::FramesShown(w) > framesBefore + 3 && std::fabs(A::Chart(w).Y(0, kHz) - (-9.03)) < 0.5; },
          15000);
    };
    QVERIFY2(settled(), qPrintable(QString::number(A::Chart(w).Y(0, kHz))));
    QVERIFY(A::Chart(w).Y(0, kHz + 3) < -30.0);
    QVERIFY(A::Display(w).LevelPanel(0)->styleSheet().contains("#00FF00"));

    QVERIFY(guitest::StopAndWait(w));
    QVERIFY(!w.Measuring());
    QCOMPARE(A::Session(w).Host().XRunCount(), std::uint64_t(0));
    QVERIFY(A::Session(w).Host().StreamError().empty());
    QCOMPARE(script->CountContaining("Audio interface issue"), 0);

    // The server goes away while measuring: the analyzer stops by itself, says why and keeps the bars.
    framesBefore = A::FramesShown(w);
    w.PressStart(true);
    QVERIFY(w.Measuring());
    QVERIFY(LoopBack());
    QVERIFY(settled());
    QVERIFY(KillServer(SIGTERM));
    QVERIFY(guitest::WaitFor([&] { return !w.Measuring(); }, 2000));
    QCOMPARE(script->CountContaining("Audio interface issue! Please check connection.\nThe audio interface \"JACK: "
                                     "system\" stopped: the JACK server shut down"),
             1);
    QCOMPARE(A::Start(w)->text(), QString("Start"));
    QVERIFY2(A::Chart(w).Y(0, kHz) > -20.0, qPrintable(QString::number(A::Chart(w).Y(0, kHz))));

    // With a server again, the next start measures.
    QVERIFY(StartServer());
    framesBefore = A::FramesShown(w);
    w.PressStart(true);
    QVERIFY2(w.Measuring(), qPrintable(script->Texts().join(" | ")));
    QVERIFY(LoopBack());
    QVERIFY(settled());
    QVERIFY(guitest::StopAndWait(w));
  }

  // The server is killed while a room sweep records: the room window stays usable, its Start is "Start"
  // again, the user is told that the interface stopped and that nothing was added, the measurement made
  // before stays; once the server is back the next sweep is measured and added.
  void RoomSweepLosesTheServer()
  {
    auto* script = guitest::Script();
    guitest::WriteIni("[RTA]\nOctave=1\n");
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    ChooseJack(w);
    A::Activate(w);
    TRT60f& room = program.Windows->Room();
    guitest::Click(w, "sbModul_RoomAnalyzer");
    TRT60Model& model = R::Model(room);
    QVERIFY(model.RT60Messen(guitest::DecayingNoise(0.5, 1), 48000.0f).Added);
    R::Refresh(room);
    auto* start = guitest::Find<QPushButton>(room, "sbRT60MessenStart");

    guitest::Click(room, "sbRT60MessenStart");
    QVERIFY2(w.Measuring(), qPrintable(script->Texts().join(" | ")));
    QVERIFY(guitest::WaitFor([&] { return R::Run(room).RecordedSamples() > 48000; }, 10000));
    QVERIFY(KillServer(SIGKILL));
    QVERIFY(guitest::WaitFor([&] { return !w.Measuring(); }, 2000));
    QVERIFY(!R::Run(room).Running());
    QCOMPARE(start->text(), QString("Start"));
    QVERIFY(!start->isChecked());
    QCOMPARE(A::Start(w)->text(), QString("Start"));
    QCOMPARE(script->CountContaining("Audio interface issue! Please check connection.\nThe audio interface \"JACK: "
                                     "system\" stopped"),
             1);
    QCOMPARE(guitest::Find<QLabel>(room, "lbRoomStatus")->text(), QString("The measurement broke off: nothing added"));
    QCOMPARE(model.MeasurementCount(), 1);
    QVERIFY(QApplication::overrideCursor() == nullptr);

    QVERIFY(StartServer());
    guitest::Click(room, "sbRT60MessenStart");
    QVERIFY2(w.Measuring(), qPrintable(script->Texts().join(" | ")));
    QVERIFY(LoopBack());
    QVERIFY(guitest::WaitFor([&] { return model.MeasurementCount() == 2; }, 60000));
    QVERIFY(guitest::WaitFor([&] { return !w.Measuring(); }, 5000));
    QCOMPARE(script->CountContaining("Audio interface issue!"), 1);
    script->QueueAnswer(TMsgResult::Yes);
    QVERIFY(room.close());
  }

  // The server is stopped while the logger logs: the logging ends, Start is "Start" again, the user is
  // told, the points logged before stay on the chart and go into a saved file; once the server is back
  // the logger logs again.
  void LoggerLosesTheServer()
  {
    auto* script = guitest::Script();
    guitest::WriteIni("[RTA]\nOctave=1\n");
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    ChooseJack(w);
    A::Activate(w);
    guitest::GeneratorSine(program, 1000, -6);
    Tytmess& logger = program.Windows->Logger();
    guitest::Click(w, "sbModul_yt");
    auto* start = guitest::Find<QToolButton>(logger, "sbStartStop");
    guitest::Click(logger, "sbStartStop");
    QVERIFY2(w.Measuring(), qPrintable(script->Texts().join(" | ")));
    QVERIFY(LoopBack());
    QVERIFY(guitest::WaitFor([&] { return L::Chart(logger).PointCount(0) >= 3; }, 15000));
    QVERIFY(KillServer(SIGTERM));
    QVERIFY(guitest::WaitFor([&] { return !w.Measuring(); }, 2000));
    QVERIFY(!logger.fboCaptureData);
    QCOMPARE(start->text(), QString("Start"));
    QCOMPARE(script->CountContaining("Audio interface issue! Please check connection.\nThe audio interface \"JACK: "
                                     "system\" stopped"),
             1);
    const int points = L::Chart(logger).PointCount(0);
    QVERIFY(points >= 3);
    QTest::qWait(1000);  // no tick adds or takes anything any more
    QCOMPARE(L::Chart(logger).PointCount(0), points);
    QVERIFY(L::Unsaved(logger));
    QTemporaryDir dir;
    script->QueueFileName(dir.filePath("lost.vmRY"));
    guitest::Trigger(logger, "Save1");
    QCOMPARE(ReadLoggerFile(dir.filePath("lost.vmRY").toStdString()).Curves[0].Points.size(), size_t(points));

    QVERIFY(StartServer());
    guitest::Click(logger, "sbStartStop");
    QVERIFY2(w.Measuring(), qPrintable(script->Texts().join(" | ")));
    QVERIFY(LoopBack());
    QVERIFY(guitest::WaitFor([&] { return L::Chart(logger).PointCount(0) >= 2; }, 15000));
    guitest::Click(logger, "sbStartStop");
    QVERIFY(guitest::WaitFor([&] { return !w.Measuring(); }, 5000));
    QCOMPARE(script->CountContaining("Audio interface issue!"), 1);
  }
};

VEMRA_GUI_TEST_MAIN(TestAnalyzerJack)
#include "TestAnalyzerJack.moc"
