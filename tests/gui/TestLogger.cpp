// The level logger on the virtual interface: opened by the module button, points every tick from the
// analyzer's levels, the third curve by mode, breaks where no usable levels came, the y-axis rule, the
// cursor readout, the overview, files (.vmRY, CSV) and closing.
#include "LoggerTestAccess.h"

#include "generator/sine_f.h"
#include "io/LoggerFile.h"
#include "widgets/TChartPager.h"

#include <qcustomplot.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

using guitest::A;
using L = TLoggerTestAccess;

constexpr const char* kLoopback = "clock=realtime;noise=off;rt60=0.05;tail=-99;latency=0;gain=0";

struct TLoggerRig
{
  std::unique_ptr<guitest::TProgram> Program;
  Tytmess* Logger = nullptr;

  explicit TLoggerRig(const QString& Ini = QString())
  {
    qputenv("VEMRA_VIRTUAL_ROOM", kLoopback);
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n" + Ini);
    Program = std::make_unique<guitest::TProgram>();
    A::Activate(W());
    Logger = &Program->Windows->Logger();
  }
  TFMAnalyzer& W() const { return Program->W(); }
  TChartView& Chart() const { return L::Chart(*Logger); }
  void Open() { guitest::Click(W(), "sbModul_yt"); }
  // What the analyzer hands over after a frame, while the logger records without a measurement.
  void Feed(float Rms, float Peak, float Leq, float Sliding)
  {
    Logger->FrameShown(TBroadbandLevels{Rms, Peak, Leq, Sliding});
  }
  // Levels and ticks without audio: the logger records as if the analyzer were measuring.
  void RecordWithoutAudio()
  {
    Logger->fboCaptureData = true;
    QTest::qWait(5);  // the points come after the start
  }
  int Points(int s) const { return Chart().PointCount(s); }
};

}  // namespace

class TestLogger : public QObject
{
  Q_OBJECT

private slots:
  void init()
  {
    guitest::Script();
    A::ResetBufferAdvice();
  }

  void ModuleButtonOpensTheLoggerModalAtItsPlace()
  {
    TLoggerRig rig("[yt]\nLeft=33\nTop=44\nWidth=900\nHeight=500\n[RTA]\nLeqw=90\nLeqMode=1\n");
    rig.Open();
    QVERIFY(rig.Logger->isVisible());
    QCOMPARE(rig.Logger->windowModality(), Qt::ApplicationModal);
    QCOMPARE(rig.Logger->windowTitle(), QString("Vemra - Logger"));
    QCOMPARE(rig.Logger->geometry().size(), QSize(900, 500));
    // The window's track bar shows whole minutes; the running-Leq mode is pressed.
    QCOMPARE(guitest::Find<QSlider>(*rig.Logger, "TbLeqSlidingMin")->value(), 1);
    QVERIFY(guitest::Find<QToolButton>(*rig.Logger, "sbSetLeqS")->isChecked());
    guitest::Find<QSlider>(*rig.Logger, "TbLeqSlidingMin")->setValue(600);
    QCOMPARE(IniData.RTA_LeqSlidingSecWindow, 36000);
    QCOMPARE(guitest::Find<QLabel>(*rig.Logger, "lbLeqSMin")->text(), QString("600"));
    guitest::Click(*rig.Logger, "sbSetLex");
    QCOMPARE(IniData.RTA_LeqMode, 2);
  }

