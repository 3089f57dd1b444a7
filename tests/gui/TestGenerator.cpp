// The generator window on the virtual interface: level and "On", keyboard entry into the LED displays,
// the frequency buttons, the signals measured through the analyzer (a sine at its level in its band, pink
// noise with equal energy in every octave), and a generator sweep that plays once per start.
#include "AnalyzerTestAccess.h"

#include "generator/sine_f.h"
#include "widgets/TLedDisplay.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <memory>

class TGeneratorTestAccess
{
public:
  static TLedDisplay* Sine(TSine1& g) { return g.rzLEDFrequenz; }
  static TLedDisplay* SweepStart(TSine1& g) { return g.RzLEDDisplaySweepStart; }
  static TLedDisplay* SweepStop(TSine1& g) { return g.RzLEDDisplaySweepStop; }
  static int Page(const TSine1& g) { return g.CurrentPage(); }
  static void Activate(TSine1& g) { g.FormActivate(); }
};

namespace {

using guitest::A;
using G = TGeneratorTestAccess;

// Output 1 reaches every input all but unchanged: direct path 0 dB, a tail 99 dB down, no noise.
constexpr const char* kLoopback = "noise=off;rt60=0.05;tail=-99;latency=0;gain=0";

struct TGeneratorRig
{
  std::unique_ptr<guitest::TProgram> Program;
  TSine1* Generator = nullptr;

  explicit TGeneratorRig(const QString& Ini, const QString& Clock = "clock=free")
  {
    qputenv("VEMRA_VIRTUAL_ROOM", (Clock + ";" + kLoopback).toUtf8());
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n" + Ini);
    Program = std::make_unique<guitest::TProgram>();
    A::Activate(W());
    guitest::Click(W(), "sbModul_Generator");
    Generator = &Program->Windows->Generator();
  }
  TFMAnalyzer& W() const { return Program->W(); }
  TAudioDispatcher& D() const { return A::Dispatcher(W()); }
  void SetLevel(int Position) { guitest::Find<QSlider>(*Generator, "tbNoiseVol")->setValue(Position); }
  QPushButton* On() const { return guitest::Find<QPushButton>(*Generator, "buStart"); }
  void Keys(const QList<int>& Keys, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
  {
    for (int k : Keys)
      QTest::keyRelease(Generator, static_cast<Qt::Key>(k), Modifiers);
  }
  int Band(float f) const
  {
    const auto& bands = W().BandFrequencies();
    for (size_t j = 0; j < bands.size(); ++j)
      if (std::fabs(bands[j] - f) < 0.5f)
        return static_cast<int>(j);
    return -1;
  }
  // Measures until Seconds of audio have been played; the energy mean of every band's bar over the frames.
  std::vector<double> MeanBars(double Seconds)
  {
    std::vector<double> energy(W().BandFrequencies().size(), 0.0);
    int frames = 0;
    const std::uint64_t blocks = static_cast<std::uint64_t>(Seconds * 48000.0 / 1024.0);
    const std::uint64_t begin = D().BlockCount();
    // Two seconds let the band filters and the time weighting settle.
    guitest::WaitFor([&] { return D().BlockCount() > begin + 100; }, 30000);
    const std::uint64_t from = D().BlockCount();
    int seen = A::FramesShown(W());
    guitest::WaitFor(
        [&] {
          if (A::FramesShown(W()) != seen) {
            seen = A::FramesShown(W());
            for (size_t j = 0; j < energy.size(); ++j)
              energy[j] += std::pow(10.0, W().Bar(0, static_cast<int>(j)) / 10.0);
            ++frames;
          }
          // On a free clock the blocks can outrun the frames: a few frames are needed as well.
          return D().BlockCount() >= from + blocks && frames >= 5;
        },
        120000);
    for (double& e : energy)
      e = 10.0 * std::log10(e / std::max(frames, 1));
    return energy;
  }
};

}  // namespace

class TestGenerator : public QObject
{
  Q_OBJECT

private slots:
  void init()
  {
    guitest::Script();
    A::ResetBufferAdvice();
  }

