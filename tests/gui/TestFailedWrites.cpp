// Every save of the windows onto a full disk: the user is told which file could not be written and why,
// the file keeps what it held and no temporary file is left beside it. The atomic writer's fault seam makes
// the disk full; the windows are used as a person uses them.
#include "RoomTestAccess.h"

#include "calibration/BandCorrectionBuild.h"
#include "calibration/TSystemCalibration.h"
#include "calibration/setup_f.h"
#include "io/AtomicFile.h"
#include "io/ini_data.h"
#include "logger/yt_f.h"

#include <QCheckBox>
#include <QDir>
#include <QtTest>

#include <functional>

namespace {

using guitest::A;
using guitest::R;

// Each test builds a program on the virtual interface through MakeProgram, then drives a window's
// own buttons and menu actions to write a file. SavedOntoAFullDisk saves once on a disk with room
// and again with TAtomicFile's disk-full fault armed. It then compares the scripted messages, the
// file's bytes and the folder listing against what they were before. The calibration file is
// checked by hand instead, because the setup writes it during a calibration run rather than from a
// Save button.
constexpr const char* kDryRoom = "clock=free;noise=off;rt60=0.1;tail=-90;latency=0;gain=0";

// An unreadable or missing file yields an empty array, so it compares equal to an empty file.
QByteArray ReadFile(const QString& Name)
{
  QFile f(Name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden and system entries are listed and sorted by name, so a leftover temporary file shows up
// as a difference, whatever its name.
QStringList Entries(const QString& Folder)
{
  return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The room description and the ini are written before the program is built; Ini is appended after
// the [ASIO] section, so it can add further sections.
std::unique_ptr<guitest::TProgram> MakeProgram(const QString& Room = kDryRoom, const QString& Ini = QString())
{
  qputenv("VEMRA_VIRTUAL_ROOM", Room.toUtf8());
  guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n" + Ini);
  auto p = std::make_unique<guitest::TProgram>();
  A::Activate(p->W());
  return p;
}

// Save writes File (the first time onto a disk with room, so that there is a file to keep); then the
// disk is full and Save runs again.
bool SavedOntoAFullDisk(TScriptedMessageService* Script, const QString& File, const std::function<void()>& Save)
{
  // Without a first successful write there is nothing to keep, so the messages are logged and the
  // second save is skipped.
  Save();
  if (!QFile::exists(File)) {
    qWarning("%s was not written: %s", qPrintable(File), qPrintable(Script->Texts().join(" | ")));
    return false;
  }
  const QByteArray before = ReadFile(File);
  const QString folder = QFileInfo(File).absolutePath();
  const QStringList entries = Entries(folder);
  Script->Clear();
  // The fault is armed only around the second Save and cleared straight after, so the reads and
  // listings below run on a normal disk.
  TAtomicFile::SimulateDiskFullAfter(16);
  Save();
  TAtomicFile::SimulateDiskFullAfter(std::nullopt);
  bool ok = true;
  // Every failed condition is logged and recorded, instead of stopping at the first, so one run
  // reports all the ways a save went wrong.
  auto check = [&](bool Condition, const char* What) {
    if (!Condition) {
      qWarning("%s: %s (messages: %s)", qPrintable(File), What, qPrintable(Script->Texts().join(" | ")));
      ok = false;
    }
  };
  // Exactly one message must name the quoted path followed by the reason; a repeated message fails
  // just as a missing one does.
  check(Script->CountContaining(File + "\": No space left on device") == 1, "the user was not told file and reason");
  for (const TScriptedMessageService::TEntry& e : Script->Entries())
    check(e.Kind == TMsgKind::Error || e.Kind == TMsgKind::Warning, "a message that is no error or warning");
  check(Script->OpenedDocuments().isEmpty(), "a document was opened");
  check(ReadFile(File) == before, "the file changed");
  check(Entries(folder) == entries, "the folder changed");
  // Cleared again so the next file starts with an empty script.
  Script->Clear();
  return ok;
}

}  // namespace

class TestFailedWrites : public QObject
{
  Q_OBJECT

private slots:
  // Runs after every test function, also one that failed between arming and clearing the fault, so
  // the full disk never carries over to the next test.
  void cleanup() { TAtomicFile::SimulateDiskFullAfter(std::nullopt); }

  // Chart file, sound profile and the chart as PDF.
  void AnalyzerFiles()
  {
    TScriptedMessageService* script = guitest::Script();
    const auto p = MakeProgram(kDryRoom, "[RTA]\nOctave=1\nUnit=0\n");
    TFMAnalyzer& w = p->W();
    TChartView& chart = A::Chart(w);
    // Gives every point of the four series its own value, so the files have content; for example,
    // series 2, point 8 gets -60 + 20 + 2 = -38.
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < chart.PointCount(k); ++j)
        chart.SetY(k, j, -60.0 + 10.0 * k + j / 4.0);
    QTemporaryDir dir;
    // Each pair is a file name and the action that writes it; action is copied by init-capture,
    // since C++17 lambdas cannot capture structured bindings.
    for (const auto& [name, action] : {std::pair{"chart.vmRB", "Save1"}, std::pair{"profile.vmo", "SaveassoundprofileCh11"},
                                       std::pair{"chart.pdf", "SavePDF1"}}) {
      const QString file = dir.filePath(name);
      QVERIFY2(SavedOntoAFullDisk(script, file,
                                  [&, action = action] {
                                    // Queued before every trigger, because each of these actions
                                    // asks for a file name each time it runs.
                                    script->QueueFileName(file);
                                    guitest::Trigger(w, action);
                                  }),
               name);
    }
  }

  // The logger's file and its CSV export.
  void LoggerFiles()
  {
    TScriptedMessageService* script = guitest::Script();
    const auto p = MakeProgram();
    guitest::Click(p->W(), "sbModul_yt");
    Tytmess& logger = p->Windows->Logger();
    QVERIFY(logger.isVisible());
    QTemporaryDir dir;
    for (const auto& [name, action] : {std::pair{"run.vmRY", "Save1"}, std::pair{"run.csv", "ExportCsv1"}}) {
      const QString file = dir.filePath(name);
      QVERIFY2(SavedOntoAFullDisk(script, file,
                                  [&, action = action] {
                                    script->QueueFileName(file);
                                    guitest::Trigger(logger, action);
                                  }),
               name);
    }
    logger.close();
  }

  // The room project ("Save" asks for the name once, then writes there again), the list as CSV, the
  // report and an impulse response.
  void RoomFiles()
  {
    TScriptedMessageService* script = guitest::Script();
    const auto p = MakeProgram();
    TRT60f& room = p->Windows->Room();
    guitest::Click(p->W(), "sbModul_RoomAnalyzer");
    QVERIFY(room.isVisible());
    for (unsigned k = 1; k <= 2; ++k)
      QVERIFY(R::Model(room).RT60Messen(guitest::DecayingNoise(0.4 + 0.2 * k, k), 48000.0f).Added);
    R::Refresh(room);
    auto* list = guitest::Find<QTreeWidget>(room, "lvmessdata");
    list->setCurrentItem(list->topLevelItem(1));
    QTemporaryDir dir;

    const QString project = dir.filePath("room.vmR6");
    // Save asks for the name only the first time, so the file name is queued only once, for the
    // first call.
    bool asked = false;
    QVERIFY(SavedOntoAFullDisk(script, project, [&] {
      if (!asked)
        script->QueueFileName(project);
      asked = true;
      guitest::Trigger(room, "Save1");
    }));
    // The successful first save still counts after the failed second one: the measurements stay
    // marked as saved.
    QVERIFY(R::Model(room).MeasurementsUnsaved == false);

    struct TCase
    {
      const char* Name;
      std::function<void()> Save;
    };
    const TCase cases[] = {
        {"list.csv", [&] { guitest::Click(room, "sbLIstViewCSVExport"); }},
        {"report.pdf", [&] { guitest::Click(room, "sbReportExport"); }},
        {"ir.wav", [&] { guitest::Trigger(room, "ExportIR1"); }},
    };
    for (const TCase& c : cases) {
      const QString file = dir.filePath(c.Name);
      QVERIFY2(SavedOntoAFullDisk(script, file,
                                  [&] {
                                    script->QueueFileName(file);
                                    c.Save();
                                  }),
               c.Name);
    }
    R::Model(room).MeasurementsUnsaved = false;
    room.close();
  }

  // The settings the setup's Save stores, and the interface calibration file its run writes.
  void SetupSettingsAndCalibration()
  {
    TScriptedMessageService* script = guitest::Script();
    const auto p = MakeProgram("clock=free;noise=-90;rt60=0.3;loop=1");
    TFMAnalyzer& w = p->W();
    guitest::Trigger(w, "Settings1");
    auto* setup = w.findChild<TSetup*>("Setup");
    QVERIFY(setup && setup->isVisible());
    // The window is reopened if it was hidden before each click, so both Save calls reach sbSave.
    QVERIFY(SavedOntoAFullDisk(script, guitest::IniPath(), [&] {
      if (!setup->isVisible())
        guitest::Trigger(w, "Settings1");
      guitest::Click(*setup, "sbSave");
    }));

    // The calibration file of an earlier run is kept when the new one cannot be written.
    const QString dlc = QString::fromStdString(CalibrationFileLocation());
    // Written with a plain QFile, as an earlier run would have left it, so the failed run has
    // something to keep.
    const QByteArray old = "Vemra 48000\r\n20.0000\t1.0000\r\n20000.0000\t1.0000\r\n";
    {
      QFile f(dlc);
      QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(old);
    }
    if (!setup->isVisible())
      guitest::Trigger(w, "Settings1");
    // Listed before the run, so a temporary file left by the failed write shows up in the
    // comparison below.
    const QStringList entries = Entries(QFileInfo(dlc).absolutePath());
    guitest::Find<QSlider>(*setup, "trSetupCalSoundkartePegel")->setValue(-6);
    auto* check = guitest::Find<QPushButton>(*setup, "sbCheckLevelCh1");
    check->click();
    // The level check must have ended, with the button released and no measurement running, before
    // the calibration start is tried; this waits up to 20 s.
    QVERIFY(guitest::WaitFor([&] { return !check->isChecked() && !w.Measuring(); }, 20000));
    auto* start = guitest::Find<QPushButton>(*setup, "sbSystemCalStart");
    QVERIFY(start->isEnabled());
    script->Clear();
    // Armed before the start and cleared only once the calibration, the measurement and the
    // stopping have all ended, since the file is written while the run is underway.
    TAtomicFile::SimulateDiskFullAfter(16);
    start->click();
    auto* cal = setup->findChild<TSystemCalibration*>();
    QVERIFY(guitest::WaitFor([&] { return !cal->Running() && !w.Measuring() && !A::Stopping(w); }, 120000));
    TAtomicFile::SimulateDiskFullAfter(std::nullopt);
    QCOMPARE(script->CountContaining(dlc + "\": No space left on device\nThe calibration has stopped; nothing was written."), 1);
    QCOMPARE(ReadFile(dlc), old);
    QCOMPARE(Entries(QFileInfo(dlc).absolutePath()), entries);
    // The calibration is not switched on when its file could not be written.
    QVERIFY(!guitest::Find<QCheckBox>(*setup, "cbSysCalAktive")->isChecked());
  }
};

VEMRA_GUI_TEST_MAIN(TestFailedWrites)
#include "TestFailedWrites.moc"