  void PointsArriveEveryTickWithTheAnalyzersLevels()
  {
    // A steady 1 kHz sine at -20 dB from the generator: RMS -23.01 dBFS, and its Leq the same.
    TLoggerRig rig("[RTA]\nOctave=1\nUnit=0\n[Noise]\nLast=2\nSineFr=1000\nLevel=-20\n");
    guitest::Click(rig.W(), "sbModul_Generator");
    guitest::Click(rig.Program->Windows->Generator(), "buStart");
    rig.Open();
    QElapsedTimer clock;
    clock.start();
    guitest::Click(*rig.Logger, "sbStartStop");
    QVERIFY(rig.W().Measuring());
    QVERIFY(rig.Logger->fboCaptureData);
    QVERIFY(!guitest::Find<QWidget>(*rig.Logger, "paZeit")->isEnabled());
    QCOMPARE(rig.Chart().SeriesTitle(0), QString("dBFS"));
    QCOMPARE(rig.Chart().SeriesTitle(2), QString("Leq"));
    QCOMPARE(rig.Chart().LevelTitle(), QString("Ch1 dB"));
    // The first point two seconds after Start, then one every 300 ms (plus the tick's own time).
    QVERIFY(guitest::WaitFor([&] { return rig.Points(0) >= 1; }, 10000));
    const qint64 first = clock.elapsed();
    QVERIFY2(first >= 1900 && first < 4000, qPrintable(QString::number(first)));
    QVERIFY(guitest::WaitFor([&] { return rig.Points(0) >= 10; }, 20000));
    QVERIFY(guitest::StopAndWait(rig.W()));
    QVERIFY(!rig.Logger->fboCaptureData);
    QCOMPARE(guitest::Find<QToolButton>(*rig.Logger, "sbStartStop")->text(), QString("Start"));
    TChartView& c = rig.Chart();
    for (int j = 1; j < c.PointCount(0); ++j) {
      const double step = c.X(0, j) - c.X(0, j - 1);
      QVERIFY2(step >= 0.28 && step < 0.9, qPrintable(QString::number(step)));
    }
    for (int j = 0; j < c.PointCount(0); ++j) {
      QVERIFY2(std::fabs(c.Y(0, j) - (-23.01)) < 0.2, qPrintable(QString::number(c.Y(0, j))));
      QVERIFY(c.Y(1, j) >= c.Y(0, j) - 0.05);
    }
    // Leq of a steady tone is its RMS level.
    const int last = c.PointCount(2) - 1;
    QVERIFY2(std::fabs(c.Y(2, last) - c.Y(0, last)) < 0.1,
             qPrintable(QString("Leq %1, RMS %2").arg(c.Y(2, last)).arg(c.Y(0, last))));
    QCOMPARE(c.X(0, 0) > L::Start(*rig.Logger), true);
  }

  void StartWithLex8hWithoutAWeightingWarnsAndRecords()
  {
    TScriptedMessageService* script = guitest::Script();
    TLoggerRig rig("[RTA]\nLeqMode=2\nACZ=0\nUnit=2\n");
    rig.Open();
    guitest::Click(*rig.Logger, "sbStartStop");
    QCOMPARE(script->CountContaining("A-weighting is off but needed for Lex,8h measurement!"), 1);
    QVERIFY(rig.W().Measuring());
    QCOMPARE(rig.Chart().SeriesTitle(0), QString("SPL dB"));
    QCOMPARE(rig.Chart().SeriesTitle(2), QString("Lex,8h"));
    guitest::Click(*rig.Logger, "sbStartStop");
    QVERIFY(guitest::WaitFor([&] { return !rig.W().Measuring(); }, 3000));
    // A weighting and the running Leq: no warning, the window in the title.
    guitest::Choose(rig.W(), "cbACZ_Gewichtung", 1);
    IniData.RTA_LeqMode = 1;
    IniData.RTA_LeqSlidingSecWindow = 300;
    script->SetDefaultAnswer(TMsgResult::Yes);  // the recording just made may go
    guitest::Click(*rig.Logger, "sbStartStop");
    QCOMPARE(script->CountContaining("A-weighting is off"), 1);
    QCOMPARE(rig.Chart().SeriesTitle(0), QString("SPL dB(A)"));
    QCOMPARE(rig.Chart().SeriesTitle(1), QString("PeakdB(A)"));
    QCOMPARE(rig.Chart().SeriesTitle(2), QString("LAeq-5Min "));
    QVERIFY(guitest::StopAndWait(rig.W()));
  }