  void OpensBesideTheAnalyzerOnThePageUsedLast()
  {
    TGeneratorRig rig("[Noise]\nLast=0\nLevel=-12\n");
    QVERIFY(rig.Generator->isVisible());
    QCOMPARE(rig.Generator->pos(), rig.W().pos() + QPoint(10, 10));
    QCOMPARE(G::Page(*rig.Generator), 0);
    QCOMPARE(guitest::Find<QSlider>(*rig.Generator, "tbNoiseVol")->value(), 12);
    // The sine page's tab is not offered; it shows when it was used last.
    QVERIFY(!guitest::Find<QToolButton>(*rig.Generator, "tsSine")->isVisible());
    IniData.PNoise_LastSignal = 2;
    G::Activate(*rig.Generator);
    QCOMPARE(G::Page(*rig.Generator), 2);
  }

  void LevelAndOnSetTheOutput()
  {
    TGeneratorRig rig("[Noise]\nLast=0\n");
    std::atomic<std::int32_t>& state = IniData.Pnoise_Testsignal;
    rig.On()->click();
    QCOMPARE(state.load(), 1);
    const std::pair<int, float> levels[] = {{0, 1.0f}, {6, 0.501187f}, {60, 0.001f}};
    for (const auto& [position, factor] : levels) {
      rig.SetLevel(position);
      QCOMPARE(rig.On()->text(), QString("On %1dB").arg(-position));
      QVERIFY(std::fabs(rig.D().dbAmpPink.load() - factor) < 1e-6f);
      QCOMPARE(IniData.PNoise_iLevel, -position);
    }
    QVERIFY(guitest::ReadIni().contains("Level=-60"));
    // Released: silence, factor 0; the level moved while off changes only the caption.
    rig.On()->click();
    QCOMPARE(state.load(), 0);
    QCOMPARE(rig.D().dbAmpPink.load(), 0.0f);
    rig.SetLevel(20);
    QCOMPARE(rig.On()->text(), QString("On -20dB"));
    QCOMPARE(state.load(), 0);
    QCOMPARE(IniData.PNoise_iLevel, -60);
    // A tab clicked while on switches the signal at once.
    rig.On()->click();
    guitest::Click(*rig.Generator, "tsSweep");
    QCOMPARE(state.load(), 5);
    QCOMPARE(IniData.PNoise_LastSignal, 1);
    // Closing the window silences it.
    rig.Generator->close();
    QCOMPARE(state.load(), 0);
    QVERIFY(!rig.On()->isChecked());
  }

  void KeyboardEntryIntoTheFrequencyDisplay_data()
  {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("tone");  // the frequency the tone plays afterwards
    QTest::addColumn<bool>("entry");
    QTest::newRow("above half the rate") << QList<int>{Qt::Key_9, Qt::Key_9, Qt::Key_9, Qt::Key_9, Qt::Key_9,
                                                       Qt::Key_Return}
                                         << false << "24000" << 24000 << false;
    QTest::newRow("below 10") << QList<int>{Qt::Key_5, Qt::Key_Enter} << false << "10" << 10 << false;
    QTest::newRow("empty") << QList<int>{Qt::Key_Return} << false << "100" << 100 << false;
    QTest::newRow("number pad") << QList<int>{Qt::Key_4, Qt::Key_4, Qt::Key_0, Qt::Key_Enter} << true << "440"
                                << 440 << false;
    QTest::newRow("backspace") << QList<int>{Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_Backspace, Qt::Key_Return}
                               << false << "12" << 12 << false;
    QTest::newRow("delete") << QList<int>{Qt::Key_7, Qt::Key_7, Qt::Key_Delete, Qt::Key_8, Qt::Key_0, Qt::Key_0,
                                          Qt::Key_Return}
                            << false << "800" << 800 << false;
    QTest::newRow("other keys") << QList<int>{Qt::Key_A, Qt::Key_2, Qt::Key_Period, Qt::Key_0, Qt::Key_0,
                                              Qt::Key_Return}
                                << false << "200" << 200 << false;
    // Escape leaves the entry: the typed text stays on the display, the tone keeps its frequency.
    QTest::newRow("escape") << QList<int>{Qt::Key_2, Qt::Key_5, Qt::Key_0, Qt::Key_Escape} << false << "250"
                            << 1000 << false;
    QTest::newRow("still typing") << QList<int>{Qt::Key_3} << false << "3" << 1000 << true;
  }

