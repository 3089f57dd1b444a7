// The room window: sweep measurements through the analyzer on the virtual interface, the lists and their
// commands, the ratings, projects and CSV files, and the microphone-position window.
#include "RoomTestAccess.h"

#include "CliRun.h"
#include "io/ListViewToCSV.h"
#include "io/ProgramFolder.h"
#include "io/SoundFile.h"
#include "io/UILanguage.h"
#include "widgets/ChartView.h"
#include "widgets/DisplayFormat.h"
#include "widgets/WindowLanguage.h"

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QProcess>
#include <QTabWidget>
#include <QDir>
#include <QLineEdit>
#include <QSlider>
#include <QtTest>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace {

using guitest::A;
using guitest::R;

// A value as the command line's JSON gives it: seven significant digits.
double Printed(double v)
{
  std::ostringstream s;
  s << std::setprecision(7) << v;
  return std::stod(s.str());
}

// The whole program with the room window open on the virtual interface.
struct TRoomProgram
{
  guitest::TProgram Program;
  TFMAnalyzer& W;
  TRT60f& Room;
  TRoomProgram() : W(Program.W()), Room(Program.Windows->Room())
  {
    A::Activate(W);
    guitest::Click(W, "sbModul_RoomAnalyzer");
  }
  TRT60Model& Model() { return R::Model(Room); }
  QTreeWidget* List() { return guitest::Find<QTreeWidget>(Room, "lvmessdata"); }
  // Adds a measurement of an impulse response decaying in T seconds, as a sweep measurement would.
  void Add(double T, unsigned Seed)
  {
    QVERIFY(Model().RT60Messen(guitest::DecayingNoise(T, Seed), 48000.0f).Added);
    R::Refresh(Room);
  }
  // Presses Start and waits until the measurement is added (or refused).
  bool Measure()
  {
    const int before = Model().MeasurementCount();
    guitest::Click(Room, "sbRT60MessenStart");
    return guitest::WaitFor([&] { return !R::Run(Room).Running(); }, 120000) && Model().MeasurementCount() == before + 1;
  }
};

}  // namespace

class TestRoomWindow : public QObject
{
  Q_OBJECT

private slots:
  void init()
  {
    qputenv("VEMRA_VIRTUAL_ROOM", "clock=free");
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n[RTA]\nOctave=4\n");
  }

  void cleanup()
  {
    qunsetenv("LC_MESSAGES");
    ResetLanguageTexts();
  }