  void AStartThatFailsRecordsNothing()
  {
    // An interface without 48 kHz: the analyzer refuses the start and says why; the logger records nothing.
    qputenv("VEMRA_VIRTUAL_ROOM", "clock=realtime;rates=44100");
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n");
    TScriptedMessageService* script = guitest::Script();
    guitest::TProgram program;
    A::Activate(program.W());
    Tytmess& logger = program.Windows->Logger();
    logger.Open();
    guitest::Click(logger, "sbStartStop");
    QVERIFY(!program.W().Measuring());
    QCOMPARE(script->CountContaining("Audio interface issue!"), 1);
    QVERIFY(!logger.fboCaptureData);
    QVERIFY(!guitest::Find<QToolButton>(logger, "sbStartStop")->isChecked());
    QCOMPARE(guitest::Find<QToolButton>(logger, "sbStartStop")->text(), QString("Start"));
    QVERIFY(!L::Timer(logger)->isActive());
    QVERIFY(!L::Unsaved(logger));
  }

  void ALostStreamEndsTheRecordingAndKeepsThePoints()
  {
    qputenv("VEMRA_VIRTUAL_ROOM", QByteArray(kLoopback) + ";noise=-40;fail_after=4");
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n");
    TScriptedMessageService* script = guitest::Script();
    guitest::TProgram program;
    A::Activate(program.W());
    Tytmess& logger = program.Windows->Logger();
    guitest::Click(program.W(), "sbModul_yt");
    guitest::Click(logger, "sbStartStop");
    QVERIFY(guitest::WaitFor([&] { return !program.W().Measuring(); }, 15000));
    QVERIFY(!logger.fboCaptureData);
    QCOMPARE(guitest::Find<QToolButton>(logger, "sbStartStop")->text(), QString("Start"));
    QVERIFY(L::Chart(logger).PointCount(0) >= 3);
    QVERIFY(L::Unsaved(logger));
    QCOMPARE(script->CountContaining("Audio interface issue!"), 1);
  }

  void UnusableLevelsBreakTheCurves()
  {
    TLoggerRig rig;
    rig.Open();
    rig.RecordWithoutAudio();
    rig.Feed(-30, -25, -30, -30);
    L::Tick(*rig.Logger);
    rig.Feed(-600, -600, -600, -600);  // digital silence
    L::Tick(*rig.Logger);
    rig.Feed(-32, -25, -31, -31);
    L::Tick(*rig.Logger);
    for (int s = 0; s < 3; ++s) {
      QCOMPARE(rig.Points(s), 3);
      QVERIFY(std::isnan(rig.Chart().Y(s, 1)));
    }
    QCOMPARE(rig.Chart().Y(0, 2), -32.0);
  }

  void SteadyLevelFixesTheLevelAxisUntilItMovesFiveDecibels()
  {
    TLoggerRig rig("[RTA]\nUnit=2\n");
    rig.Open();
    rig.RecordWithoutAudio();
    for (int i = 0; i < 3; ++i) {
      rig.Feed(65.0f + 0.2f * static_cast<float>(i), 66.0f, 65.0f, 65.0f);
      L::Tick(*rig.Logger);
    }
    // Within 2 dB: 2 dB of room above and below the levels, and the axis stays there.
    QCOMPARE(rig.Chart().LevelMinimum(), 63.0);
    QCOMPARE(rig.Chart().LevelMaximum(), 68.0);
    rig.Feed(67.0f, 67.5f, 65.0f, 65.0f);
    L::Tick(*rig.Logger);
    QCOMPARE(rig.Chart().LevelMinimum(), 63.0);
    // 5 dB away from the peak remembered then: the axis follows the curves again (from the next tick).
    rig.Feed(75.0f, 76.0f, 66.0f, 66.0f);
    L::Tick(*rig.Logger);
    rig.Feed(75.0f, 76.0f, 66.0f, 66.0f);
    L::Tick(*rig.Logger);
    QVERIFY(rig.Chart().LevelMaximum() > 76.0);
    QVERIFY(rig.Chart().LevelMaximum() < 77.0);
  }

