// The analyzer's view tools on the virtual interface: the extra chart (peak hold with and without decay,
// snapshot, subtraction, clear, copy into a channel), the bar layouts, transparency, hiding and the level
// axis commands.
#include "AnalyzerTestAccess.h"

#include "analyzer/TAnalyzerModule.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using guitest::A;

constexpr const char* kDryRoom = "clock=free;noise=off;rt60=0.1;tail=-90;latency=0;gain=0";
constexpr int kExtra = TAnalyzerDisplay::ExtraSeries;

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

// A 1 kHz sine of the given amplitude on every output, read by every input. Called while measuring: a
// start gives the outputs what the generator window plays (nothing, in these tests).
// The level is set before the tone is switched on: a new window's tone then starts at the beginning of its
// period at its level. Switched on at silence and raised a block later, it would start mid-period with a
// jump that the absolute peak keeps.
void PlaySine(TFMAnalyzer& w, float amplitude)
{
  A::Dispatcher(w).FSine.SetFrequency(1000.0);
  A::Dispatcher(w).dbAmpPink.store(amplitude);
  IniData.Pnoise_Testsignal.store(2);
}

double DbOfAmplitude(double a) { return 20.0 * std::log10(a / std::sqrt(2.0)); }

// Measures channel Channel until its 1 kHz bar has settled at the sine's level, then stops.
void MeasureSine(TFMAnalyzer& w, int Channel, float Amplitude)
{
  w.SetMeasuredChannel(Channel);
  w.PressStart(true);
  PlaySine(w, Amplitude);
  const int kHz = BandIndex(w, 1000.0f);
  QVERIFY(guitest::WaitFor([&] { return std::fabs(A::Chart(w).Y(Channel, kHz) - DbOfAmplitude(Amplitude)) < 0.3; }));
  QVERIFY(guitest::StopAndWait(w));
}

// Calls Frame after every frame the analyzer draws.
struct TFrameProbe : TAnalyzerModule
{
  TAnalyzerControl& Analyzer;
  std::function<void()> Frame;
  explicit TFrameProbe(TAnalyzerControl& a) : Analyzer(a) { Analyzer.Attach(*this); }
  ~TFrameProbe() override { Analyzer.Detach(*this); }
  void FrameShown(const std::optional<TBroadbandLevels>&) override
  {
    if (Frame)
      Frame();
  }
};

}  // namespace

class TestAnalyzerViewTools : public QObject
{
  Q_OBJECT

private slots:
  void init() { A::ResetBufferAdvice(); }

  void PeakHoldRisesWithALouderToneAndDecaysAfterTheHold()
  {
    auto* script = guitest::Script();
    const auto program = MakeWindow("[RTA]\nOctave=1\nUnit=0\n");
    TFMAnalyzer& w = program->W();
    TChartView& chart = A::Chart(w);
    const int kHz = BandIndex(w, 1000.0f);
    guitest::Click(w, "sbShowFreezeSeriesPEakHold");
    QCOMPARE(chart.Transparency(kExtra), 0);
    QCOMPARE(chart.SeriesTitle(kExtra), QString("Peak Ch1 RUN"));
    QCOMPARE(A::Status(w, 3)->text(), QString("Peak shown for selected cursor channel."));
    // A tone of -23 dBFS, then a louder one of -9 dBFS: the held value rises with it.
    w.PressStart(true);
    PlaySine(w, 0.1f);
    QVERIFY(guitest::WaitFor([&] { return std::fabs(chart.Y(kExtra, kHz) - DbOfAmplitude(0.1)) < 0.3; }));
    A::Dispatcher(w).dbAmpPink.store(0.5f);
    QVERIFY(guitest::WaitFor([&] { return std::fabs(chart.Y(kExtra, kHz) - DbOfAmplitude(0.5)) < 0.3; }));
    const double held = chart.Y(kExtra, kHz);
    // Much quieter: the bar falls at once, the held value only after the hold, one step at a time.
    A::Dispatcher(w).dbAmpPink.store(0.005f);
    QVERIFY(guitest::WaitFor([&] { return chart.Y(0, kHz) < DbOfAmplitude(0.005) + 1.0; }));
    QVERIFY(chart.Y(kExtra, kHz) >= held * (2.0 - TExtraChart::DecayFactor) - 0.01);
    QVERIFY(guitest::WaitFor([&] { return chart.Y(kExtra, kHz) < held - 1.0; }));
    QVERIFY(chart.Y(kExtra, kHz) > chart.Y(0, kHz));
    QVERIFY(guitest::StopAndWait(w));
    // Releasing the button ends the mode.
    guitest::Click(w, "sbShowFreezeSeriesPEakHold");
    QCOMPARE(A::Extra(w).PeakMode(), TExtraChart::TPeakMode::None);
    QCOMPARE(chart.SeriesTitle(kExtra), QString("Peak Ch1 stop"));
    QCOMPARE(script->Entries().size(), size_t(0));
  }

