// The setup window on the virtual interface: the SPL calibration with a calibrator on an input, the
// interface calibration through a cable loop with a response of known shape, the working copies that only
// Save stores, and the window's pages.
#include "AnalyzerTestAccess.h"

#include "analyzer/TAnalyzerModule.h"
#include "calibration/BandCorrectionBuild.h"
#include "calibration/TMicCalSPL.h"
#include "calibration/TSystemCalibration.h"
#include "calibration/audio_ASCII_Import.h"
#include "calibration/setup_f.h"
#include "audio/TVirtualInterface.h"
#include "io/UILanguage.h"
#include "widgets/TSegmentMeter.h"
#include "widgets/WindowLanguage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include <cmath>
#include <fstream>
#include <functional>

namespace {

using guitest::A;

// Frequency:dB pairs: 6 dB down at 20 Hz, flat from 100 Hz to 10 kHz, 3 dB down at 20 kHz. The
// interface calibration must reproduce this shape.
constexpr const char* Response = "response=20:-6,100:0,10000:0,20000:-3";

// The virtual interface: as fast as the program takes its blocks, a quiet room, Keys on top.
void Room(const QString& Keys) { qputenv("VEMRA_VIRTUAL_ROOM", ("clock=free;noise=-90;rt60=0.3;" + Keys).toUtf8()); }

// Triggers the Settings1 action and ends the whole test program with qFatal if the setup is not
// found or not visible, so callers use the reference without checking it.
TSetup& OpenSetup(TFMAnalyzer& w)
{
  guitest::Trigger(w, "Settings1");
  auto* setup = w.findChild<TSetup*>("Setup");
  if (!setup || !setup->isVisible())
    qFatal("the setup did not open");
  return *setup;
}

// Row is a zero-based top-level index: Row 1 is the list's second row, which belongs to input 2.
void SelectRow(TSetup& s, const QString& List, int Row)
{
  auto* l = guitest::Find<QTreeWidget>(s, List);
  l->setCurrentItem(l->topLevelItem(Row));
}

// The interface calibration file: init deletes it, and tests preset it, read it back and compare
// it.
QString DlcPath() { return QString::fromStdString(CalibrationFileLocation()); }

// A missing or unreadable file gives an empty array, so a comparison against expected bytes fails
// rather than stopping the test.
QByteArray ReadFile(const QString& Name)
{
  QFile f(Name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate makes shorter content replace the old file entirely.
void WriteFile(const QString& Name, const QByteArray& Bytes)
{
  QFile f(Name);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(Bytes);
}

// Frames the analyzer draws, handed to a function.
struct TFrameProbe : TAnalyzerModule
{
  // The probe detaches in its destructor, so the analyzer control must outlive it.
  TAnalyzerControl& Analyzer;
  std::function<void()> OnFrame;
  // Attaching in the constructor and detaching in the destructor limit the frames received to the
  // probe's lifetime.
  explicit TFrameProbe(TAnalyzerControl& a) : Analyzer(a) { Analyzer.Attach(*this); }
  ~TFrameProbe() override { Analyzer.Detach(*this); }
  void FrameShown(const std::optional<TBroadbandLevels>&) override
  {
    // Called once per frame drawn; with no function set, the frame is ignored.
    if (OnFrame)
      OnFrame();
  }
};

// Runs the level check until it is in range, then the interface calibration; true when it has ended.
bool CalibrateInterface(TFMAnalyzer& w, TSetup& s, int LevelDb = -6)
{
  // The output level in dB for the check; the default -6 is the level the check accepts with the
  // tests' rooms.
  guitest::Find<QSlider>(s, "trSetupCalSoundkartePegel")->setValue(LevelDb);
  auto* check = guitest::Find<QPushButton>(s, "sbCheckLevelCh1");
  // The check button stays pressed while the level check runs, so completion is its release
  // together with the analyzer stopping, within 20 s.
  check->click();
  if (!guitest::WaitFor([&] { return !check->isChecked() && !w.Measuring(); }, 20000))
    return false;
  auto* start = guitest::Find<QPushButton>(s, "sbSystemCalStart");
  // Start is enabled only after a level check, so this returns false rather than clicking a
  // disabled button.
  if (!start->isEnabled())
    return false;
  start->click();
  auto* cal = s.findChild<TSystemCalibration*>();
  // Waits up to 120 s for the calibration to end, the analyzer to stop and its stopping state to
  // clear; a timeout gives false.
  return guitest::WaitFor([&] { return !cal->Running() && !w.Measuring() && !A::Stopping(w); }, 120000);
}

}  // namespace

class TestSetup : public QObject
{
  Q_OBJECT

private slots:
  // Runs before each test: a quiet room with nothing added, reset buffer advice and no calibration
  // file, so no test sees what an earlier one left behind.
  void init()
  {
    Room("");
    A::ResetBufferAdvice();
    QFile::remove(DlcPath());
  }

  void cleanup()
  {
    // The German caption test sets LC_MESSAGES; unsetting it and resetting the texts keeps later
    // tests on the default captions.
    qunsetenv("LC_MESSAGES");
    ResetLanguageTexts();
  }

  void SplCalibrationOffersTheCalibratorsLevelAndSaveMakesIt94dB()
  {
    // A calibrator on input 2 at -20; the measured offset must come out within 0.1 dB of that
    // level.
    Room("calibrator=2:-20");
    // Octave=1, Speed=1 and Unit=1 load as three bands per octave, speed index 1 and unit index 1,
    // which must come back once the calibration ends.
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n[RTA]\nOctave=1\nSpeed=1\nUnit=1\n"
                      "[Mic]\nSPLOffset0=-7.5\nSPLOffset3=-31.25\n");
    auto* script = guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    A::Activate(w);
    TSetup& s = OpenSetup(w);
    auto* list = guitest::Find<QTreeWidget>(s, "ListViewSPLOffset");
    // The list has ten rows; the two offsets from the settings file show with two decimals, -7.5
    // as "-7.50".
    QCOMPARE(list->topLevelItemCount(), 10);
    QCOMPARE(list->topLevelItem(0)->text(1), QString("-7.50"));
    QCOMPARE(list->topLevelItem(3)->text(1), QString("-31.25"));
    SelectRow(s, "ListViewSPLOffset", 1);
    auto* start = guitest::Find<QPushButton>(s, "sbMicSPLCal1");
    // Row 1 is input 2, so the button names that input.
    QCOMPARE(start->text(), QString("Start, Input=2"));
    start->click();
    auto* edit = guitest::Find<QLineEdit>(s, "edMicSPLOffset");
    QCOMPARE(edit->text(), QString("wait..."));
    // The analyzer measures input 2 on channel 1 in sixth octaves, impulse, dBFS.
    QVERIFY(w.Measuring());
    // ChannelInput is zero-based: 1 is input 2.
    QCOMPARE(w.ChannelInput(0), 1);
    QCOMPARE(w.BandsPerOctave(), 6);
    QCOMPARE(w.SpeedIndex(), 0);
    QCOMPARE(w.Unit().Index(), 0);
    auto* spl = s.findChild<TMicCalSPL*>();
    QVERIFY(guitest::WaitFor([&] { return !spl->Running(); }, 20000));
    bool ok = false;
    QVERIFY2(std::fabs(edit->text().toDouble(&ok) + 20.0) <= 0.1 && ok, qPrintable(edit->text()));
    // The analyzer is as the user left it.
    QVERIFY(!w.Measuring());
    QCOMPARE(w.ChannelInput(0), 0);
    QCOMPARE(w.BandsPerOctave(), 3);
    QCOMPARE(w.SpeedIndex(), 1);
    QCOMPARE(w.Unit().Index(), 1);
    // Update copies the edit's text into the selected row; only Save then stores it.
    guitest::Click(s, "sbMicSPLCalUpdate");
    QCOMPARE(list->topLevelItem(1)->text(1), edit->text());
    guitest::Click(s, "sbSave");
    QVERIFY(!s.isVisible());
    // Save closes the setup and writes the offset both to IniData and to the settings file.
    QCOMPARE(IniData.MikKorr_SPLOffset[1], edit->text().toDouble());
    const QString ini = guitest::ReadIni();
    // The file holds the offset shown (in its shortest form: "-20.00" is written -20).
    const QRegularExpressionMatch stored = QRegularExpression("SPLOffset1=([^\r\n]*)").match(ini);
    QVERIFY(stored.hasMatch());
    // The value is compared as a number because the file holds it in its shortest form; the other
    // offsets must be kept as they were.
    QCOMPARE(stored.captured(1).toDouble(), edit->text().toDouble());
    QVERIFY(ini.contains("SPLOffset0=-7.5"));
    QVERIFY(ini.contains("SPLOffset3=-31.25"));

    // In "SPL dB" the calibrator on input 2 reads 94 dB at 1 kHz, on any channel that shows input 2.
    guitest::Choose(w, "cbCHannelMEss3", 1);
    guitest::Choose(w, "cbCHannelMEss", 2);
    w.SetUnit(2, true);
    w.PressStart(true);
    QVERIFY(guitest::WaitFrames(w, 60));
    const auto& centres = w.BandFrequencies();
    // The index of the 1 kHz centre, found by an exact float match; with the stored offset, the
    // calibrator must read 94 dB within 0.1 dB there.
    const int band = static_cast<int>(std::find(centres.begin(), centres.end(), 1000.0f) - centres.begin());
    QVERIFY(std::fabs(w.Bar(2, band) - 94.0) <= 0.1);
    QVERIFY(guitest::StopAndWait(w));
    // The input error must not appear at any point, either while calibrating or while measuring
    // afterwards.
    QCOMPARE(script->Count("Input non existant at current audio interface!"), 0);
  }

  void SplCalibrationChecksItsInput()
  {
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n");
    auto* script = guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    A::Activate(w);
    TSetup& s = OpenSetup(w);
    // With no row selected, both Start and Update refuse with the same message, hence a count of
    // 2.
    guitest::Click(s, "sbMicSPLCal1");
    guitest::Click(s, "sbMicSPLCalUpdate");
    QCOMPARE(script->Count("Select first an item from column input."), 2);
    // The virtual interface has 4 inputs: row 5 starts nothing.
    SelectRow(s, "ListViewSPLOffset", 4);
    guitest::Click(s, "sbMicSPLCal1");
    QCOMPARE(script->Count("Input non existant at current audio interface!"), 1);
    QVERIFY(!w.Measuring());
    // Apply takes a number only.
    auto* edit = guitest::Find<QLineEdit>(s, "edMicSPLOffset");
    // Letters, an empty text, an exponent too large for a level and a unit suffix are each
    // rejected, one message apiece.
    for (const char* bad : {"abc", "", "1e99", "-3 dB"}) {
      edit->setText(bad);
      guitest::Click(s, "sbMicSPLCalUpdate");
    }
    QCOMPARE(script->Count("Error: Numeric value required!"), 4);
    // After four rejected texts, row 4 still holds its stored 0.00.
    QCOMPARE(guitest::Find<QTreeWidget>(s, "ListViewSPLOffset")->topLevelItem(4)->text(1), QString("0.00"));
    // A decimal comma is accepted: the row shows the text as typed, and Save stores it as -12.5.
    edit->setText("-12,5");
    guitest::Click(s, "sbMicSPLCalUpdate");
    QCOMPARE(guitest::Find<QTreeWidget>(s, "ListViewSPLOffset")->topLevelItem(4)->text(1), QString("-12,5"));
    guitest::Click(s, "sbSave");
    QCOMPARE(IniData.MikKorr_SPLOffset[4], -12.5);
  }

  void InterfaceCalibrationMeasuresTheResponseAndPinkNoiseThenReadsFlat()
  {
    // loop=1 feeds the output back to input 1 through the response; Octave=1 and ACZ=1 load as
    // third octaves and A weighting, the state checked after the run.
    Room(QString("loop=1;") + Response);
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n[RTA]\nOctave=1\nACZ=1\n");
    auto* script = guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    A::Activate(w);
    TSetup& s = OpenSetup(w);
    auto* start = guitest::Find<QPushButton>(s, "sbSystemCalStart");
    // Start stays disabled until a level check has passed.
    QVERIFY(!start->isEnabled());  // a level check comes first
    QVERIFY(CalibrateInterface(w, s));
    QCOMPARE(script->Count("Level ok. Start calibration."), 1);
    QCOMPARE(script->Count("System calibration finished."), 1);
    QVERIFY(guitest::Find<QCheckBox>(s, "cbSysCalAktive")->isChecked());
    QVERIFY(IniData.SysCalAktiv);
    // Field 0 of the main window's status bar shows the system calibration switched on.
    QCOMPARE(A::Status(w, 0)->text(), QString("System On"));
    // The analyzer's controls are back: third octaves, A weighting.
    QCOMPARE(w.BandsPerOctave(), 3);
    QCOMPARE(w.WeightingIndex(), 1);

    // The file follows the response at every sixth-octave centre from 31.5 Hz to 16 kHz.
    TDatentyp dlc;
    std::string header;
    QVERIFY(ImportAsciiCurve(DlcPath().toStdString(), dlc, '\t', header));
    QCOMPARE(QString::fromStdString(header), QString("Vemra 48000"));
    // 61 points, one per sixth-octave centre; only those from 31 Hz to 16.5 kHz must lie within
    // 0.5 dB of the room's response.
    QCOMPARE(dlc.Count(), size_t{61});
    const TVirtualRoomConfig& response = A::Session(w).Host().VirtualRoom();
    for (size_t j = 0; j < dlc.Count(); ++j) {
      const float f = dlc.X()[j];
      // The limits lie slightly outside 31.5 Hz and 16 kHz so that the float centres at both ends
      // are still checked.
      if (f >= 31.0f && f <= 16500.0f)
        QVERIFY2(std::fabs(dlc.Y()[j] - response.ResponseAt(f)) <= 0.5,
                 qPrintable(QString("%1 Hz: %2").arg(f).arg(dlc.Y()[j])));
    }
    // Save keeps the switched-on calibration for the pink noise runs below.
    guitest::Click(s, "sbSave");

    // Pink noise through the calibrated interface reads as through one without the response. Both runs
    // hear the same noise: the interface is stepped block by block (every block a frame), the noise
    // generator starts afresh.
    const auto pinkBands = [&](const TVirtualRoomConfig& Room) {
      // A copy with a stepped clock, so that only RunBlocks moves the interface and each block is
      // processed before the next.
      TVirtualRoomConfig stepped = Room;
      stepped.Clock = TVirtualClock::Stepped;
      A::Session(w).Host().SetVirtualRoom(stepped);
      // A new generator, so both runs hear the same noise from its start; weighting and smoothing
      // are set alike for both.
      A::Dispatcher(w).pinknoiseA = TPinkNoiseGeneratorA(-1.0);
      guitest::Choose(w, "cbACZ_Gewichtung", 0);
      guitest::Choose(w, "cbSetSmooth", 2);
      w.PressStart(true);
      A::Session(w).SetOutput(TOutputSignal::PinkNoise, -10.0);
      TVirtualInterface* device = A::Session(w).Host().VirtualInterface();
      std::vector<double> energy(w.BandFrequencies().size(), 0.0);
      // Integer division: 48000 * 40 / 1024 = 1875 blocks, of which the first 48000 * 5 / 1024 =
      // 234 are skipped, leaving 1641 averaged.
      const int blocks = 48000 * 40 / 1024, settle = 48000 * 5 / 1024;  // 40 s, the first 5 s settle
      for (int b = 0; b < blocks; ++b) {
        device->RunBlocks(1);
        QCoreApplication::processEvents();
        // The b >= settle test sits in the loop condition, so settling blocks add nothing; each
        // band's level is summed as power, 10^(dB/10).
        for (size_t j = 0; b >= settle && j < energy.size(); ++j)
          energy[j] += std::pow(10.0, w.Bar(0, static_cast<int>(j)) / 10.0);
      }
      guitest::StopAndWait(w);
      // The mean power back in dB: 10 * log10(sum / 1641), so the average is taken in power, not
      // in dB.
      for (double& e : energy)
        e = 10.0 * std::log10(e / (blocks - settle));
      return energy;
    };
    // This room still has the response, and the calibration is switched on, so the correction must
    // cancel the response.
    const TVirtualRoomConfig room = A::Session(w).Host().VirtualRoom();
    const std::vector<double> calibrated = pinkBands(room);
    TVirtualRoomConfig flat = room;
    // The flat run has no response and no correction; CorrectionsChanged makes the analyzer see
    // the switched-off calibration before it starts.
    flat.Response.clear();
    IniData.SysCalAktiv = false;
    w.CorrectionsChanged();
    const std::vector<double> plain = pinkBands(flat);
    const auto& centres = w.BandFrequencies();
    // Calibrated and plain results must agree within 0.5 dB in every band from 31 Hz to 16.5 kHz.
    for (size_t j = 0; j < centres.size(); ++j) {
      if (centres[j] >= 31.0f && centres[j] <= 16500.0f)
        QVERIFY2(std::fabs(calibrated[j] - plain[j]) <= 0.5,
                 qPrintable(QString("%1 Hz: %2 / %3").arg(centres[j]).arg(calibrated[j]).arg(plain[j])));
    }
  }

  void ALevelOutOfRangeOrAnEndedRunWritesNothing()
  {
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n");
    // A calibration file already present; after each failed run it must be byte for byte
    // unchanged.
    const QByteArray old = "Vemra 48000\r\n20.0000\t1.0000\r\n20000.0000\t1.0000\r\n";
    struct TCase
    {
      const char* Room;
      int Level;
      const char* Says;
    };
    const TCase cases[] = {
        // Too high at 8 kHz though in range at 1 kHz: the run stops at once.
        {"loop=1;response=1000:-10,4000:-10,8000:6", -6, "Level too high at input 1"},
        // Too low all the way: the user started without waiting for the check.
        {"loop=1;response=1000:-40", -6, "Level too low at input 1"},
    };
    for (const TCase& c : cases) {
      Room(c.Room);
      // The file is rewritten for each case so that neither case depends on the other.
      WriteFile(DlcPath(), old);
      auto* script = guitest::Script();
      guitest::TProgram program;
      TFMAnalyzer& w = program.W();
      A::Activate(w);
      TSetup& s = OpenSetup(w);
      guitest::Find<QSlider>(s, "trSetupCalSoundkartePegel")->setValue(c.Level);
      auto* check = guitest::Find<QPushButton>(s, "sbCheckLevelCh1");
      check->click();
      QVERIFY(w.Measuring());
      // 700 ms gives the level meter time to show the input level.
      QTest::qWait(700);
      // Released before the level is in range (or ended by itself at 1 kHz): Start is usable all the same.
      if (QString(c.Says).contains("too low")) {
        auto* meter = s.findChild<TSegmentMeter*>("RzCh1LEvel");
        // A level too low lights only the red segment.
        QCOMPARE(meter->Value(), 34);  // too low: the red segment alone
        QCOMPARE(meter->LitSegments(), 1);
      }
      // The first case may have ended the check by itself, so the button is released only if it is
      // still pressed.
      if (check->isChecked())
        check->click();
      QVERIFY(guitest::WaitFor([&] { return !w.Measuring() && !A::Stopping(w); }, 5000));
      auto* start = guitest::Find<QPushButton>(s, "sbSystemCalStart");
      QVERIFY(start->isEnabled());
      start->click();
      auto* cal = s.findChild<TSystemCalibration*>();
      QVERIFY(guitest::WaitFor([&] { return !cal->Running() && !w.Measuring(); }, 120000));
      // The messages hold more text around these parts, so containment is counted, once each.
      QCOMPARE(script->CountContaining(c.Says), 1);
      QCOMPARE(script->CountContaining("nothing was written"), 1);
      QCOMPARE(ReadFile(DlcPath()), old);
      QVERIFY(!guitest::Find<QCheckBox>(s, "cbSysCalAktive")->isChecked());
    }
  }

  void ClosingTheSetupOrLosingTheStreamLeavesTheOldCalibration()
  {
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n[RTA]\nOctave=0\n");
    const QByteArray old = "Vemra 48000\r\n20.0000\t1.0000\r\n20000.0000\t1.0000\r\n";
    // Each pass gets a fresh program: first the setup is cancelled mid-run, then the stream fails.
    for (const bool lose : {false, true}) {
      // Real time: the run is still sweeping when the setup closes or the stream breaks off.
      qputenv("VEMRA_VIRTUAL_ROOM", lose ? "loop=1;noise=-90;fail_after=4" : "loop=1;noise=-90");
      WriteFile(DlcPath(), old);
      auto* script = guitest::Script();
      guitest::TProgram program;
      TFMAnalyzer& w = program.W();
      A::Activate(w);
      TSetup& s = OpenSetup(w);
      guitest::Find<QSlider>(s, "trSetupCalSoundkartePegel")->setValue(-6);
      guitest::Click(s, "sbCheckLevelCh1");
      // Start is clicked only once the level check has passed and the analyzer has fully stopped.
      QVERIFY(guitest::WaitFor([&] { return script->Count("Level ok. Start calibration.") == 1; }, 10000));
      QVERIFY(guitest::WaitFor([&] { return !w.Measuring() && !A::Stopping(w); }, 5000));
      guitest::Click(s, "sbSystemCalStart");
      auto* cal = s.findChild<TSystemCalibration*>();
      QVERIFY2(cal->Running(), qPrintable(script->Texts().join(" | ")));
      // During the run the analyzer works in sixth octaves; Octave=0 loads as one band per octave,
      // which must be restored afterwards.
      QCOMPARE(w.BandsPerOctave(), 6);
      if (lose) {
        QVERIFY(guitest::WaitFor([&] { return !cal->Running(); }, 15000));
        QCOMPARE(script->CountContaining("Audio interface issue! Please check connection."), 1);
      } else {
        // 1.5 s into the sweep, Cancel closes the setup and must end the run within 5 s.
        QTest::qWait(1500);
        guitest::Click(s, "sbCancel");
        QVERIFY(!s.isVisible());
        QVERIFY(guitest::WaitFor([&] { return !cal->Running(); }, 5000));
      }
      QVERIFY(guitest::WaitFor([&] { return !w.Measuring() && !A::Stopping(w); }, 5000));
      QCOMPARE(ReadFile(DlcPath()), old);
      QCOMPARE(script->Count("System calibration finished."), 0);
      QCOMPARE(w.BandsPerOctave(), 1);  // the analyzer's resolution is back
    }
  }

  void CancelLeavesTheSettingsAsTheyWere()
  {
    QTemporaryDir dir;
    const QString curve = dir.filePath("mic.txt");
    // A three-point curve for the file dialog to return; the empty logo file matters only as a
    // path.
    WriteFile(curve, "mic\n20 -1\n1000 0\n20000 2\n");
    WriteFile(dir.filePath("logo.png"), QByteArray());
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n[RTA]\nLeqw=90\nLeqMode=1\n[Report]\nImg=" +
                      dir.filePath("logo.png") + "\n");
    auto* script = guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    A::Activate(w);
    const QByteArray before = ReadFile(guitest::IniPath());
    TSetup& s = OpenSetup(w);
    // A running-Leq window of 90 s shows as 1 minute.
    QCOMPARE(guitest::Find<QLabel>(s, "lbLeqRunningMin")->text(), QString("1"));
    // Changes on every page ...
    SelectRow(s, "ListViewMicFiles", 2);
    // Queues the curve's path as the name the file dialog opened by popChange0 returns.
    script->QueueFileName(curve);
    guitest::Trigger(s, "popChange0");
    auto* files = guitest::Find<QTreeWidget>(s, "ListViewMicFiles");
    // A row's caption lists the curves it holds: "0° " after the 0° curve, "0° >0°" after adding
    // the 90° one, ">0°" once the 0° one is deleted.
    QCOMPARE(files->topLevelItem(2)->text(0), QString::fromUtf8("3: 0° "));
    QCOMPARE(files->topLevelItem(2)->text(1), curve);
    script->QueueFileName(curve);
    guitest::Trigger(s, "popChange90");
    QCOMPARE(files->topLevelItem(2)->text(0), QString::fromUtf8("3: 0° >0°"));
    guitest::Trigger(s, "popDel0");
    QCOMPARE(files->topLevelItem(2)->text(0), QString::fromUtf8("3: >0°"));
    guitest::Find<QRadioButton>(s, "rgMikCorrMode2")->setChecked(true);
    SelectRow(s, "ListViewSPLOffset", 0);
    guitest::Find<QLineEdit>(s, "edMicSPLOffset")->setText("-30.25");
    guitest::Click(s, "sbMicSPLCalUpdate");
    guitest::Find<QSlider>(s, "tbLeqRunningMin")->setValue(10);
    guitest::Find<QComboBox>(s, "cbLeqMode")->setCurrentIndex(2);
    // ... and Cancel: the settings file is as it was, and the next opening shows the stored values.
    guitest::Click(s, "sbCancel");
    // The settings file's bytes are unchanged after Cancel, so none of these edits was written.
    QCOMPARE(ReadFile(guitest::IniPath()), before);
    // The same setup window opens again, so s and files still refer to it, now showing the stored
    // values.
    OpenSetup(w);
    QCOMPARE(files->topLevelItem(2)->text(0), QString("3: "));
    QCOMPARE(guitest::Find<QTreeWidget>(s, "ListViewSPLOffset")->topLevelItem(0)->text(1), QString("0.00"));
    QVERIFY(guitest::Find<QRadioButton>(s, "rgMikCorrMode0")->isChecked());
    // Save without touching the track bar stores 60 s; the logo's Delete acts at once.
    QCOMPARE(guitest::Find<QLabel>(s, "lbIMageFile")->text(), dir.filePath("logo.png"));
    // Delete clears the logo in IniData at once, and Cancel does not bring it back.
    guitest::Click(s, QString::fromUtf8("sbLogoLöschen"));
    QVERIFY(IniData.stLogoIMageDatei.empty());
    guitest::Click(s, "sbCancel");
    QVERIFY(IniData.stLogoIMageDatei.empty());
    OpenSetup(w);
    QCOMPARE(guitest::Find<QLabel>(s, "lbIMageFile")->text(), QString());
    SelectRow(s, "ListViewMicFiles", 2);
    script->QueueFileName(curve);
    guitest::Trigger(s, "popChange0");
    // Mode 1 is stored as MikKorrType 1, and the status bar then shows the 0° mic correction.
    guitest::Find<QRadioButton>(s, "rgMikCorrMode1")->setChecked(true);
    guitest::Click(s, "sbSave");
    QCOMPARE(IniData.RTA_LeqSlidingSecWindow, 60);
    QCOMPARE(IniData.RTA_LeqMode, 1);
    QCOMPARE(IniData.MikKorrType, 1);
    QCOMPARE(QString::fromStdString(IniData.MikKorr_0_file[2]), curve);
    QCOMPARE(A::Status(w, 1)->text(), QString::fromUtf8("Mic. 0°"));
    const QString ini = guitest::ReadIni();
    // Row 2's 0° curve is stored under the key K0-2; the deleted logo is stored as an empty Img
    // line, with either line ending.
    QVERIFY(ini.contains("K0-2=" + curve));
    QVERIFY(ini.contains("Img=\n") || ini.contains("Img=\r\n"));
  }