  void CursorReadsTimeLevelAndWeighting()
  {
    TLoggerRig rig("[RTA]\nACZ=1\nUnit=2\n");
    rig.Open();
    rig.RecordWithoutAudio();
    rig.Feed(65.3f, 70.0f, 65.0f, 65.0f);
    L::Tick(*rig.Logger);
    const double t = rig.Chart().X(0, 0);
    rig.Chart().MoveCursorTo(t + 0.01);
    const QString time = QDateTime::fromMSecsSinceEpoch(std::llround(t * 1000.0)).toString("HH:mm:ss");
    QCOMPARE(L::Cursor(*rig.Logger)->text(), time + "/65.3dB(A)");
  }

  void OverviewChoosesThePartTheChartShows()
  {
    TLoggerRig rig;
    rig.Open();
    rig.RecordWithoutAudio();
    for (int i = 0; i < 5; ++i) {
      rig.Feed(-30.0f - static_cast<float>(i), -25, -30, -30);
      L::Tick(*rig.Logger);
    }
    TChartView& c = rig.Chart();
    // Zoom off: the chart shows the whole recording from its start.
    QCOMPARE(c.XMinimum(), L::Start(*rig.Logger));
    QCOMPARE(c.XMaximum(), c.X(0, 4));
    guitest::Click(*rig.Logger, "sbSubChart");
    TChartPager& pager = L::Pager(*rig.Logger);
    QVERIFY(pager.Active());
    QCOMPARE(c.Plot()->plotLayout()->rowCount(), 2);
    pager.SetBand(c.X(0, 1), c.X(0, 3));
    QCOMPARE(c.XMinimum(), c.X(0, 1));
    QCOMPARE(c.XMaximum(), c.X(0, 3));
    // New points leave the chosen part alone.
    rig.Feed(-30, -25, -30, -30);
    L::Tick(*rig.Logger);
    QCOMPARE(c.XMaximum(), c.X(0, 3));
    guitest::Click(*rig.Logger, "sbSubChart");
    QVERIFY(!pager.Active());
    QCOMPARE(c.Plot()->plotLayout()->rowCount(), 1);
    rig.Feed(-30, -25, -30, -30);
    L::Tick(*rig.Logger);
    QCOMPARE(c.XMaximum(), c.X(0, 6));
  }

  void SaveOpenAndExportKeepTheCurves()
  {
    TScriptedMessageService* script = guitest::Script();
    TLoggerRig rig("[RTA]\nLeqMode=1\nLeqw=300\n");
    rig.Open();
    rig.RecordWithoutAudio();
    // Titles as a recording sets them.
    rig.Chart().SetSeriesTitle(2, "Leq-5Min ");
    for (int i = 0; i < 4; ++i) {
      rig.Feed(-30.0f - static_cast<float>(i), -25, -31, -32);
      L::Tick(*rig.Logger);
      if (i == 1) {
        rig.Feed(-600, -600, -600, -600);
        L::Tick(*rig.Logger);
      }
    }
    rig.Logger->fboCaptureData = false;
    QTemporaryDir dir;
    const QString file = dir.filePath("run.vmRY");
    const QString csv = dir.filePath("run.csv");
    script->QueueFileName(dir.filePath("run"));
    guitest::Trigger(*rig.Logger, "Save1");
    QVERIFY(QFile::exists(file));
    QCOMPARE(script->Entries().back().Text, "Chart saved: " + file);
    QVERIFY(!L::Unsaved(*rig.Logger));
    script->QueueFileName(csv);
    guitest::Trigger(*rig.Logger, "ExportCsv1");
    QCOMPARE(script->Entries().back().Text, QString("CSV file saved."));
    const TLoggerRecording saved = ReadLoggerFile(file.toStdString());
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll().toStdString(), LoggerCSVText(saved));
    QCOMPARE(saved.Curves[2].Title, std::string("Leq-5Min "));
    QCOMPARE(saved.Curves[0].Points.size(), size_t(5));  // four points and a break

