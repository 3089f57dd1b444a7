// Measuring with the main window on the virtual interface (free-running): live frames, the level of a
// known sine in its bar, the broadband readout, the channel commands, units, offsets and corrections.
#include "AnalyzerTestAccess.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// A room that hardly colours the sound: direct path 0 dB, a short tail far below it, no noise.
constexpr const char* kDryRoom = "clock=free;noise=off;rt60=0.1;tail=-90;latency=0;gain=0";
// The same at real-time pace. A free-running interface keeps the level engine busy all the time, so
// nearly every broadband readout overlaps a block and is refused; the readout tests need the pauses
// between blocks that a real interface has.
constexpr const char* kDryRoomRealTime = "clock=realtime;noise=off;rt60=0.1;tail=-90;latency=0;gain=0";

using guitest::A;

std::unique_ptr<guitest::TProgram> MakeWindow(const QString& ini, const char* room = kDryRoom)
{
  qputenv("VEMRA_VIRTUAL_ROOM", room);
  guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n" + ini);
  auto p = std::make_unique<guitest::TProgram>();
  A::Activate(p->W());
  return p;
}

int BandIndex(const TFMAnalyzer& w, float f)
{
  for (size_t j = 0; j < w.BandFrequencies().size(); ++j)
    if (std::fabs(w.BandFrequencies()[j] - f) < 0.5f)
      return static_cast<int>(j);
  return -1;
}

// The generator plays a 1 kHz sine at -6 dB (amplitude 0.501, -9.0 dBFS) while the analyzer measures.
void StartSine(guitest::TProgram& p)
{
  guitest::GeneratorSine(p, 1000, -6);
  p.W().PressStart(true);
}

}  // namespace

class TestAnalyzerMeasurement : public QObject
{
  Q_OBJECT

private slots:
  void init() { A::ResetBufferAdvice(); }

  void SineShowsAtItsLevelInItsBar()
  {
    auto* script = guitest::Script();
    const auto program = MakeWindow("[RTA]\nOctave=1\nUnit=0\n");
    TFMAnalyzer& w = program->W();
    StartSine(*program);
    QVERIFY(w.Measuring());
    QCOMPARE(A::Start(w)->text(), QString("Stop"));
    QVERIFY(guitest::WaitFrames(w, 40));
    const int kHz = BandIndex(w, 1000.0f);
    QVERIFY(kHz > 0);
    // Amplitude 0.5: mean square 0.125, −9.03 dBFS.
    const double level = A::Chart(w).Y(0, kHz);
    QVERIFY2(std::fabs(level - (-9.03)) < 0.5, qPrintable(QString::number(level)));
    // Two thirds of an octave away the band is far lower.
    QVERIFY(A::Chart(w).Y(0, kHz + 2) < level - 15.0);
    QVERIFY(A::Chart(w).Y(0, kHz - 2) < level - 15.0);
    // Channels that are not measured keep their floor.
    QCOMPARE(A::Chart(w).Y(1, kHz), -120.0);
    // Input 1 carries a peak of 0.5: lime; the readout names channel 1.
    QVERIFY(A::Display(w).LevelPanel(0)->styleSheet().contains("#00FF00"));
    QVERIFY(A::Form(w).ProgressBar1->value() > 0 || A::FrameCount(w) == 0);
    QVERIFY(guitest::StopAndWait(w));
    QVERIFY(!w.Measuring());
    QCOMPARE(IniData.Pnoise_Testsignal.load(), 0);
    // The stored chart data hold what the chart showed.
    QCOMPARE(int(A::View(w).StoredChartData().size()), 5);
    QCOMPARE(double(A::View(w).StoredChartData()[0].Y[static_cast<size_t>(kHz)]), double(float(A::Chart(w).Y(0, kHz))));
    QVERIFY(guitest::Find<QComboBox>(w, "DriverCombo")->isEnabled());
    QVERIFY(A::Form(w).cbOktave->isEnabled());
    QCOMPARE(script->Count("For best performace set ASIO buffer to 1024!"), 0);
  }