  void LogoAndCurvesShowWhatTheFilesHold()
  {
    QTemporaryDir dir;
    const QString logo = dir.filePath("logo.png");
    QImage image(340, 120, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(logo));
    const QString curve = dir.filePath("mic.txt");
    WriteFile(curve, "mic\n20 -1\n1000 0\n20000 12\n");
    // K90-0 is the first row's >0° curve, with a top point of 12 dB at 20 kHz.
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n[Mic]\nK90-0=" + curve + "\n");
    auto* script = guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    A::Activate(w);
    TSetup& s = OpenSetup(w);
    // Row 1's >0° curve, and a level axis that holds it.
    auto* chart = s.findChild<TChartView*>("chMicCurves");
    // Series 0, the 0° curve, is empty; series 1 holds the three points, and the level axis
    // reaches 15 so that 12 fits.
    QCOMPARE(chart->PointCount(0), 0);
    QCOMPARE(chart->PointCount(1), 3);
    QCOMPARE(chart->Y(1, 2), 12.0);
    QCOMPARE(chart->LevelMaximum(), 15.0);
    script->QueueFileName(logo);
    guitest::Click(s, "sbLogoDatei");
    QCOMPARE(guitest::Find<QLabel>(s, "lbIMageFile")->text(), logo);
    // The chosen logo is loaded into the preview, but IniData gets its path only on Save.
    QVERIFY(!guitest::Find<QLabel>(s, "imagelogo")->pixmap().isNull());
    QVERIFY(IniData.stLogoIMageDatei.empty());  // stored with Save only
    guitest::Click(s, "sbSave");
    QCOMPARE(QString::fromStdString(IniData.stLogoIMageDatei), logo);
    // The popup's entries need a row.
    TSetup& again = OpenSetup(w);
    // With no current row, each of the four entries refuses with the same message.
    guitest::Find<QTreeWidget>(again, "ListViewMicFiles")->setCurrentItem(nullptr);
    for (const char* entry : {"popChange0", "popChange90", "popDel0", "popDel90"})
      guitest::Trigger(again, entry);
    QCOMPARE(script->Count("Select first an item from column input."), 4);
  }