  void PeakHoldLaw_data()
  {
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("button");
    QTest::addColumn<double>("held");
    QTest::addColumn<int>("updates");
    QTest::addColumn<double>("expected");
    // 21 updates without a new maximum make one decay step that scales the dB number.
    QTest::newRow("SPL held through 20") << 2 << "sbShowFreezeSeriesPEakHold" << 80.0 << 20 << 80.0;
    QTest::newRow("SPL one step") << 2 << "sbShowFreezeSeriesPEakHold" << 80.0 << 21 << 76.4;
    QTest::newRow("SPL two steps") << 2 << "sbShowFreezeSeriesPEakHold" << 80.0 << 42 << 72.96;
    QTest::newRow("dBFS one step") << 0 << "sbShowFreezeSeriesPEakHold" << -20.0 << 21 << -20.9;
    QTest::newRow("dBFS never below -120") << 0 << "sbShowFreezeSeriesPEakHold" << -119.0 << 21 << -120.0;
    QTest::newRow("dBFS RMS above 0 goes down") << 1 << "sbShowFreezeSeriesPEakHold" << 2.0 << 21 << 1.91;
    QTest::newRow("absolute never decays") << 2 << "sbShowFreezeSeriesPEakAbsolut" << 80.0 << 420 << 80.0;
  }

  void PeakHoldLaw()
  {
    QFETCH(int, unit);
    QFETCH(QString, button);
    QFETCH(double, held);
    QFETCH(int, updates);
    QFETCH(double, expected);
    guitest::Script();
    const auto program = MakeWindow(QString("[RTA]\nOctave=1\nUnit=%1\n").arg(unit));
    TFMAnalyzer& w = program->W();
    TChartView& chart = A::Chart(w);
    guitest::Click(w, button);
    // One frame with a bar at the held value, then frames with the bar at the floor.
    chart.FillY(0, held);
    A::Extra(w).FrameShown();
    QCOMPARE(chart.Y(kExtra, 3), held);
    chart.FillY(0, w.Unit().Floor());
    for (int i = 0; i < updates; ++i)
      A::Extra(w).FrameShown();
    QVERIFY2(std::fabs(chart.Y(kExtra, 3) - expected) < 0.01, qPrintable(QString::number(chart.Y(kExtra, 3))));
    // A new cursor channel starts the peak hold again from the floor.
    guitest::Choose(w, "cbCursorChannel", 2);
    QCOMPARE(chart.Y(kExtra, 3), w.Unit().Floor());
    QCOMPARE(chart.SeriesTitle(kExtra), QString("Peak Ch3 RUN"));
  }

  void SnapshotEqualsTheBarsOfTheFrameItWasTakenIn()
  {
    guitest::Script();
    // Noise: every frame's bars differ from the one before.
    const auto program = MakeWindow("[RTA]\nOctave=2\nUnit=0\nSpeed=0\n", "clock=free;noise=-30;rt60=0.1;latency=0;gain=0");
    TFMAnalyzer& w = program->W();
    TChartView& chart = A::Chart(w);
    TFrameProbe probe(w);
    QVector<double> taken, extraThen;
    probe.Frame = [&] {
      if (taken.isEmpty() && !A::Extra(w).SnapshotRequested() && chart.Transparency(kExtra) == 0) {
        taken = chart.YValues(0);
        extraThen = chart.YValues(kExtra);
      }
    };
    // Pressed while stopped, it waits for the first frame of the next measurement.
    guitest::Click(w, "sbShowFreezeSeriesCurrent");
    QCOMPARE(chart.SeriesTitle(kExtra), QString("Snapshot Ch1"));
    QVERIFY(A::Extra(w).SnapshotRequested());
    w.PressStart(true);
    QVERIFY(guitest::WaitFor([&] { return !taken.isEmpty(); }));
    QCOMPARE(extraThen, taken);
    QVERIFY(guitest::WaitFrames(w, 5));
    // Frozen: the bars went on, the extra chart did not.
    QCOMPARE(chart.YValues(kExtra), taken);
    QVERIFY(chart.YValues(0) != taken);
    QVERIFY(guitest::StopAndWait(w));
  }