  // Three positions in the default virtual room (0.8 s) through the window give the command line's numbers;
  // the analyzer measures the room input on channel 1 with Z weighting meanwhile and gets its channels
  // back when the window closes.
  void ThreePositionsGiveTheCommandLinesNumbers()
  {
    TScriptedMessageService* script = guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    A::Activate(w);
    guitest::Choose(w, "cbCHannelMEss1", 1);
    guitest::Choose(w, "cbCHannelMEss", 2);
    guitest::Choose(w, "cbACZ_Gewichtung", 1);
    TRT60f& room = program.Windows->Room();
    guitest::Click(w, "sbModul_RoomAnalyzer");
    QVERIFY(room.isVisible());
    QCOMPARE(room.windowModality(), Qt::ApplicationModal);
    QCOMPARE(w.Resolution(), 2);  // 1/12 octave became 1/6
    QCOMPARE(room.windowTitle(), QString("Vemra - Room acoustic analysis"));
    // The headings of the view buttons and of the chart buttons.
    QCOMPARE(guitest::Find<QLabel>(room, "Label15")->text(), QString("Measure"));
    QCOMPARE(guitest::Find<QLabel>(room, "Label22")->text(), QString("Type"));

    TRT60Model& model = R::Model(room);
    for (int k = 1; k <= 3; ++k) {
      guitest::Click(room, "sbRT60MessenStart");
      if (k == 1) {
        QVERIFY(w.Measuring());
        QCOMPARE(guitest::Find<QComboBox>(w, "cbACZ_Gewichtung")->currentText(), QString("Z"));
        QCOMPARE(w.ChannelInput(0), 0);
        QCOMPARE(w.MeasuredChannel(), 0);
        QCOMPARE(guitest::Find<QPushButton>(room, "sbRT60MessenStart")->text(), QString("Stop"));
      }
      QVERIFY(guitest::WaitFor([&] { return model.MeasurementCount() == k; }, 120000));
      QVERIFY(guitest::WaitFor([&] { return !w.Measuring(); }, 5000));
    }
    QCOMPARE(script->Entries().size(), size_t{0});
    // Each position hears another realisation of the room, as another microphone position would.
    QVERIFY(model.Messdaten()[1].SweepIRBand != model.Messdaten()[2].SweepIRBand);

    const TCliRun cli = RunCli("room measure --positions 3 --json", "VEMRA_VIRTUAL_ROOM=clock=free");
    QCOMPARE(cli.ExitCode, 0);
    const nlohmann::json avg = cli.Json()["average"];
    const tMessdatensatz& a = model.Average();
    QCOMPARE(Printed(a.T20_sec), avg["T20"].get<double>());
    QCOMPARE(Printed(a.T30_sec), avg["T30"].get<double>());
    QCOMPARE(Printed(a.C80_dB), avg["C80"].get<double>());
    QCOMPARE(avg["bands"].size(), a.FrArr.size());
    for (std::size_t b = 0; b < a.FrArr.size(); ++b) {
      QCOMPARE(Printed(a.t20arr[b]), avg["bands"][b]["T20"].get<double>());
      QCOMPARE(Printed(a.t30arr[b]), avg["bands"][b]["T30"].get<double>());
      QCOMPARE(Printed(a.C80Arr[b]), avg["bands"][b]["C80"].get<double>());
    }

    // What the user reads: the average T20 near 0.8 s in the list's average row and at 1 kHz in the chart.
    QTreeWidget* list = guitest::Find<QTreeWidget>(room, "lvmessdata");
    QCOMPARE(list->topLevelItemCount(), 4);
    QVERIFY(std::abs(list->topLevelItem(0)->text(1).toDouble() - 0.8) < 0.05);
    TChartView* chart = R::Measure(room).Chart();
    QCOMPARE(chart->PointCount(0), 6);
    QCOMPARE(chart->X(0, 3), 1000.0);
    QVERIFY(std::abs(chart->Y(0, 3) - 0.8) < 0.08);

    // Closing asks about the unsaved measurements and gives the analyzer its channels back.
    script->QueueAnswer(TMsgResult::Yes);
    QVERIFY(room.close());
    QCOMPARE(script->Count("Measurements not saved! Close module?"), 1);
    QCOMPARE(w.ChannelInput(0), 1);
    QCOMPARE(w.MeasuredChannel(), 2);
    QVERIFY(!A::DataUnsaved(w));
  }

  // A recording whose level range is too small (no room in the path, only its noise) is refused with
  // text 142 and adds nothing.
  void RecordingBelowTheLevelRangeIsRefused()
  {
    qputenv("VEMRA_VIRTUAL_ROOM", "clock=free;gain=-200;noise=-60");
    TScriptedMessageService* script = guitest::Script();
    TRoomProgram p;
    guitest::Click(p.Room, "sbRT60MessenStart");
    QVERIFY(guitest::WaitFor([&] { return !R::Run(p.Room).Running(); }, 120000));
    QCOMPARE(p.Model().MeasurementCount(), 0);
    QCOMPARE(script->CountContaining("Delta = (Signal - Noise floor) to low. Or wrong audio interface input selected. "
                                     "RT60 measurement ignored!, Delta(dB)= "),
             1);
    QVERIFY(script->Texts().back().endsWith(" <30>"));
    QCOMPARE(p.List()->topLevelItemCount(), 1);
  }

