// Cost of one display frame of the main window: 121 bands (1/12 octave) in all four channels, the
// broadband readout, the band corrections and the input level panels, and the chart redrawn offscreen.
#include "AnalyzerTestAccess.h"

#include <QtTest>

#include <random>

class BenchDisplayFrame : public QObject
{
  Q_OBJECT

private slots:
  void DisplayFrame()
  {
    qputenv("VEMRA_VIRTUAL_ROOM", "clock=free");
    guitest::WriteIni("[Form]\nWidth=1400\nHeight=850\n[ASIO]\nInterface=Virtual interface\n[RTA]\nOctave=4\n");
    guitest::Script();
    using guitest::A;
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    A::Activate(w);
    QCOMPARE(int(w.BandFrequencies().size()), 121);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> level(-100.0f, -10.0f);
    for (auto& channel : A::Dispatcher(w).BandLevels)
      for (float& v : channel)
        v = level(random);
    A::BandCorrection(w).ClearPoints();
    for (float f : w.BandFrequencies())
      A::BandCorrection(w).AddPoint(f, level(random) / 50.0f);
    A::Chart(w).RedrawNow();
    for (int i = 0; i < 4; ++i)
      A::Dispatcher(w).InputPeaks[size_t(i)].store(0.05f * float(i + 1));
    TFrameSettings frame;
    frame.UpdateMask = 15;  // all four channels, the most a frame can cost
    frame.Correction = w.BandCorrection();

    QBENCHMARK {
      A::Display(w).ShowInputLevels();
      A::Display(w).UpdateDisplay(frame);
      A::Chart(w).RedrawDataNow();
    }
    QVERIFY(!A::Chart(w).Annotation(TChartView::TCorner::BottomRight).isEmpty());
  }
};

VEMRA_GUI_TEST_MAIN(BenchDisplayFrame)
#include "BenchDisplayFrame.moc"
