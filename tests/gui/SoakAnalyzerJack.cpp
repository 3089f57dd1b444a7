// The analyzer under load for a long run (scripts/soak starts the JACK server and runs this): the main
// window shown and drawing, 1/12 octave, A weighting, the four channels on inputs 1 ... 4, pink noise from
// the generator wired back to every input, on the JACK server that JACK_DEFAULT_SERVER names. At the end
// it reports the xruns JACK saw and the block handler's time (measured inside it: longest and 99th
// percentile) against the block period, and fails when JACK saw an xrun or the longest handler took
// more than a quarter of the period.
// VEMRA_SOAK_MINUTES: how long (default 10). VEMRA_SOAK_TARGETS=report: the xruns and the handler's
// time are reported but fail nothing (on a busy or virtual machine real-time threads are not always woken
// or left running in time, whatever the program does); a run that stops or draws nothing still fails.
#include "AnalyzerTestAccess.h"

#include "generator/sine_f.h"

#include <QProcess>
#include <QSlider>
#include <QtTest>

#include <cstdio>

namespace {

using guitest::A;

QStringList JackPorts(const QString& Prefix)
{
  QProcess p;
  p.start("jack_lsp", {});
  p.waitForFinished(5000);
  QStringList ports;
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
    if (line.startsWith(Prefix))
      ports << line;
  return ports;
}

}  // namespace

class SoakAnalyzerJack : public QObject
{
  Q_OBJECT

private slots:
  void AnalyzerUnderLoad()
  {
    const double minutes = qEnvironmentVariableIsSet("VEMRA_SOAK_MINUTES")
                               ? qEnvironmentVariable("VEMRA_SOAK_MINUTES").toDouble()
                               : 10.0;
    QVERIFY2(minutes > 0.0, "VEMRA_SOAK_MINUTES must be a number of minutes above 0");
    TScriptedMessageService* script = guitest::Script();
    guitest::WriteIni("[Form]\nWidth=1400\nHeight=850\n[RTA]\nOctave=4\nACZ=1\n");
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* drivers = guitest::Find<QComboBox>(w, "DriverCombo");
    int jack = -1;
    for (int i = 0; i < drivers->count(); ++i)
      if (drivers->itemText(i).startsWith("JACK"))
        jack = i;
    QVERIFY2(jack >= 0, "no JACK server (scripts/soak starts one)");
    guitest::Choose(w, "DriverCombo", jack);
    A::Activate(w);
    QCOMPARE(int(w.BandFrequencies().size()), 121);
    QCOMPARE(guitest::Find<QComboBox>(w, "cbACZ_Gewichtung")->currentText(), QString("A"));
    const int inputs = A::Session(w).Host().InputChannelCount();
    QVERIFY2(inputs >= 4, "the JACK device needs four capture ports (jackd -d dummy -C 4)");
    for (int c = 0; c < 4; ++c)
      guitest::Choose(w, "cbCHannelMEss" + QString::number(c + 1), c);

    // Pink noise at -10 dB from the generator.
    IniData.PNoise_LastSignal = 0;  // the pink-noise page
    IniData.PNoise_iLevel = -10;
    guitest::Click(w, "sbModul_Generator");
    TSine1& generator = program.Windows->Generator();
    guitest::Find<QSlider>(generator, "tbNoiseVol")->setValue(10);
    auto* on = guitest::Find<QPushButton>(generator, "buStart");
    if (!on->isChecked())
      on->click();

    w.PressStart(true);
    QVERIFY(w.Measuring());
    const int block = A::Session(w).Host().BufferSize();
    const QStringList outs = JackPorts("Vemra:outport");
    const QStringList ins = JackPorts("Vemra:inport");
    QVERIFY(!outs.isEmpty() && ins.size() >= 4);
    for (const QString& in : ins)
      QCOMPARE(QProcess::execute("jack_connect", {outs.front(), in}), 0);
    TAudioDispatcher& d = A::Dispatcher(w);
    d.CallbackTime.Reset();
    const std::uint64_t xrunsBefore = A::Session(w).Host().XRunCount();
    const double periodUs = 1e6 * block / 48000.0;

    QElapsedTimer clock;
    clock.start();
    const qint64 total = static_cast<qint64>(minutes * 60000.0);
    qint64 nextReport = 60000;
    while (clock.elapsed() < total && w.Measuring()) {
      QTest::qWait(200);
      if (clock.elapsed() >= nextReport) {
        nextReport += 60000;
        const TCallbackTimeStats s = d.CallbackTime.Stats();
        std::printf("soak: %.0f min, %llu blocks, callback max %.3f ms (on the processor %.3f ms), 99th percentile "
                    "%.3f ms, xruns %llu\n",
                    clock.elapsed() / 60000.0, static_cast<unsigned long long>(s.Blocks), s.MaxUs / 1000.0,
                    s.MaxOnCpuUs / 1000.0, s.P99Us / 1000.0,
                    static_cast<unsigned long long>(A::Session(w).Host().XRunCount() - xrunsBefore));
        std::fflush(stdout);
      }
    }
    QVERIFY2(w.Measuring(), qPrintable("the measurement stopped: " + script->Texts().join(" | ")));
    const TCallbackTimeStats s = d.CallbackTime.Stats();
    const std::uint64_t xruns = A::Session(w).Host().XRunCount() - xrunsBefore;
    const int frames = A::FramesShown(w);
    QVERIFY(guitest::StopAndWait(w));

    std::printf("soak: %.1f min, block %d samples (%.3f ms), %llu blocks, %d frames drawn\n"
                "soak: callback max %.3f ms (%.1f %% of the period), 99th percentile %.3f ms (%.1f %%), mean %.3f ms\n"
                "soak: longest time on the processor within one callback %.3f ms (%.1f %% of the period)\n"
                "soak: xruns seen by JACK: %llu\n",
                clock.elapsed() / 60000.0, block, periodUs / 1000.0, static_cast<unsigned long long>(s.Blocks), frames,
                s.MaxUs / 1000.0, 100.0 * s.MaxUs / periodUs, s.P99Us / 1000.0, 100.0 * s.P99Us / periodUs,
                s.MeanUs / 1000.0, s.MaxOnCpuUs / 1000.0, 100.0 * s.MaxOnCpuUs / periodUs,
                static_cast<unsigned long long>(xruns));
    std::fflush(stdout);
    QVERIFY(s.Blocks > 0 && frames > 0);
    if (qgetenv("VEMRA_SOAK_TARGETS") != "report") {
      QVERIFY2(xruns == 0, "JACK saw xruns");
      QVERIFY2(s.MaxUs <= 0.25 * periodUs, "the longest callback took more than a quarter of the block period");
    }
  }
};

VEMRA_GUI_TEST_MAIN(SoakAnalyzerJack)
#include "SoakAnalyzerJack.moc"
