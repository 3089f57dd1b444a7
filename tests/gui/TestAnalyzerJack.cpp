// The main window against a real JACK server: jackd with the dummy driver, Vemra's first output
// connected to its first input, a 1 kHz sine measured live, and no xrun reported.
#include "AnalyzerTestAccess.h"


#include <QComboBox>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <cmath>
#include <memory>

namespace {

using guitest::A;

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

class TestAnalyzerJack : public QObject
{
  Q_OBJECT
  static constexpr int kPeriod = 4096;
  QProcess FServer;
  QString FName;

private slots:
  void initTestCase()
  {
    if (QStandardPaths::findExecutable("jackd").isEmpty() || QStandardPaths::findExecutable("jack_connect").isEmpty())
      QSKIP("jackd or jack_connect not installed");
    FName = QString("vemra_gui_%1").arg(QCoreApplication::applicationPid());
    qputenv("JACK_DEFAULT_SERVER", FName.toUtf8());
    qputenv("JACK_NO_AUDIO_RESERVATION", "1");
    qputenv("JACK_NO_START_SERVER", "1");
    FServer.setProcessChannelMode(QProcess::MergedChannels);
    // A long period (85 ms) gives the server and Vemra's callback room on a busy machine: neither runs
    // with real-time priority here, and an xrun must only be reported when Vemra's callback is late.
    FServer.start("jackd", {"-n", FName, "-d", "dummy", "-r", "48000", "-p", QString::number(kPeriod)});
    QVERIFY(FServer.waitForStarted(5000));
    // The server is up once its port list can be read.
    const bool up = guitest::WaitFor(
        [&] {
          int code = -1;
          RunJackTool("jack_lsp", {}, &code);
          return code == 0 || FServer.state() != QProcess::Running;
        },
        15000);
    QVERIFY2(up && FServer.state() == QProcess::Running, FServer.readAll().constData());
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
    auto* drivers = guitest::Find<QComboBox>(w, "DriverCombo");
    int jack = -1;
    for (int i = 0; i < drivers->count(); ++i)
      if (drivers->itemText(i).startsWith("JACK"))
        jack = i;
    QVERIFY2(jack >= 0, "no JACK interface in the driver list");
    guitest::Choose(w, "DriverCombo", jack);
    QVERIFY(A::Start(w)->isEnabled());
    A::Activate(w);
    QVERIFY(A::ActivatedOnce(w));

    guitest::GeneratorSine(program, 1000, -6);
    w.PressStart(true);
    QVERIFY2(w.Measuring(), qPrintable(script->Texts().join(" | ")));
    // The server fixes the block length; it is not the recommended one, so the advice comes once.
    QCOMPARE(A::Session(w).Host().BufferSize(), kPeriod);
    QCOMPARE(script->Count("For best performace set ASIO buffer to 1024!"), 1);

    // Connect the first output to the first input (every stream is a new JACK client).
    auto loopBack = [] {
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
    };
    QVERIFY(loopBack());

    // Frames arrive and the 1 kHz band settles at the sine's level (amplitude 0.5: −9.03 dBFS).
    int kHz = -1;
    for (size_t j = 0; j < w.BandFrequencies().size(); ++j)
      if (std::fabs(w.BandFrequencies()[j] - 1000.0f) < 0.5f)
        kHz = int(j);
    QVERIFY(kHz >= 0);
    auto settled = [&] {
      return guitest::WaitFor([&] { return std::fabs(A::Chart(w).Y(0, kHz) - (-9.03)) < 0.5; }, 15000);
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
    w.PressStart(true);
    QVERIFY(w.Measuring());
    QVERIFY(loopBack());
    QVERIFY(settled());
    ::kill(static_cast<pid_t>(FServer.processId()), SIGTERM);
    QVERIFY(FServer.waitForFinished(5000));
    QVERIFY(guitest::WaitFor([&] { return !w.Measuring(); }, 10000));
    QCOMPARE(script->CountContaining("Audio interface issue! Please check connection.\n"), 1);
    QCOMPARE(A::Start(w)->text(), QString("Start"));
    QVERIFY2(A::Chart(w).Y(0, kHz) > -20.0, qPrintable(QString::number(A::Chart(w).Y(0, kHz))));
  }
};

VEMRA_GUI_TEST_MAIN(TestAnalyzerJack)
#include "TestAnalyzerJack.moc"