  void SubtractionReadsTheLevelDifferenceOfTwoTones()
  {
    guitest::Script();
    const auto program = MakeWindow("[RTA]\nOctave=1\nUnit=0\n");
    TFMAnalyzer& w = program->W();
    TChartView& chart = A::Chart(w);
    const int kHz = BandIndex(w, 1000.0f);
    MeasureSine(w, 0, 0.5f);   // Ch1: -9.03 dBFS
    MeasureSine(w, 1, 0.05f);  // Ch2: -29.03 dBFS
    guitest::Choose(w, "cbCursorChannel", 0);
    guitest::Click(w, "sbCh1minusCh2");
    QCOMPARE(chart.SeriesTitle(kExtra), QString("Ch1 - Ch2"));
    QCOMPARE(A::Status(w, 3)->text(), QString("Change cursor channel to modify subtraction: Ch1-Ch2, Ch2-Ch3...  "));
    QVERIFY2(std::fabs(chart.Y(kExtra, kHz) - 20.0) < 0.3, qPrintable(QString::number(chart.Y(kExtra, kHz))));
    // The level axis took the range shown, the difference included.
    QVERIFY(chart.LevelMaximum() >= chart.Y(kExtra, kHz));
    // The pair follows the cursor channel: Ch2 - Ch3, and Ch1 - Ch4 for channel 4.
    guitest::Choose(w, "cbCursorChannel", 1);
    QCOMPARE(chart.SeriesTitle(kExtra), QString("Ch2 - Ch3"));
    QCOMPARE(chart.Y(kExtra, kHz), chart.Y(1, kHz) - chart.Y(2, kHz));
    guitest::Choose(w, "cbCursorChannel", 3);
    QCOMPARE(chart.SeriesTitle(kExtra), QString("Ch1 - Ch4"));
    QCOMPARE(chart.Y(kExtra, kHz), chart.Y(0, kHz) - chart.Y(3, kHz));
    // The difference follows its sources until it is removed.
    chart.SetY(0, kHz, -50.0);
    chart.RedrawNow();
    QCOMPARE(chart.Y(kExtra, kHz), -50.0 - chart.Y(3, kHz));
    guitest::Click(w, "sbShowFreezeSeriesPEakAbsolut");
    QVERIFY(!guitest::Find<QToolButton>(w, "sbCh1minusCh2")->isChecked());
    QVERIFY(!chart.HasDifference(kExtra));
  }

  void CopyStopsAndTheChannelKeepsTheCopiedCurve()
  {
    guitest::Script();
    const auto program = MakeWindow("[RTA]\nOctave=1\nUnit=0\n");
    TFMAnalyzer& w = program->W();
    TChartView& chart = A::Chart(w);
    const int kHz = BandIndex(w, 1000.0f);
    w.PressStart(true);
    PlaySine(w, 0.5f);
    // The absolute peak is taken from the settled tone: a frame drawn during the tone's onset can show its
    // band above the steady level, and the absolute peak keeps that for good.
    QVERIFY(guitest::WaitFor([&] { return std::fabs(chart.Y(0, kHz) - DbOfAmplitude(0.5)) < 0.1; }));
    guitest::Click(w, "sbShowFreezeSeriesPEakAbsolut");
    QVERIFY(guitest::WaitFor([&] { return std::fabs(chart.Y(kExtra, kHz) - DbOfAmplitude(0.5)) < 0.3; }));
    const QVector<double> peak = chart.YValues(kExtra);
    guitest::Click(w, "sbCopyPeakToChannel");
    QVERIFY(guitest::WaitFor([&] { return !w.Measuring() && !A::Stopping(w); }, 5000));
    QCOMPARE(chart.YValues(0), peak);
    QCOMPARE(double(A::View(w).StoredChartData()[0].Y[static_cast<size_t>(kHz)]), double(float(peak[kHz])));
    // The extra chart is cleared and hidden.
    QCOMPARE(chart.Transparency(kExtra), 100);
    QCOMPARE(chart.SeriesTitle(kExtra), QString("-"));
    QCOMPARE(A::Extra(w).PeakMode(), TExtraChart::TPeakMode::None);
    QVERIFY(!guitest::Find<QToolButton>(w, "sbShowFreezeSeriesPEakAbsolut")->isChecked());
    QCOMPARE(A::Status(w, 3)->text(), QString("Copy Peak/Snapshot/Sub chart to RTA cursor ch"));
    // An offset of that channel starts from the copied curve.
    guitest::Find<QSlider>(w, "trOffset1")->setValue(-10);
    QVERIFY(std::fabs(chart.Y(0, kHz) - (float(peak[kHz]) + 10.0)) < 1e-4);
  }