  // The interface stops delivering in the middle of a sweep (the virtual interface told to fail): the
  // window stays usable, Start is "Start" again, the user is told that the interface stopped and that
  // nothing was added, the measurement made before stays, and the next start measures again.
  void StreamLostDuringASweepKeepsTheMeasurementsBefore()
  {
    TScriptedMessageService* script = guitest::Script();
    TRoomProgram p;
    QVERIFY(p.Measure());
    TASIOHost& host = A::Session(p.W).Host();
    TVirtualRoomConfig failing = host.VirtualRoom();
    failing.FailAfterSec = 1.0;  // the sweep lasts 7 s
    host.SetVirtualRoom(failing);
    guitest::Click(p.Room, "sbRT60MessenStart");
    QVERIFY(p.W.Measuring());
    QVERIFY(guitest::WaitFor([&] { return !p.W.Measuring(); }, 20000));
    QVERIFY(!R::Run(p.Room).Running());
    auto* start = guitest::Find<QPushButton>(p.Room, "sbRT60MessenStart");
    QCOMPARE(start->text(), QString("Start"));
    QVERIFY(!start->isChecked());
    QCOMPARE(A::Start(p.W)->text(), QString("Start"));
    QCOMPARE(script->CountContaining("Audio interface issue! Please check connection.\nThe virtual interface stopped "
                                     "delivering audio after 1 s (fail_after)."),
             1);
    QCOMPARE(guitest::Find<QLabel>(p.Room, "lbRoomStatus")->text(),
             QString("The measurement broke off: nothing added"));
    QCOMPARE(p.Model().MeasurementCount(), 1);
    QCOMPARE(p.List()->topLevelItemCount(), 2);  // the average and the one measurement
    QVERIFY(QApplication::overrideCursor() == nullptr);

    failing.FailAfterSec = 0.0;
    host.SetVirtualRoom(failing);
    QVERIFY(p.Measure());
    QCOMPARE(p.List()->topLevelItemCount(), 3);
    QCOMPARE(script->CountContaining("Audio interface issue!"), 1);
  }

  // Select and deselect all, notes, deleting with renumbering (a compare item keeps the numbers it was
  // made of), and deleting the last measurement leaves an empty, consistent window.
  void SelectNotesAndDelete()
  {
    TScriptedMessageService* script = guitest::Script();
    TRoomProgram p;
    for (unsigned k = 1; k <= 3; ++k)
      p.Add(0.3 + 0.1 * k, k);
    QTreeWidget* list = p.List();
    QCOMPARE(list->topLevelItemCount(), 4);

    // Deselecting every measurement keeps the averages and says so once the refresh timer has run.
    const double t20 = p.Model().Average().T20_sec;
    guitest::Trigger(p.Room, "PopDeselect1");
    QCOMPARE(list->topLevelItem(2)->checkState(0), Qt::Unchecked);
    QVERIFY(guitest::WaitFor([&] { return script->Count("Internal error: Measurement unsufficient") == 1; }, 3000));
    QCOMPARE(p.Model().Average().T20_sec, t20);
    // A click on one check box: the average follows that measurement after the timer.
    list->topLevelItem(3)->setCheckState(0, Qt::Checked);
    QVERIFY(guitest::WaitFor([&] { return std::abs(p.Model().Average().T20_sec - p.Model().Messdaten()[3].T20_sec) < 1e-9; }, 3000));
    guitest::Trigger(p.Room, "PopAll1");
    QVERIFY(guitest::WaitFor([&] { return std::abs(p.Model().Average().T20_sec - t20) < 1e-9; }, 3000));

    // Notes of every selected measurement; Cancel ends the round.
    script->QueueInput(QString("window side"));
    script->QueueInput(std::nullopt);
    guitest::Trigger(p.Room, "PopNote1");
    QCOMPARE(script->InputCaptions().mid(0, 2), QStringList({"Item:1", "Item:2"}));
    QCOMPARE(list->topLevelItem(1)->text(6), QString("window side"));
    QCOMPARE(list->topLevelItem(2)->text(6), QString("Room A MicIn:1"));

    // Compare, then delete number 2 only: number 3 becomes number 2.
    script->QueueInput(QString("all three"));
    guitest::Click(p.Room, "sbCHartToProjet");
    QCOMPARE(p.Model().CompareItems().size(), size_t{1});
    QCOMPARE(p.Model().CompareItems()[0].Source, std::string("3,2,1,"));
    const QString third = list->topLevelItem(3)->text(1);
    p.Model().SetSelected(1, false);
    p.Model().SetSelected(3, false);
    script->QueueAnswer(TMsgResult::Yes);
    guitest::Trigger(p.Room, "PopDel1");
    QVERIFY(script->Texts().contains("Delete measurement #2 ?"));
    QCOMPARE(list->topLevelItemCount(), 3);
    QCOMPARE(guitest::Row(list, 2).mid(0, 2), QStringList({"  2", third}));
    QCOMPARE(p.Model().CompareItems()[0].Source, std::string("3,2,1,"));

    // Deleting the rest: only the zeroed average row, an empty chart, no decay curve.
    guitest::Trigger(p.Room, "PopAll1");
    script->SetDefaultAnswer(TMsgResult::Yes);
    guitest::Trigger(p.Room, "PopDel1");
    QCOMPARE(p.Model().MeasurementCount(), 0);
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(guitest::Row(list, 0).mid(1, 5), QStringList({"0.00", "0.00", "0.00", "0.00", "0.00"}));
    QCOMPARE(R::Measure(p.Room).Chart()->PointCount(0), 0);
    QCOMPARE(R::Decay(p.Room).Measurement(), 0);
  }