  void UseCalibrationDataNeedsTheFile()
  {
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n[System]\nCalActive=1\n");
    auto* script = guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    A::Activate(w);
    // Opened with the calibration switched on but no file: told, switched off and stored.
    TSetup& s = OpenSetup(w);
    auto* box = guitest::Find<QCheckBox>(s, "cbSysCalAktive");
    const QString missed = "Audio interface calibration file missed! Function disabled.";
    // Opening once gives the message once, unticks the box and writes CalActive=0 to the file at
    // once.
    QCOMPARE(script->Count(missed), 1);
    QVERIFY(!box->isChecked());
    QVERIFY(!IniData.SysCalAktiv);
    QVERIFY(guitest::ReadIni().contains("CalActive=0"));
    // Without the file, ticking repeats the message and leaves the box unticked.
    box->click();
    QCOMPARE(script->Count(missed), 2);
    QVERIFY(!box->isChecked());
    // With the file the tick stays and Save switches the calibration on.
    WriteFile(DlcPath(), "Vemra 48000\r\n20.0000\t1.0000\r\n20000.0000\t1.0000\r\n");
    box->click();
    QVERIFY(box->isChecked());
    guitest::Click(s, "sbSave");
    QVERIFY(IniData.SysCalAktiv);
    QCOMPARE(A::Status(w, 0)->text(), QString("System On"));
  }