  void ClearShowsChannelOneWhenEveryChannelIsHidden()
  {
    guitest::Script();
    const auto program = MakeWindow("[RTA]\nOctave=1\n");
    TFMAnalyzer& w = program->W();
    guitest::Click(w, "sbShowFreezeSeriesPEakHold");
    for (int k = 1; k <= 4; ++k)
      guitest::Click(w, QString("sbRTA%1Hide").arg(k));
    QCOMPARE(A::Chart(w).Transparency(0), 100);
    guitest::Click(w, "sbFreezeSeriesHide");
    QCOMPARE(A::Chart(w).Transparency(kExtra), 100);
    QCOMPARE(A::Chart(w).SeriesTitle(kExtra), QString("-"));
    QCOMPARE(A::Chart(w).Y(kExtra, 2), -120.0);
    QVERIFY(guitest::WaitFor([&] { return !guitest::Find<QToolButton>(w, "sbRTA1Hide")->isChecked(); }, 2000));
    QCOMPARE(A::Chart(w).Transparency(0), 0);
    QVERIFY(guitest::Find<QToolButton>(w, "sbRTA2Hide")->isChecked());
  }

  void LayoutsTransparencyAndHiding()
  {
    guitest::Script();
    const auto program = MakeWindow("[RTA]\nOctave=1\n");
    TFMAnalyzer& w = program->W();
    TChartView& chart = A::Chart(w);
    struct TLayout
    {
      const char* Button;
      int BarType;
      double Width;
      double Offsets[4];
      bool ThreeD;
    } const layouts[] = {{"sbChartSetSide", 1, 25.0, {0, 100, 200, 300}, false},
                         {"sbChartSet3D", 2, 50.0, {0, 0, 0, 0}, true},
                         {"sbChartSetStd", 0, 90.0, {0, 0, 0, 0}, false}};
    for (const TLayout& l : layouts) {
      guitest::Click(w, l.Button);
      QCOMPARE(IniData.RTA_BarType, l.BarType);
      QCOMPARE(chart.Is3D(), l.ThreeD);
      for (int k = 0; k < 4; ++k) {
        QCOMPARE(chart.BarWidthPercent(k), l.Width);
        QCOMPARE(chart.BarOffsetPercent(k), l.Offsets[k]);
      }
    }
    // Transparency on: channels 2 to 4 at 35 %, channel 1 opaque; a hidden channel stays hidden.
    guitest::Click(w, "sbRTA3Hide");
    guitest::Trigger(w, "ransparancy1");
    QCOMPARE(chart.Transparency(0), 0);
    QCOMPARE(chart.Transparency(1), 35);
    QCOMPARE(chart.Transparency(2), 100);
    guitest::Click(w, "sbRTA3Hide");
    QCOMPARE(chart.Transparency(2), 35);
    guitest::Trigger(w, "ransparancyoff1");
    QCOMPARE(chart.Transparency(3), 0);
  }

  void LevelAxisCommands()
  {
    guitest::Script();
    const auto program = MakeWindow("[RTA]\nOctave=1\nUnit=0\n");
    TFMAnalyzer& w = program->W();
    TChartView& chart = A::Chart(w);
    guitest::Trigger(w, "y21");
    QCOMPARE(chart.LevelMinimum(), -60.0);
    QCOMPARE(chart.LevelMaximum(), 0.0);
    chart.SetLevelRange(-35.0, 5.0);
    guitest::Trigger(w, "y22");
    QCOMPARE(chart.LevelMinimum(), -70.0);
    QCOMPARE(chart.LevelMaximum(), 10.0);
    // y-Auto leaves 10 dB of room above the highest bar.
    chart.FillY(0, -50.0);
    chart.SetY(0, 4, -12.5);
    guitest::Trigger(w, "yAuto1");
    QVERIFY(std::fabs(chart.LevelMaximum() - (-12.0 + 10.0)) < 1.0);
    guitest::Trigger(w, "Default1");
    QCOMPARE(chart.LevelMinimum(), -120.0);
    QCOMPARE(chart.LevelMaximum(), 0.0);
    // Min/Max of the measured channel 2, with the locale's decimal separator.
    w.SetMeasuredChannel(1);
    chart.FillY(1, 50.0);
    chart.SetY(1, 0, 21.04);
    chart.SetY(1, 5, 80.26);
    QCOMPARE(A::Display(w).ShowMinMax(1), QString("Min/Max: 21.0/80.3"));
  }
};

VEMRA_GUI_TEST_MAIN(TestAnalyzerViewTools)
#include "TestAnalyzerViewTools.moc"