  // Stop while the sweep plays (in real time): the stream ends, nothing is added, the button reads
  // "Start" again and the next start measures as before.
  void StopDuringTheSweepAddsNothing()
  {
    qputenv("VEMRA_VIRTUAL_ROOM", "clock=realtime");
    TScriptedMessageService* script = guitest::Script();
    TRoomProgram p;
    QPushButton* start = guitest::Find<QPushButton>(p.Room, "sbRT60MessenStart");
    start->click();
    QVERIFY(p.Program.W().Measuring());
    QCOMPARE(start->text(), QString("Stop"));
    QTest::qWait(400);
    start->click();
    QVERIFY(guitest::WaitFor([&] { return !p.Program.W().Measuring() && !R::Run(p.Room).Running(); }, 5000));
    QCOMPARE(start->text(), QString("Start"));
    QVERIFY(!start->isChecked());
    QCOMPARE(p.Model().MeasurementCount(), 0);
    QCOMPARE(p.List()->topLevelItemCount(), 1);
    QCOMPARE(guitest::Find<QLabel>(p.Room, "lbRoomStatus")->text(), QString("Measurement stopped: nothing added"));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(script->Entries().size(), size_t{0});
    // A recording that completes after the stop would add nothing either: the next start is a whole one.
    qputenv("VEMRA_VIRTUAL_ROOM", "clock=free");
    QVERIFY(p.Measure());
    QCOMPARE(p.Model().MeasurementCount(), 1);
  }

  // The decay page: the selected measurement's energy decay with the fitted lines, whose slopes are the
  // decay times the list shows; a band shows that band's curve and times.
  void DecayViewShowsTheFittedLines()
  {
    guitest::Script();
    TRoomProgram p;
    p.Add(0.4, 1);
    p.Add(0.7, 2);
    TRoomDecayTab& decay = R::Decay(p.Room);
    guitest::Find<QTabWidget>(p.Room, "RzPageControl1")->setCurrentWidget(&decay);
    p.List()->setCurrentItem(p.List()->topLevelItem(2));
    QCOMPARE(decay.Measurement(), 2);
    QCOMPARE(decay.Band(), -1);
    TChartView* chart = decay.Chart();
    auto decayTime = [&](int s) {  // -60 dB over the line's slope
      return -60.0 * (chart->X(s, 1) - chart->X(s, 0)) / (chart->Y(s, 1) - chart->Y(s, 0));
    };
    const tMessdatensatz& m = p.Model().Messdaten()[2];
    QVERIFY(chart->PointCount(0) > 100);
    QVERIFY(std::abs(chart->Y(0, 0)) < 1.0);  // the curve starts at 0 dB
    QCOMPARE(chart->PointCount(2), 2);
    QVERIFY2(std::abs(decayTime(2) - m.T20_sec) < 0.01 * m.T20_sec, qPrintable(QString::number(decayTime(2))));
    QVERIFY(std::abs(decayTime(3) - m.T30_sec) < 0.01 * m.T30_sec);
    QVERIFY(std::abs(decayTime(1) - m.EDT_sec) < 0.01 * m.EDT_sec);
    QVERIFY(std::abs(m.T20_sec - 0.7) < 0.07);
    QVERIFY2(chart->SeriesTitle(2).startsWith("T20 " + TDisplayFormat::Fixed(m.T20_sec, 4, 2) + " s"),
             qPrintable(chart->SeriesTitle(2)));
    // The 1 kHz band: its T20 as the per-band list gives it.
    const auto& fr = p.Model().Average().FrArr;
    const int k = static_cast<int>(std::find(fr.begin(), fr.end(), 1000.0f) - fr.begin());
    QVERIFY(k < static_cast<int>(fr.size()));
    decay.SetBand(k);
    QVERIFY(std::abs(decayTime(2) - m.t20arr[static_cast<size_t>(k)]) < 0.01 * m.t20arr[static_cast<size_t>(k)]);
    // The first measurement chosen in the list's box.
    guitest::Choose(p.Room, "cbDecayMeasurement", 0);
    QCOMPARE(decay.Band(), k);
    QVERIFY(std::abs(decayTime(2) - p.Model().Messdaten()[1].t20arr[static_cast<size_t>(k)]) < 0.01);
  }