  void EveryTaggedCaptionInGerman()
  {
    // The German texts are read from the language file next to the program; without that file the
    // test is skipped.
    std::ifstream file(ResourceFolder() + kLanguageFileName, std::ios::binary);
    if (!file)
      QSKIP("language file not beside the test program");
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const TUILanguage texts = TUILanguage::Parse(bytes);
    // Set before the program starts so that it loads the German captions; cleanup unsets it.
    qputenv("LC_MESSAGES", "de_DE.UTF-8");
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n");
    guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    A::Activate(w);
    TSetup& s = OpenSetup(w);
    int checked = 0;
    for (QObject* o : s.findChildren<QObject*>()) {
      const int tag = TWindowLanguage::Tag(o);
      // Only objects with a tag above 100 are checked.
      if (tag <= 100)
        continue;
      const std::string* german = texts.Find(tag);
      // Every such tag must have a German text; the failure names the missing tag.
      QVERIFY2(german, qPrintable(QString::number(tag)));
      QString caption;
      if (auto* a = qobject_cast<QAction*>(o))
        caption = a->text();
      else if (auto* b = qobject_cast<QAbstractButton*>(o))
        caption = b->text();
      else if (auto* l = qobject_cast<QLabel*>(o))
        caption = l->text();
      else if (auto* g = qobject_cast<QGroupBox*>(o))
        caption = g->title();
      else if (auto* tabs = qobject_cast<QTabWidget*>(o->parent() ? o->parent()->parent() : nullptr))
        caption = tabs->tabText(tabs->indexOf(qobject_cast<QWidget*>(o)));
      // An object matching none of these kinds compares an empty caption with its German text.
      QVERIFY2(caption == QString::fromStdString(*german), qPrintable(o->objectName() + ": " + caption));
      ++checked;
    }
    // Ids 300 to 342 are 43, minus the 8 message ids (323 to 329 and 337), giving 35.
    QCOMPARE(checked, 35);  // every id from 300 to 342 but those of messages (323 ... 329, 337)
  }
};

VEMRA_GUI_TEST_MAIN(TestSetup)
#include "TestSetup.moc"