    // A name typed without its suffix that names a file once the suffix is added: asked before replacing.
    const auto csvContent = [&] {
      QFile in(csv);
      return in.open(QIODevice::ReadOnly) ? in.readAll().toStdString() : std::string();
    };
    {
      QFile old(csv);
      QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
      old.write("kept");
    }
    script->QueueFileName(dir.filePath("run"));
    script->QueueAnswer(TMsgResult::No);
    guitest::Trigger(*rig.Logger, "ExportCsv1");
    QCOMPARE(script->Entries().back().Text, QString("run.csv already exists. Do you want to replace it?"));
    QCOMPARE(csvContent(), std::string("kept"));
    script->QueueFileName(dir.filePath("run"));
    script->QueueAnswer(TMsgResult::Yes);
    guitest::Trigger(*rig.Logger, "ExportCsv1");
    QCOMPARE(script->Entries().back().Text, QString("CSV file saved."));
    QCOMPARE(csvContent(), LoggerCSVText(saved));

    // Cleared, then opened: the points and the third curve's title come back.
    guitest::Click(*rig.Logger, "sbClear");
    rig.Chart().SetSeriesTitle(2, "Leq");
    QCOMPARE(rig.Points(0), 0);
    script->QueueFileName(file);
    guitest::Trigger(*rig.Logger, "Open1");
    QCOMPARE(rig.Chart().SeriesTitle(2), QString("Leq-5Min "));
    for (int s = 0; s < 3; ++s) {
      const auto& points = saved.Curves[static_cast<size_t>(s)].Points;
      QCOMPARE(rig.Points(s), int(points.size()));
      for (size_t j = 0; j < points.size(); ++j) {
        QCOMPARE(rig.Chart().X(s, int(j)), points[j].Time);
        const double y = rig.Chart().Y(s, int(j));
        QVERIFY(y == double(points[j].Level) || (std::isnan(y) && std::isnan(points[j].Level)));
      }
    }
    // x-Auto after opening: the chart spans the file's points.
    QCOMPARE(rig.Chart().XMinimum(), saved.Curves[0].Points.front().Time);

    // A damaged file: a clear message, and the chart as it was.
    QFile bad(dir.filePath("bad.vmRY"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray("VMRY\x01\x00\x00\x00", 8));
    bad.close();
    script->QueueFileName(bad.fileName());
    guitest::Trigger(*rig.Logger, "Open1");
    QCOMPARE(script->Entries().back().Kind, TMsgKind::Error);
    QVERIFY(script->Entries().back().Text.contains("ends early"));
    QCOMPARE(rig.Points(0), int(saved.Curves[0].Points.size()));
  }

  void ClosingAsksAboutUnsavedPointsAndStopsTheRecording()
  {
    TScriptedMessageService* script = guitest::Script();
    TLoggerRig rig;
    rig.Open();
    guitest::Click(*rig.Logger, "sbStartStop");
    QVERIFY(rig.W().Measuring());
    script->QueueAnswer(TMsgResult::No);
    rig.Logger->close();
    QCOMPARE(script->Count("Measurements not saved! Close module?"), 1);
    QVERIFY(rig.Logger->isVisible());
    QVERIFY(rig.Logger->fboCaptureData);
    script->QueueAnswer(TMsgResult::Yes);
    rig.Logger->resize(820, 410);
    rig.Logger->close();
    QCOMPARE(script->Count("Measurements not saved! Close module?"), 2);
    QVERIFY(!rig.Logger->isVisible());
    QVERIFY(!rig.Logger->fboCaptureData);
    QVERIFY(!A::DataUnsaved(rig.W()));
    QVERIFY(guitest::WaitFor([&] { return !rig.W().Measuring(); }, 3000));
    QCOMPARE(IniData.yt_width, 820);
    QVERIFY(guitest::ReadIni().contains("Width=820"));
    // Nothing recorded since: no question.
    rig.Open();
    rig.Logger->close();
    QCOMPARE(script->Count("Measurements not saved! Close module?"), 2);
    QVERIFY(!rig.Logger->isVisible());
  }
};

VEMRA_GUI_TEST_MAIN(TestLogger)
#include "TestLogger.moc"