  // The compare page: hiding and showing items, the automatic y range over the visible lines, deleting
  // with renumbered legends, the spin buttons and clearing.
  void CompareTabCommands()
  {
    TScriptedMessageService* script = guitest::Script();
    TRoomProgram p;
    p.Add(0.4, 1);
    p.Add(1.2, 2);
    // Item 1: measurement 1's RT60; item 2: measurement 2's.
    QTreeWidget* measurements = p.List();
    auto averageOf = [&](int m) {
      return guitest::WaitFor([&] { return p.Model().Average().T20_sec == p.Model().Messdaten()[static_cast<size_t>(m)].T20_sec; }, 3000);
    };
    measurements->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
    QVERIFY(averageOf(1));
    script->QueueInput(QString("short"));
    guitest::Click(p.Room, "sbCHartToProjet");
    measurements->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    measurements->topLevelItem(2)->setCheckState(0, Qt::Checked);
    QVERIFY(averageOf(2));
    script->QueueInput(QString("long"));
    guitest::Click(p.Room, "sbCHartToProjet");
    QCOMPARE(p.Model().CompareItems().size(), size_t{2});
    QTreeWidget* list = guitest::Find<QTreeWidget>(p.Room, "lvProject");
    TChartView* chart = guitest::Find<TChartView>(p.Room, "ChartProject");
    QCOMPARE(chart->SeriesTitle(1), QString("#2 RT60(s)"));
    QCOMPARE(chart->LevelMinimum(), 0.0);
    QCOMPARE(chart->LevelMaximum(), 2.0);  // 1.2 s raised to the next integer above
    // Unchecking item 2 hides its line; the range follows the visible one.
    list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    QCOMPARE(chart->Transparency(1), 100);
    QCOMPARE(chart->Transparency(0), 0);
    QCOMPARE(chart->LevelMaximum(), 1.0);
    guitest::Trigger(p.Room, "Showall2");
    QCOMPARE(chart->Transparency(1), 0);
    QCOMPARE(list->topLevelItem(1)->checkState(0), Qt::Checked);
    // The spin buttons step to the next integer and keep the maximum above the minimum.
    guitest::Click(p.Room, "sbYMaxUp");
    QCOMPARE(chart->LevelMaximum(), 3.0);
    for (int i = 0; i < 5; ++i)
      guitest::Click(p.Room, "sbYMinUp");
    QCOMPARE(chart->LevelMinimum(), 2.0);
    // Deleting item 1: "long" becomes item 1, its legend "#1 RT60(s)".
    list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    guitest::Trigger(p.Room, "ProjektDelItem");
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(guitest::Row(list, 0).mid(0, 2), QStringList({"1", "long"}));
    QCOMPARE(chart->SeriesCount(), 1);
    QCOMPARE(chart->SeriesTitle(0), QString("#1 RT60(s)"));
    guitest::Trigger(p.Room, "Clipboard1");
    QCOMPARE(script->Texts().back(), QString("Chart copied to clipboard."));
    guitest::Trigger(p.Room, "ProjektClearall1");
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(chart->SeriesCount(), 0);
    QVERIFY(p.Model().CompareItems().empty());
  }

  // Changing the measuring range with measurements asks first: No keeps everything, Yes clears.
  void RangeChangeAsksFirst()
  {
    TScriptedMessageService* script = guitest::Script();
    TRoomProgram p;
    p.Add(0.5, 1);
    script->QueueAnswer(TMsgResult::No);
    guitest::Choose(p.Room, "cbFrequenzBEreich", 2);
    QCOMPARE(script->Texts().back(), QString("Current data will be deleted! Do you agree?\nNote: Open File dialouge uses "
                                             "now the new frequency band."));
    QCOMPARE(guitest::Find<QComboBox>(p.Room, "cbFrequenzBEreich")->currentIndex(), 0);
    QCOMPARE(p.Model().MeasurementCount(), 1);
    QCOMPARE(p.Model().Range(), 0);
    script->QueueAnswer(TMsgResult::Yes);
    guitest::Choose(p.Room, "cbFrequenzBEreich", 2);
    QCOMPARE(p.Model().MeasurementCount(), 0);
    QCOMPARE(p.Model().Average().FrArr.size(), size_t{18});
    QCOMPARE(IniData.RT60_Frequenzbereich, 2);
    // Without measurements nothing is asked.
    const size_t asked = script->Entries().size();
    guitest::Choose(p.Room, "cbFrequenzBEreich", 1);
    QCOMPARE(script->Entries().size(), asked);
  }