  void StoppingKeepsTheWindowResponsive()
  {
    guitest::Script();
    const auto program = MakeWindow("[RTA]\nOctave=1\n");
    TFMAnalyzer& w = program->W();
    StartSine(*program);
    QVERIFY(guitest::WaitFrames(w, 5));
    QElapsedTimer clock;
    clock.start();
    w.PressStart(false);
    // At once: the outputs are silent and the handler has returned; the stream still runs.
    QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(IniData.Pnoise_Testsignal.load(), 0);
    QVERIFY(w.Measuring());
    QCOMPARE(A::Start(w)->text(), QString("Stop"));
    // The window goes on handling events while the silence plays.
    bool ticked = false;
    QTimer::singleShot(50, [&] { ticked = true; });
    QVERIFY(guitest::WaitFor([&] { return ticked; }, 400));
    QVERIFY(w.Measuring());
    // Then the stream stops, the caption changes, the chart is stored and the interface closed.
    QVERIFY(guitest::WaitFor([&] { return !w.Measuring(); }, 2000));
    QVERIFY2(clock.elapsed() >= 450, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(A::Start(w)->text(), QString("Start"));
    QVERIFY(!A::Start(w)->isChecked());
    QCOMPARE(int(A::View(w).StoredChartData().size()), 5);
    QVERIFY(!A::Session(w).Host().DriverOpen());
    // A start while the silence plays ends the stop first and measures again.
    w.PressStart(true);
    w.PressStart(false);
    w.PressStart(true);
    QVERIFY(w.Measuring());
    QVERIFY(!A::Stopping(w));
    QCOMPARE(A::Start(w)->text(), QString("Stop"));
    QVERIFY(guitest::StopAndWait(w));
  }

  void ALostStreamStopsWithItsReasonAndKeepsTheBars()
  {
    auto* script = guitest::Script();
    const auto program =
        MakeWindow("[RTA]\nOctave=1\n", "clock=realtime;noise=off;rt60=0.1;tail=-90;latency=0;gain=0;fail_after=1.5");
    TFMAnalyzer& w = program->W();
    StartSine(*program);
    QVERIFY(w.Measuring());
    QVERIFY(guitest::WaitFor([&] { return !w.Measuring(); }, 10000));
    const QString message = "Audio interface issue! Please check connection.\n"
                            "The virtual interface stopped delivering audio after 1.5 s (fail_after).";
    QCOMPARE(script->Count(message), 1);
    QCOMPARE(A::Start(w)->text(), QString("Start"));
    QVERIFY(!A::Start(w)->isChecked());
    QVERIFY(A::Form(w).cbOktave->isEnabled());
    // What was measured stays: the 1 kHz bar at the sine's level.
    const int kHz = BandIndex(w, 1000.0f);
    QVERIFY2(std::fabs(A::Chart(w).Y(0, kHz) - (-9.03)) < 0.5, qPrintable(QString::number(A::Chart(w).Y(0, kHz))));
    // And the next start measures again.
    w.PressStart(true);
    QVERIFY(w.Measuring());
    QVERIFY(guitest::WaitFor([&] { return !w.Measuring(); }, 10000));
    QCOMPARE(script->Count(message), 2);
  }

  void ReadoutWithAWeightingAndSlidingLeq()
  {
    guitest::Script();
    const auto program = MakeWindow("[RTA]\nOctave=1\nACZ=1\nLeqMode=1\nLeqw=600\n", kDryRoomRealTime);
    TFMAnalyzer& w = program->W();
    QCOMPARE(A::Form(w).cbACZ_Gewichtung->currentText(), QString("A"));
    StartSine(*program);
    QVERIFY(guitest::WaitFrames(w, 40));
    QCOMPARE(A::Dispatcher(w).RTAEngineIEC1[0]->LeqWindowSec(), 600);
    QCOMPARE(A::Dispatcher(w).RTAEngineIEC1[3]->LeqWindowSec(), 600);
    QCOMPARE(A::Dispatcher(w).RTAEngineIEC1[0]->Weighting(), fwA);
    const QString readout = A::Chart(w).Annotation(TChartView::TCorner::BottomRight);
    const QRegularExpression form("^Ch1 dBFS\\(A\\):(-?\\d+\\.\\d) Peak\\(A\\):(-?\\d+\\.\\d) LAeq-10:(-?\\d+\\.\\d)$");
    const auto m = form.match(readout);
    QVERIFY2(m.hasMatch(), qPrintable(readout));
    // A weighting is 0 dB at 1 kHz: every value reads the sine's −9.0 dBFS.
    for (int i = 1; i <= 3; ++i)
      QVERIFY2(std::fabs(m.captured(i).toDouble() - (-9.03)) < 0.6, qPrintable(readout));
    QVERIFY(guitest::StopAndWait(w));

    // Z weighting, plain Leq, unit dBFS RMS: 3 dB higher and other labels.
    IniData.RTA_LeqMode = 0;
    guitest::Choose(w, "cbACZ_Gewichtung", 0);
    guitest::Trigger(w, "dBFSRMS1");
    StartSine(*program);
    QVERIFY(guitest::WaitFrames(w, 30));
    const QString rms = A::Chart(w).Annotation(TChartView::TCorner::BottomRight);
    const auto m2 = QRegularExpression("^Ch1 dBFS RMS:(-?\\d+\\.\\d) Peak:(-?\\d+\\.\\d) Leq:(-?\\d+\\.\\d)$").match(rms);
    QVERIFY2(m2.hasMatch(), qPrintable(rms));
    QVERIFY2(std::fabs(m2.captured(1).toDouble() - (-6.03)) < 0.6, qPrintable(rms));
    QVERIFY(guitest::StopAndWait(w));
  }

  void SwitchingTheMeasuredChannel()
  {
    guitest::Script();
    const auto program = MakeWindow("[RTA]\nOctave=1\n");
    TFMAnalyzer& w = program->W();
    StartSine(*program);
    QVERIFY(guitest::WaitFrames(w, 20));
    const int kHz = BandIndex(w, 1000.0f);
    const QVector<double> ch1 = A::Chart(w).YValues(0);
    guitest::Choose(w, "cbCHannelMEss", 2);
    QCOMPARE(A::Status(w, 2)->text(), QString("Ch3 = In3"));
    QCOMPARE(A::ChannelUpdateMask(w), 4);
    QCOMPARE(IniData.ASIO_Messkanalkombi, 2);
    QCOMPARE(int(A::Dispatcher(w).byASIOMesskanalStart.load()), 2);
    // Every engine restarts: the channel-3 engine starts from nothing and rises to the sine.
    QVERIFY(guitest::WaitFrames(w, 30));
    QVERIFY2(std::fabs(A::Chart(w).Y(2, kHz) - (-9.03)) < 0.5, qPrintable(QString::number(A::Chart(w).Y(2, kHz))));
    // Only channel 3 moves: channel 1 keeps its last bars, 2 and 4 their floor.
    const QVector<double> ch1After = A::Chart(w).YValues(0);
    QVERIFY(guitest::WaitFrames(w, 10));
    QCOMPARE(A::Chart(w).YValues(0), ch1After);
    QVERIFY(std::fabs(ch1After[kHz] - ch1[kHz]) < 1.0);
    QCOMPARE(A::Chart(w).Y(1, kHz), -120.0);
    QCOMPARE(A::Chart(w).Y(3, kHz), -120.0);
    QVERIFY(guitest::StopAndWait(w));
  }

  void ASwitchedChannelStartsAfresh()
  {
    // Ch3 measures a loud sine, Ch1 takes over, the sine gets 20 dB softer, and Ch3 comes back: its peak
    // (the highest level since the engine's last reset) must be the soft one, not the loud one before.
    guitest::Script();
    const auto program = MakeWindow("[RTA]\nOctave=1\n", kDryRoomRealTime);
    TFMAnalyzer& w = program->W();
    guitest::Choose(w, "cbCHannelMEss", 2);
    StartSine(*program);
    QVERIFY(guitest::WaitFrames(w, 20));
    auto peak = [&] {
      const auto m = QRegularExpression(" Peak:(-?\\d+\\.\\d) ")
                         .match(A::Chart(w).Annotation(TChartView::TCorner::BottomRight));
      return m.hasMatch() ? m.captured(1).toDouble() : 999.0;
    };
    QVERIFY2(std::fabs(peak() - (-9.03)) < 0.6, qPrintable(A::Chart(w).Annotation(TChartView::TCorner::BottomRight)));
    guitest::Choose(w, "cbCHannelMEss", 0);
    guitest::GeneratorSine(*program, 1000, -26);
    QVERIFY(guitest::WaitFrames(w, 10));
    guitest::Choose(w, "cbCHannelMEss", 2);
    QVERIFY(guitest::WaitFrames(w, 20));
    QVERIFY2(std::fabs(peak() - (-29.03)) < 0.6, qPrintable(A::Chart(w).Annotation(TChartView::TCorner::BottomRight)));
    QVERIFY(guitest::StopAndWait(w));
  }

  void SwapWhileMeasuringWarnsAndChangesNothing()
  {
    auto* script = guitest::Script();
    const auto program = MakeWindow("[RTA]\nOctave=1\n");
    TFMAnalyzer& w = program->W();
    for (const char* label : {"A", "B", "C", "D"})
      script->QueueInput(QString(label));
    for (int k = 1; k <= 4; ++k)
      guitest::Trigger(w, QString("CH%1").arg(k));
    for (int j = 0; j < A::Chart(w).PointCount(3); ++j)
      A::Chart(w).SetY(3, j, -50.0 + j);
    StartSine(*program);
    QVERIFY(guitest::WaitFrames(w, 5));
    const QVector<double> ch4 = A::Chart(w).YValues(3);
    guitest::Trigger(w, "CH1CH4");
    QCOMPARE(script->Count("Not during measurement!"), 1);
    QCOMPARE(A::Chart(w).YValues(3), ch4);
    QCOMPARE(A::Labels(w), (QStringList{"A", "B", "C", "D"}));
    QVERIFY(guitest::StopAndWait(w));
    // Stopped, the swap exchanges bars, stored data and labels.
    const QVector<double> ch1 = A::Chart(w).YValues(0);
    guitest::Trigger(w, "CH1CH4");
    QCOMPARE(script->Count("Not during measurement!"), 1);
    QCOMPARE(A::Chart(w).YValues(0), ch4);
    QCOMPARE(A::Chart(w).YValues(3), ch1);
    QCOMPARE(A::Labels(w), (QStringList{"D", "B", "C", "A"}));
    QCOMPARE(A::Chart(w).SeriesTitle(0), QString("D"));
    QCOMPARE(double(A::View(w).StoredChartData()[0].Y[3]), double(float(ch4[3])));
  }

  void BufferAdviceOncePerRun()
  {
    auto* script = guitest::Script();
    const auto program = MakeWindow("", "clock=free;noise=off;block=512");
    TFMAnalyzer& w = program->W();
    const QString advice = "For best performace set ASIO buffer to 1024!";
    w.PressStart(true);
    QVERIFY(w.Measuring());
    QCOMPARE(script->Count(advice), 1);
    QVERIFY(guitest::StopAndWait(w));
    w.PressStart(true);
    QCOMPARE(script->Count(advice), 1);
    QVERIFY(guitest::StopAndWait(w));
    QVERIFY(guitest::Find<QLabel>(w, "lbASIOBufferSize")->text().startsWith("Buffer: 512 / "));
  }

  void BarsInEveryUnitWithCorrectionsAndOffsets_data()
  {
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("splOffset");
    QTest::addColumn<double>("correction");
    QTest::addColumn<int>("slider");
    QTest::addColumn<float>("band");
    QTest::addColumn<double>("expected");
    QTest::newRow("SPL, offset 20") << 2 << 20.0 << 0.0 << 0 << -30.0f << 44.0;
    QTest::newRow("SPL floor") << 2 << 20.0 << 0.0 << 0 << -80.0f << 0.0;
    QTest::newRow("dBFS") << 0 << 20.0 << 0.0 << 0 << -30.0f << -30.0;
    QTest::newRow("dBFS floor") << 0 << 0.0 << 0.0 << 0 << -150.0f << -120.0;
    QTest::newRow("dBFS RMS") << 1 << 0.0 << 0.0 << 0 << -30.0f << -27.0;
    QTest::newRow("correction and offset") << 0 << 0.0 << 2.0 << 3 << -30.0f << -35.0;
    QTest::newRow("offset up") << 0 << 0.0 << 0.0 << -5 << -30.0f << -25.0;
  }

  void BarsInEveryUnitWithCorrectionsAndOffsets()
  {
    QFETCH(int, unit);
    QFETCH(double, splOffset);
    QFETCH(double, correction);
    QFETCH(int, slider);
    QFETCH(float, band);
    QFETCH(double, expected);
    guitest::Script();
    const auto program = MakeWindow("[RTA]\nOctave=1\n");
    TFMAnalyzer& w = program->W();
    w.SetUnit(unit, true);
    // Channel 2 is measured and assigned to input 3: the offset of input 3 applies.
    guitest::Choose(w, "cbCHannelMEss", 1);
    guitest::Choose(w, "cbCHannelMEss2", 2);
    IniData.MikKorr_SPLOffset[2] = splOffset;
    IniData.MikKorr_SPLOffset[1] = 99.0;  // the channel's own index must not be used
    const int n = int(w.BandFrequencies().size());
    A::BandCorrection(w).ClearPoints();
    for (int j = 0; j < n; ++j)
      A::BandCorrection(w).AddPoint(w.BandFrequencies()[size_t(j)], float(correction));
    guitest::Find<QSlider>(w, "trOffset2")->setValue(slider);
    std::fill(A::Dispatcher(w).BandLevels[1].begin(), A::Dispatcher(w).BandLevels[1].end(), band);
    A::UpdateDisplay(w);
    for (int j : {0, n / 2, n - 1})
      QCOMPARE(A::Chart(w).Y(1, j), expected);
    // Channel 1, outside the update mask, keeps what it showed (the dBFS floor of the activation).
    QCOMPARE(A::Chart(w).Y(0, 0), -120.0);
  }

  void UnitMenuRangesAndClearQuestion()
  {
    auto* script = guitest::Script();
    const auto program = MakeWindow("[RTA]\nOctave=1\nUnit=0\n");
    TFMAnalyzer& w = program->W();
    for (int j = 0; j < A::Chart(w).PointCount(0); ++j)
      A::Chart(w).SetY(0, j, -40.0);
    // Idle after the first activation: asks; No keeps the bars.
    script->QueueAnswer(TMsgResult::No);
    guitest::Trigger(w, "dB1");
    QCOMPARE(script->Count("Clear data?"), 1);
    QCOMPARE(A::Chart(w).LevelMinimum(), 0.0);
    QCOMPARE(A::Chart(w).LevelMaximum(), 120.0);
    QCOMPARE(A::Chart(w).LevelTitle(), QString("SPL dB"));
    QCOMPARE(w.Unit().UnitOffset(), 94);
    QCOMPARE(A::Chart(w).Y(0, 2), -40.0);
    // Yes resets them to the floor of the unit.
    script->QueueAnswer(TMsgResult::Yes);
    guitest::Trigger(w, "dBFSRMS1");
    QCOMPARE(script->Count("Clear data?"), 2);
    QCOMPARE(A::Chart(w).LevelMinimum(), -120.0);
    QCOMPARE(A::Chart(w).LevelMaximum(), 0.0);
    QCOMPARE(w.Unit().UnitOffset(), 3);
    QCOMPARE(IniData.RTA_Unit, 1);
    QCOMPARE(A::Chart(w).Y(0, 2), -120.0);
    // While measuring: cleared without asking.
    w.PressStart(true);
    guitest::Trigger(w, "dBFs1");
    QCOMPARE(script->Count("Clear data?"), 2);
    QCOMPARE(w.Unit().UnitOffset(), 0);
    QVERIFY(guitest::StopAndWait(w));
  }

  void CursorReadout()
  {
    guitest::Script();
    const auto program = MakeWindow("[RTA]\nOctave=1\n");
    TFMAnalyzer& w = program->W();
    const int kHz = BandIndex(w, 1000.0f);
    QVector<double> y(A::Chart(w).PointCount(0), -60.0);
    y[kHz] = -23.44;
    y[0] = -80.26;
    A::Chart(w).SetYValues(0, y);
    guitest::Click(w, "sbCursorOnOff");
    A::ShowCursorValue(w, 1000.0, -23.44, kHz);
    QCOMPARE(A::Chart(w).Annotation(TChartView::TCorner::BottomLeft),
             QString("Ch1:1.00kHz/-23.4dB Min/Max: -80.3/-23.4"));
    // Below 19 Hz nothing changes.
    A::ShowCursorValue(w, 18.0, -50.0, 0);
    QCOMPARE(A::Chart(w).Annotation(TChartView::TCorner::BottomLeft),
             QString("Ch1:1.00kHz/-23.4dB Min/Max: -80.3/-23.4"));
    // The chart's cursor drives the readout through the nominal band frequency.
    A::Chart(w).MoveCursorTo(12000.0);
    QVERIFY(A::Chart(w).Annotation(TChartView::TCorner::BottomLeft).startsWith("Ch1:12.5kHz/-60.0dB"));
    guitest::Click(w, "sbCursorOnOff");
    QCOMPARE(A::Chart(w).Annotation(TChartView::TCorner::BottomLeft), QString());
  }

  void FrequencyTexts_data()
  {
    QTest::addColumn<double>("f");
    QTest::addColumn<bool>("unit");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("1 kHz") << 1000.0 << true << 2 << "1.00kHz";
    QTest::newRow("12.5 kHz") << 12500.0 << true << 2 << "12.5kHz";
    QTest::newRow("31.5 Hz") << 31.5 << true << 0 << "31.5Hz";
    QTest::newRow("500 Hz") << 500.0 << true << 2 << "500Hz";
    QTest::newRow("16 kHz label") << 16000.0 << true << 0 << "16kHz";
    QTest::newRow("no unit") << 2000.0 << false << 1 << "2.0";
  }

  void FrequencyTexts()
  {
    QFETCH(double, f);
    QFETCH(bool, unit);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(TAnalyzerDisplay::FormatFrequency(f, unit, decimals), text);
  }

  void ChannelTextsAndReset()
  {
    auto* script = guitest::Script();
    const auto program = MakeWindow("[RTA]\nOctave=1\n");
    TFMAnalyzer& w = program->W();
    script->QueueInput(QString("Mic A"));
    guitest::Trigger(w, "CH2");
    QCOMPARE(script->InputCaptions().last(), QString("Text CH2"));
    QCOMPARE(A::Chart(w).SeriesTitle(1), QString("Mic A"));
    QCOMPARE(A::Labels(w)[1], QString("Mic A"));
    // Cancelled: unchanged.
    script->QueueInput(std::nullopt);
    guitest::Trigger(w, "CH2");
    QCOMPARE(A::Chart(w).SeriesTitle(1), QString("Mic A"));
    // A start keeps the saved labels; "Std" brings back Ch1 … Ch4.
    w.PressStart(true);
    QCOMPARE(A::Chart(w).SeriesTitle(1), QString("Mic A"));
    QVERIFY(guitest::StopAndWait(w));
    guitest::Trigger(w, "Std1");
    QCOMPARE(A::Chart(w).SeriesTitle(1), QString("Ch2"));
    // The shortcuts Ctrl+F1 … Ctrl+F5.
    QCOMPARE(guitest::Find<QAction>(w, "CH4")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F4));
    QCOMPARE(guitest::Find<QAction>(w, "Std1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F5));
    // Reset: every bar to the floor.
    for (int k = 0; k < 4; ++k)
      A::Chart(w).FillY(k, -10.0);
    guitest::Trigger(w, "ClearRTA");
    for (int k = 0; k < 4; ++k)
      QCOMPARE(A::Chart(w).Y(k, 3), -120.0);
  }

  void OffsetOfAStoredChannelShiftsTheStoredCurve()
  {
    guitest::Script();
    const auto program = MakeWindow("[RTA]\nOctave=1\n");
    TFMAnalyzer& w = program->W();
    for (int j = 0; j < A::Chart(w).PointCount(2); ++j)
      A::Chart(w).SetY(2, j, -40.0);
    A::View(w).StoreChartData();
    guitest::Find<QSlider>(w, "trOffset3")->setValue(-10);  // moving up raises the curve
    QCOMPARE(A::Chart(w).Y(2, 4), -30.0);
    guitest::Find<QSlider>(w, "trOffset3")->setValue(5);
    QCOMPARE(A::Chart(w).Y(2, 4), -45.0);
  }
};

VEMRA_GUI_TEST_MAIN(TestAnalyzerMeasurement)
#include "TestAnalyzerMeasurement.moc"