  void KeyboardEntryIntoTheFrequencyDisplay()
  {
    QFETCH(QList<int>, keys);
    QFETCH(bool, keypad);
    QFETCH(QString, shown);
    QFETCH(int, tone);
    QFETCH(bool, entry);
    TGeneratorRig rig("[Noise]\nLast=2\nSineFr=1000\n");
    TLedDisplay* led = G::Sine(*rig.Generator);
    QCOMPARE(led->Text(), QString("1000"));
    // Keys do nothing until a click starts the entry (and clears the display).
    rig.Keys({Qt::Key_5, Qt::Key_Return});
    QCOMPARE(led->Text(), QString("1000"));
    QTest::mouseClick(led, Qt::LeftButton);
    QVERIFY(led->EntryMode());
    QCOMPARE(led->Text(), QString());
    rig.Keys(keys, keypad ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(led->Text(), shown);
    QCOMPARE(led->EntryMode(), entry);
    QCOMPARE(rig.D().FSine.Frequency(), double(tone));
    QCOMPARE(IniData.Pnoise_Sinus_Freq, tone);
  }

  void KeyboardEntryIntoTheSweepLimits()
  {
    TGeneratorRig rig("[Noise]\nLast=1\nSweepStart=18\nSweepStop=22000\n");
    TLedDisplay* start = G::SweepStart(*rig.Generator);
    TLedDisplay* stop = G::SweepStop(*rig.Generator);
    QTest::mouseClick(stop, Qt::LeftButton);
    rig.Keys({Qt::Key_1, Qt::Key_6, Qt::Key_0, Qt::Key_0, Qt::Key_0, Qt::Key_Return});
    QCOMPARE(stop->Text(), QString("16000"));
    QCOMPARE(IniData.PNoise_Sweep_StopHz, 16000);
    // With both displays in entry, the keys go to the start display, and Enter sets the start only.
    QTest::mouseClick(stop, Qt::LeftButton);
    QTest::mouseClick(start, Qt::LeftButton);
    rig.Keys({Qt::Key_3, Qt::Key_0, Qt::Key_Return});
    QCOMPARE(start->Text(), QString("30"));
    QCOMPARE(IniData.PNoise_Sweep_StartHz, 30);
    QCOMPARE(IniData.PNoise_Sweep_StopHz, 16000);
    QVERIFY(stop->EntryMode());
    guitest::Click(*rig.Generator, "sbSweepMax");
    QCOMPARE(start->Text(), QString("15"));
    QCOMPARE(stop->Text(), QString("22000"));
    QCOMPARE(IniData.PNoise_Sweep_StartHz, 15);
    QCOMPARE(IniData.PNoise_Sweep_StopHz, 22000);
    // The duration track bar names the tab.
    guitest::Find<QSlider>(*rig.Generator, "tbGenerfatorSweepDauer")->setValue(20);
    QCOMPARE(guitest::Find<QToolButton>(*rig.Generator, "tsSweep")->text(), QString("Sweep 20s"));
    QCOMPARE(IniData.PNoise_Sweep_Dauer_sec, 20);
  }

  void FrequencyButtons_data()
  {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("to");
    QTest::newRow("up below 1 kHz") << 48000 << 990 << "RzSpinButtons1Up" << 1000;
    QTest::newRow("up from 1 kHz") << 48000 << 1000 << "RzSpinButtons1Up" << 1050;
    QTest::newRow("down to 1 kHz") << 48000 << 1050 << "RzSpinButtons1Down" << 1000;
    QTest::newRow("down from 1 kHz") << 48000 << 1000 << "RzSpinButtons1Down" << 990;
    QTest::newRow("down at 10 Hz") << 48000 << 10 << "RzSpinButtons1Down" << 10;
    QTest::newRow("up near the top") << 48000 << 23900 << "RzSpinButtons1Up" << 23900;
    QTest::newRow("half of 30") << 48000 << 30 << "sbSineHälfte" << 30;
    QTest::newRow("half of 41") << 48000 << 41 << "sbSineHälfte" << 20;
    QTest::newRow("double to the rate") << 48000 << 24000 << "sbSineDoppelt" << 48000;
    QTest::newRow("double beyond the rate") << 48000 << 24001 << "sbSineDoppelt" << 24001;
    QTest::newRow("double at 44.1 kHz") << 44100 << 20000 << "sbSineDoppelt" << 40000;
  }

  void FrequencyButtons()
  {
    QFETCH(int, rate);
    QFETCH(int, from);
    QFETCH(QString, button);
    QFETCH(int, to);
    TGeneratorRig rig(QString("[Noise]\nLast=2\nSineFr=%1\n").arg(from));
    IniData.ASIO_samplerate = std::to_string(rate);
    G::Activate(*rig.Generator);
    guitest::Click(*rig.Generator, button);
    QCOMPARE(G::Sine(*rig.Generator)->Text(), QString::number(to));
    QCOMPARE(rig.D().FSine.Frequency(), double(to));
    // The spin buttons leave the stored frequency to the next "On"; /2 and x2 store it.
    QCOMPARE(IniData.Pnoise_Sinus_Freq, button.startsWith("sbSine") ? to : from);
  }

  void SineReadsItsLevelLessThreeDecibelsInItsThirdOctave_data()
  {
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("position");
    QTest::newRow("1 kHz at -10 dB") << 1000 << 10;
    QTest::newRow("125 Hz at -30 dB") << 125 << 30;
    QTest::newRow("8 kHz at 0 dB") << 8000 << 0;
  }

  void SineReadsItsLevelLessThreeDecibelsInItsThirdOctave()
  {
    QFETCH(int, frequency);
    QFETCH(int, position);
    TGeneratorRig rig(QString("[RTA]\nOctave=1\nUnit=0\nSpeed=1\n[Noise]\nLast=2\nSineFr=%1\nLevel=-%2\n")
                          .arg(frequency)
                          .arg(position));
    rig.On()->click();
    QCOMPARE(IniData.Pnoise_Testsignal.load(), 2);
    rig.W().PressStart(true);
    QVERIFY(rig.W().Measuring());
    const std::vector<double> bars = rig.MeanBars(3.0);
    QVERIFY(guitest::StopAndWait(rig.W()));
    const int band = rig.Band(static_cast<float>(frequency));
    QVERIFY(band >= 0);
    // A sine of level L (amplitude 10^(L/20)) has the mean square of L - 3.01 dB.
    const double expected = -position - 3.0103;
    QVERIFY2(std::fabs(bars[static_cast<size_t>(band)] - expected) < 0.1,
             qPrintable(QString("%1 dB, expected %2 dB").arg(bars[static_cast<size_t>(band)]).arg(expected)));
  }

  void PinkNoiseHasEqualEnergyInEveryOctave()
  {
    TGeneratorRig rig("[RTA]\nOctave=0\nUnit=0\nSpeed=2\n[Noise]\nLast=0\nLevel=-10\n");
    rig.On()->click();
    rig.W().PressStart(true);
    QVERIFY(rig.W().Measuring());
    const std::vector<double> bars = rig.MeanBars(30.0);
    QVERIFY(guitest::StopAndWait(rig.W()));
    const float octaves[] = {31.5f, 62.0f, 125.0f, 250.0f, 500.0f, 1000.0f, 2000.0f, 4000.0f, 8000.0f, 16000.0f};
    std::vector<double> levels;
    for (float f : octaves) {
      const int band = rig.Band(f < 40.0f ? 31.0f : f);
      QVERIFY2(band >= 0, qPrintable(QString::number(f)));
      levels.push_back(bars[static_cast<size_t>(band)]);
    }
    double mean = 0.0;
    for (double l : levels)
      mean += l / static_cast<double>(levels.size());
    QString all;
    for (double l : levels)
      all += QString::number(l - mean, 'f', 2) + " ";
    for (double l : levels)
      QVERIFY2(std::fabs(l - mean) <= 0.5, qPrintable("octaves against their mean: " + all));
  }

  void GeneratorSweepPlaysOncePerStart()
  {
    TGeneratorRig rig("[Noise]\nLast=1\nSweepStart=200\nSweepStop=2000\nSweepDauer=10\nLevel=-6\n");
    QSignalSpy ended(&rig.Program->Windows->Router(), &TAudioMessageRouter::GeneratorSweepEnded);
    rig.On()->click();
    QCOMPARE(IniData.Pnoise_Testsignal.load(), 5);
    for (int run = 1; run <= 2; ++run) {
      rig.W().PressStart(true);
      QVERIFY(rig.W().Measuring());
      QCOMPARE(A::Session(rig.W()).Request().Kind, TMeasurementKind::GeneratorSweep);
      // Ten seconds of sweep, faster than real time; then 0x466, and the analyzer stops by itself.
      QVERIFY(guitest::WaitFor([&] { return ended.count() == run; }, 30000));
      QVERIFY(guitest::WaitFor([&] { return !rig.W().Measuring(); }, 5000));
      QVERIFY(guitest::WaitFor([&] { return !A::Stopping(rig.W()); }, 5000));
      // Armed for the next start.
      QCOMPARE(IniData.Pnoise_Testsignal.load(), 5);
    }
  }
};

VEMRA_GUI_TEST_MAIN(TestGenerator)
#include "TestGenerator.moc"