  // The rating page for a room inside and outside a room type's ranges: a 0.45 s exponential decay
  // (EDT 0.45 s, C50 5.6 dB, C80 10.3 dB, ts 33 ms) suits a home cinema and is too reverberant for a studio.
  void RatingColoursFollowTheRoomType()
  {
    guitest::Script();
    TRoomProgram p;
    TRoomRatingTab& rating = R::Rating(p.Room);
    QCOMPARE(rating.BarColor(0), TRoomRatingTab::ColOff);
    p.Add(0.45, 1);
    p.Add(0.45, 2);
    guitest::Choose(p.Room, "cbRaumtyp", Room_Studio);
    QCOMPARE(rating.BarColor(0), TRoomRatingTab::ColOff2);  // RT60 above 0.3 s
    QCOMPARE(rating.BarColor(3), TRoomRatingTab::ColOn);    // C80 at least 6 dB
    QCOMPARE(rating.RatingText(0), QString("sounds pleasant"));
    QCOMPARE(rating.RoomColor(Room_HomeCinema), TRoomRatingTab::ColOn);
    QCOMPARE(rating.RoomColor(Room_Studio), TRoomRatingTab::ColOff);
    QCOMPARE(rating.HomogeneityColor(), TRoomRatingTab::ColOn);
    QCOMPARE(guitest::Find<QLabel>(p.Room, "lbAssessmentRoomtype")->text(), QString("Studio"));
    guitest::Choose(p.Room, "cbRaumtyp", Room_HomeCinema);
    for (int m = 0; m < 5; ++m)
      QCOMPARE(rating.BarColor(m), TRoomRatingTab::ColOn);
    QCOMPARE(IniData.RT60_RoomSize, int{Room_HomeCinema});
    // Positions that disagree are not homogeneous.
    p.Add(0.8, 3);
    QCOMPARE(rating.HomogeneityColor(), TRoomRatingTab::ColYellow);
  }

  // Save, open again: the same list, notes and compare items; a file that cannot be read leaves the open
  // project as it was and says so.
  void ProjectSaveAndOpen()
  {
    TScriptedMessageService* script = guitest::Script();
    TRoomProgram p;
    p.Add(0.4, 1);
    p.Add(0.6, 2);
    p.Model().SetNote(2, "a; b \"c\"");
    R::Refresh(p.Room);
    script->QueueInput(QString("both"));
    guitest::Click(p.Room, "sbCHartToProjet");
    const TListTable before = p.Model().MeasurementTable();
    QTemporaryDir dir;
    const QString file = dir.filePath("room");
    script->QueueFileName(file);
    guitest::Trigger(p.Room, "Save1");
    QVERIFY(QFile::exists(file + ".vmR6"));
    QVERIFY(!p.Model().MeasurementsUnsaved);
    // The command line reads it to the same values.
    const TCliRun cli = RunCli("room open '" + (file + ".vmR6").toStdString() + "' --json");
    QCOMPARE(cli.ExitCode, 0);
    QCOMPARE(Printed(p.Model().Average().T20_sec), cli.Json()["average"]["T20"].get<double>());
    QCOMPARE(cli.Json()["measurements"][1]["note"].get<std::string>(), std::string("a; b \"c\""));

    // A file that is no project: nothing changes.
    QFile bad(dir.filePath("bad.vmR6"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray("\x02\x00\x00\x00", 4));
    bad.close();
    QVERIFY(!p.Room.OpenRT60File(bad.fileName()));
    QVERIFY(script->Texts().back().startsWith("File version wrong / no RT60 data " + bad.fileName()));
    QCOMPARE(p.Model().MeasurementCount(), 2);

    p.Model().ClearMeasurements();
    p.Model().ClearCompareItems();
    script->QueueFileName(file + ".vmR6");
    guitest::Trigger(p.Room, "Open1");
    const TListTable after = p.Model().MeasurementTable();
    QCOMPARE(after.Rows.size(), before.Rows.size());
    for (std::size_t i = 0; i < after.Rows.size(); ++i)
      QVERIFY(after.Rows[i].SubItems == before.Rows[i].SubItems);
    QCOMPARE(guitest::Row(p.List(), 2).last(), QString("a; b \"c\""));
    QCOMPARE(guitest::Find<QTreeWidget>(p.Room, "lvProject")->topLevelItemCount(), 1);
  }

  // CSV export of the list as shown: the checked rows, the separator ";", quoting where needed.
  void CsvExportOfTheList()
  {
    TScriptedMessageService* script = guitest::Script();
    TRoomProgram p;
    p.Add(0.5, 1);
    p.Add(0.7, 2);
    p.Model().SetNote(1, "say \"hi\"");
    p.Model().SetSelected(2, false);
    R::Refresh(p.Room);
    QTemporaryDir dir;
    script->QueueFileName(dir.filePath("list"));
    guitest::Click(p.Room, "sbLIstViewCSVExport");
    QCOMPARE(script->Texts().back(), QString("CSV file saved."));
    QFile f(dir.filePath("list.csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));  // UTF-8 with a byte-order mark
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n");
    QCOMPARE(lines.size(), 3);  // captions, the one checked measurement, the empty rest after the last CR LF
    QCOMPARE(lines[0], QString("#;RT60(s);EDT(s);C50(dB);C80(dB);ts(ms);Note"));
    QVERIFY(lines[1].startsWith("  1;"));
    QVERIFY(lines[1].endsWith(";\"say \"\"hi\"\"\""));
    QCOMPARE(lines[1].section(';', 1, 1), guitest::Row(p.List(), 1)[1]);
  }

  // "Export impulse response..." writes the response of the measurement last clicked in the list as a
  // 32-bit float WAV file at the measuring rate.
  void ImpulseResponseExport()
  {
    TScriptedMessageService* script = guitest::Script();
    TRoomProgram p;
    p.Add(0.4, 1);
    p.Add(0.6, 2);
    guitest::Trigger(p.Room, "ExportIR1");
    QCOMPARE(script->Texts().back(),
             QString("Click the measurement in the list whose impulse response you want to export."));
    p.List()->setCurrentItem(p.List()->topLevelItem(2));
    QTemporaryDir dir;
    script->QueueFileName(dir.filePath("second"));
    guitest::Trigger(p.Room, "ExportIR1");
    const TSoundFile wav = TSoundFile::Read(dir.filePath("second.wav").toStdString());
    QCOMPARE(wav.SampleRate, 48000);
    QCOMPARE(wav.Channels.size(), size_t{1});
    QVERIFY(wav.Channels[0] == p.Model().Messdaten()[2].SweepIRBand);
  }

  // The report page hands its fields and the measurements to the report: "Save" writes the PDF of the
  // chosen type and opens it.
  void ReportFromTheReportPage()
  {
    TScriptedMessageService* script = guitest::Script();
    TRoomProgram p;
    p.Add(0.5, 1);
    p.Add(0.7, 2);
    // A report of the measurements takes them all: the one left out of the average is checked again.
    p.List()->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
    QVERIFY(guitest::WaitFor([&] { return p.Model().Average().T20_sec == p.Model().Messdaten()[1].T20_sec; }, 3000));
    guitest::Find<QLineEdit>(p.Room, "EditReportTitel")->setText("Rehearsal room");
    guitest::Choose(p.Room, "cbReportType", 0);
    QTemporaryDir dir;
    script->QueueFileName(dir.filePath("rating"));
    guitest::Click(p.Room, "sbReportExport");
    QCOMPARE(script->OpenedDocuments(), QStringList{dir.filePath("rating.pdf")});
    QCOMPARE(p.Model().Report.stReportTitle, std::string("Rehearsal room"));
    QProcess text;
    text.start("pdftotext", {"-layout", dir.filePath("rating.pdf"), "-"});
    QVERIFY(text.waitForFinished(20000));
    const QString pdf = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(pdf.contains("Rehearsal room") && pdf.contains("Room A MicIn:1"), qPrintable(pdf));
    QVERIFY(p.Model().Messdaten()[2].boDataSelected);
    QCOMPARE(p.List()->topLevelItem(2)->checkState(0), Qt::Checked);
    const QString second = p.List()->topLevelItem(2)->text(1);
    QVERIFY2(pdf.contains(QRegularExpression("\\s2\\s+" + QRegularExpression::escape(second) + "\\s")), qPrintable(pdf));
    QCOMPARE(p.List()->topLevelItem(0)->text(1),
             TDisplayFormat::Fixed((p.Model().Messdaten()[1].T20_sec + p.Model().Messdaten()[2].T20_sec) / 2, 4, 2));
  }

  // With the German texts every tagged component of the room window and of the microphone-position
  // window shows the text of its id, and the messages go through their ids.
  void EveryTaggedCaptionInGerman()
  {
    std::ifstream file(ResourceFolder() + kLanguageFileName, std::ios::binary);
    if (!file)
      QSKIP("language file not beside the test program");
    const TUILanguage texts = TUILanguage::Parse(std::string(std::istreambuf_iterator<char>(file), {}));
    qputenv("LC_MESSAGES", "de_DE.UTF-8");
    TScriptedMessageService* script = guitest::Script();
    TRoomProgram p;
    guitest::Trigger(p.Room, "DistanceMictoLoudspeaker1");
    int checked = 0;
    for (QWidget* window : {static_cast<QWidget*>(&p.Room), static_cast<QWidget*>(&p.Program.Windows->MicPosition())}) {
      for (QObject* o : window->findChildren<QObject*>()) {
        const int tag = TWindowLanguage::Tag(o);
        if (tag <= 100)
          continue;
        QString caption;
        if (auto* a = qobject_cast<QAction*>(o))
          caption = a->text();
        else if (auto* m = qobject_cast<QMenu*>(o))
          caption = m->title();
        else if (auto* b = qobject_cast<QAbstractButton*>(o))
          caption = b->text();
        else if (auto* l = qobject_cast<QLabel*>(o))
          caption = l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(o))
          caption = g->title();
        else if (auto* t = qobject_cast<QTabWidget*>(o->parent() ? o->parent()->parent() : nullptr))
          caption = t->tabText(t->indexOf(qobject_cast<QWidget*>(o)));
        const std::string* german = texts.Find(tag);
        QVERIFY2(german, qPrintable(o->objectName() + ": no German text " + QString::number(tag)));
        QVERIFY2(caption == QString::fromStdString(*german), qPrintable(o->objectName() + ": " + caption));
        ++checked;
      }
    }
    QVERIFY(checked > 60);
    QCOMPARE(p.Room.windowTitle(), "Vemra - " + QString::fromStdString(*texts.Find(591)));
    guitest::Click(p.Room, "sblistviewAllBand");
    QCOMPARE(script->Texts().back(), QString::fromStdString(*texts.Find(610)));
  }

  // The microphone-position window: 2 x 5 x 3 m at 0.5 s gives 0.66 m and copies the size to the report.
  void MicPositionDistance()
  {
    TScriptedMessageService* script = guitest::Script();
    TRoomProgram p;
    Tmicpos& mic = p.Program.Windows->MicPosition();
    guitest::Trigger(p.Room, "DistanceMictoLoudspeaker1");
    QVERIFY(mic.isVisible());
    QCOMPARE(mic.pos(), p.Room.frameGeometry().topLeft() + QPoint(35, 25));
    // Nothing measured yet: "Read T20" says so and leaves the edit.
    guitest::Click(mic, "sbReadT20");
    QCOMPARE(script->Texts().back(), QString("No T20 data in measurement tab."));
    guitest::Find<QLineEdit>(mic, "edRT60")->setText("0.5");
    guitest::Click(mic, "sbBerechneMikEntfernung");
    QCOMPARE(R::Result(mic)->text(), QString("0.66m"));
    QCOMPARE(p.Model().Report.stRoomSize, std::string("Width(m):2 Depth(m):5 Height(m):3"));
    // A letter: the error, nothing changed.
    guitest::Find<QLineEdit>(mic, "edWidth")->setText("2x");
    guitest::Click(mic, "sbBerechneMikEntfernung");
    QCOMPARE(script->Texts().back(), QString("Room dimension / RT60 error! Check values."));
    QCOMPARE(R::Result(mic)->text(), QString("0.66m"));
    // "Read T20" takes the average T20.
    p.Add(0.5, 1);
    guitest::Click(mic, "sbReadT20");
    QCOMPARE(guitest::Find<QLineEdit>(mic, "edRT60")->text(),
             TDisplayFormat::Fixed(p.Model().Average().T20_sec, 15, 3));
    // It closes with the room window.
    p.Model().MeasurementsUnsaved = false;
    QVERIFY(p.Room.close());
    QVERIFY(!mic.isVisible());
  }
};

VEMRA_GUI_TEST_MAIN(TestRoomWindow)
#include "TestRoomWindow.moc"
