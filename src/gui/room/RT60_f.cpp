/*
 * The room acoustics window: it sets room type, band range, RT60 basis, input and sweep level,
 * starts sweep measurements through the analyzer, and shows the results on five tabs. Four of the
 * tabs share the model FModel. A sweep is armed by FRun in PrepareStart; the router's RoomLevel
 * and RoomRecordingDone signals drive the level meter, the progress bar and the analysis. Each
 * added measurement is also stored for crash recovery until the project is saved or the window
 * closes. On closing, the analyzer's channels are restored and the window's geometry is written to
 * the settings.
 */
#include "room/RT60_f.h"

#include "analyzer/TAnalyzerControl.h"
#include "app/TAudioMessageRouter.h"
#include "audio/TMeasurementSession.h"
#include "io/SoundFile.h"
#include "io/UILanguage.h"
#include "io/UserManual.h"
#include "io/ini_data.h"
#include "room/TRoomCompareTab.h"
#include "room/TRoomDecayTab.h"
#include "room/TRoomMeasureTab.h"
#include "room/TRoomRating.h"
#include "room/TRoomRatingTab.h"
#include "room/TRoomReportTab.h"
#include "widgets/MessageService.h"
#include "widgets/TSegmentMeter.h"
#include "widgets/TSettingsWriter.h"
#include "widgets/WindowLanguage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using TWL = TWindowLanguage;

// Holds the wait cursor while the work of one handler runs.
class TWaitCursor
{
public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

// BuildComponents must run before ClearMeasurements, because that call goes into TSMeasure and
// TSAssessment.
TRT60f::TRT60f(TMeasurementSession& Session, TAudioMessageRouter& Router, TAnalyzerControl& Analyzer, TRTPipeline& RT,
               QWidget* Parent)
    : QMainWindow(Parent), FSession(Session), FRouter(Router), FAnalyzer(Analyzer), FModel(RT), FRun(Session, FModel)
{
  setObjectName("RT60f");
  setWindowTitle("Room acoustic analysis");
  setMinimumSize(750, 450);
  BuildComponents();
  BuildMenus();
  // The destructor undoes this with Detach.
  FAnalyzer.Attach(*this);
  connect(&FRouter, &TAudioMessageRouter::RoomLevel, this, &TRT60f::OnRoomLevel);
  connect(&FRouter, &TAudioMessageRouter::RoomRecordingDone, this, &TRT60f::OnRoomRecordingDone);
  ClearMeasurements();
}

TRT60f::~TRT60f()
{
  // Detaches first. Then a sweep still running is stopped, and a busy cursor still held is
  // restored, since override cursors are application-wide and would outlive the window.
  FAnalyzer.Detach(*this);
  if (FRun.Running())
    FRun.Stop();
  SetBusyCursor(false);
}

// =====================================================================================================
// Components
// =====================================================================================================

void TRT60f::BuildComponents()
{
  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* top = new QHBoxLayout();
  top->addWidget(BuildParameters());
  top->addWidget(BuildMeasureGroup(), 1);
  layout->addLayout(top);

  // Measure, Compare, Report and Decay work on the shared model; the Rating tab gets its values
  // only through ShowRating and Clear.
  RzPageControl1 = new QTabWidget(central);
  RzPageControl1->setObjectName("RzPageControl1");
  TSMeasure = new TRoomMeasureTab(FModel, RzPageControl1);
  TSMeasure->setObjectName("TSMeasure");
  TSProject = new TRoomCompareTab(FModel, RzPageControl1);
  TSProject->setObjectName("TSProject");
  TSREport = new TRoomReportTab(FModel, RzPageControl1);
  TSREport->setObjectName("TSREport");
  // Checking measurements on the report tab rebuilds the whole list, so the rating and decay tabs
  // follow.
  connect(TSREport, &TRoomReportTab::MeasurementsChecked, this, [this] { RefreshMeasurementList(true); });
  TSAssessment = new TRoomRatingTab(RzPageControl1);
  TSAssessment->setObjectName("TSAssessment");
  TSDecay = new TRoomDecayTab(FModel, RzPageControl1);
  TSDecay->setObjectName("TSDecay");
  RzPageControl1->addTab(TSMeasure, "Measure");
  RzPageControl1->addTab(TSProject, "Compare");
  RzPageControl1->addTab(TSREport, "PDF Report ");
  RzPageControl1->addTab(TSAssessment, "Rating");
  RzPageControl1->addTab(TSDecay, "Decay");
  // These tags let TWL::Apply translate the tab titles when the window opens.
  TWL::SetTag(TSMeasure, 557);
  TWL::SetTag(TSProject, 555);
  TWL::SetTag(TSAssessment, 558);
  TWL::SetTag(TSDecay, 613);
  layout->addWidget(RzPageControl1, 1);

  // The Decay tab always follows the measurement selected on the Measure tab.
  connect(TSMeasure, &TRoomMeasureTab::Changed, this, &TRT60f::RefreshMeasurementList);
  connect(TSMeasure, &TRoomMeasureTab::CompareClicked, this, &TRT60f::CompareClick);
  connect(TSMeasure, &TRoomMeasureTab::AssessmentClicked, this,
          [this] { RzPageControl1->setCurrentWidget(TSAssessment); });
  connect(TSMeasure, &TRoomMeasureTab::CurrentChanged, this,
          [this] { TSDecay->ShowMeasurement(TSMeasure->CurrentMeasurement()); });
}

QWidget* TRT60f::BuildParameters()
{
  auto* group = new QGroupBox("Parameter", this);
  group->setObjectName("GroupBoxMessen");
  TWL::SetTag(group, 519);
  auto* grid = new QGridLayout(group);
  // Puts a tagged label in column 0 and its box in column 1 of row r.
  auto row = [&](const QString& text, const QString& name, int tag, QComboBox* box, int r) {
    auto* l = new QLabel(text, group);
    l->setObjectName(name);
    TWL::SetTag(l, tag);
    grid->addWidget(l, r, 0);
    grid->addWidget(box, r, 1);
  };
  cbRaumtyp = new QComboBox(group);
  cbRaumtyp->setObjectName("cbRaumtyp");
  // One entry per room type in index order, so the box's current index is the room type handed to
  // FModel.SetRoomType.
  for (int r = 0; r < RoomTypeCount; ++r)
    cbRaumtyp->addItem(QString::fromUtf8(TRoomRating::RoomListText(r).data()));
  cbRaumtyp->setToolTip("The room type sets the target ranges of the rating and the sweep's duration");
  cbFrequenzBEreich = new QComboBox(group);
  cbFrequenzBEreich->setObjectName("cbFrequenzBEreich");
  // The index of these four entries is the range index given to FModel.SetRange and stored in the
  // settings; FormActivate clamps the stored value to 0..3.
  cbFrequenzBEreich->addItems({"Std 125Hz-4kHz", "Std 63Hz-8kHz", "Ext 100Hz-5kHz", "Ext 50Hz-10kHz"});
  cbFrequenzBEreich->setToolTip("Octave bands (Std) or third-octave bands (Ext) of the analysis");
  cbRT60_Basis = new QComboBox(group);
  cbRT60_Basis->setObjectName("cbRT60_Basis");
  // Index 1 selects T30, index 0 selects T20.
  cbRT60_Basis->addItems({"T20", "T30"});
  cbRT60_Basis->setToolTip("Which decay time is shown and rated as RT60");
  row("Room type / Sweep duration*", "lbRaumtyp", 513, cbRaumtyp, 0);
  row("Meas. range", "lbMessart", 514, cbFrequenzBEreich, 1);
  row("RT60 source*", "Label14", 515, cbRT60_Basis, 2);
  // activated fires only on a user's choice, not on setCurrentIndex. That is why FormActivate and
  // LoadProject call the change handlers themselves.
  connect(cbRaumtyp, &QComboBox::activated, this, &TRT60f::cbRaumtypChange);
  connect(cbFrequenzBEreich, &QComboBox::activated, this, &TRT60f::cbFrequenzBEreichChange);
  connect(cbRT60_Basis, &QComboBox::activated, this, &TRT60f::cbRT60_BasisChange);
  return group;
}

QWidget* TRT60f::BuildMeasureGroup()
{
  auto* group = new QGroupBox("Measure", this);
  group->setObjectName("GroupBoxMeasure");
  TWL::SetTag(group, 561);
  auto* grid = new QGridLayout(group);
  auto* input = new QLabel("Input", group);
  input->setObjectName("Label12");
  TWL::SetTag(input, 516);
  cbSelectInput = new QComboBox(group);
  cbSelectInput->setObjectName("cbSelectInput");
  cbSelectInput->setToolTip("The interface input of the measuring microphone");
  connect(cbSelectInput, &QComboBox::activated, this, &TRT60f::cbSelectInputChange);
  lbSweepdb = new QLabel(group);
  lbSweepdb->setObjectName("lbSweepdb");
  trSweepdb = new QSlider(Qt::Horizontal, group);
  trSweepdb->setObjectName("trSweepdb");
  // The sweep level ranges from -30 to 0 dB, starts at -6 dB and moves 3 dB per page step.
  trSweepdb->setRange(-30, 0);
  trSweepdb->setValue(-6);
  trSweepdb->setPageStep(3);
  trSweepdb->setToolTip("Output level of the sweep");
  // The label follows every step. While the slider is held, trSweepdbChange does not write, so the
  // settings are written once, on release.
  connect(trSweepdb, &QSlider::valueChanged, this, &TRT60f::trSweepdbChange);
  connect(trSweepdb, &QSlider::sliderReleased, this, [] { TSettingsWriter::Write(); });

  sbRT60MessenStart = new QPushButton("Start", group);
  sbRT60MessenStart->setObjectName("sbRT60MessenStart");
  TWL::SetTag(sbRT60MessenStart, 518);
  // The button shows Start or Stop. It is checked only when a run has really begun.
  sbRT60MessenStart->setCheckable(true);
  sbRT60MessenStart->setMinimumHeight(34);
  QFont f = sbRT60MessenStart->font();
  f.setBold(true);
  sbRT60MessenStart->setFont(f);
  connect(sbRT60MessenStart, &QPushButton::clicked, this, &TRT60f::sbRT60MessenStartClick);

  // These colours are the ones SetLevelMeterGroups uses for the T20 basis.
  RzMeterRT60Level = new TSegmentMeter(Qt::Horizontal, TSegmentMeter::LevelCheckColors(5, 4, 1), group);
  RzMeterRT60Level->setObjectName("RzMeterRT60Level");
  RzMeterRT60Level->setToolTip("Level of the sweep at the input: it must rise well into the green segments");
  FSweepProgress = new QProgressBar(group);
  FSweepProgress->setObjectName("SweepProgress");
  FSweepProgress->setRange(0, 100);
  FSweepProgress->setTextVisible(false);
  FSweepProgress->setMaximumHeight(8);
  FStatus = new QLabel(group);
  FStatus->setObjectName("lbRoomStatus");

  grid->addWidget(input, 0, 0);
  grid->addWidget(cbSelectInput, 0, 1);
  grid->addWidget(lbSweepdb, 1, 0);
  grid->addWidget(trSweepdb, 1, 1);
  // The Start button spans rows 0 and 1 in column 2, beside the input and level rows.
  grid->addWidget(sbRT60MessenStart, 0, 2, 2, 1);
  grid->addWidget(RzMeterRT60Level, 2, 0, 1, 3);
  grid->addWidget(FSweepProgress, 3, 0, 1, 3);
  grid->addWidget(FStatus, 4, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  grid->setColumnMinimumWidth(2, 110);
  // Fills in the level label for the slider's starting value.
  trSweepdbChange();
  return group;
}

void TRT60f::BuildMenus()
{
  // A tag of 0 or less leaves the action untagged.
  auto add = [this](QMenu* menu, const QString& text, const QString& name, int tag) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (tag > 0)
      TWL::SetTag(a, tag);
    menu->addAction(a);
    return a;
  };
  QMenu* file = menuBar()->addMenu("File");
  file->setObjectName("File1");
  TWL::SetTag(file, 101);
  connect(add(file, "Open", "Open1", 102), &QAction::triggered, this, &TRT60f::Open1Click);
  connect(add(file, "Save", "Save1", 103), &QAction::triggered, this, [this] { Save1Click(false); });
  connect(add(file, "Save as...", "SaveAs1", 611), &QAction::triggered, this, [this] { Save1Click(true); });
  file->addSeparator();
  connect(add(file, "Export impulse response...", "ExportIR1", 612), &QAction::triggered, this,
          &TRT60f::ExportImpulseResponse);
  file->addSeparator();
  // Close goes through closeEvent, so a running sweep is cancelled and unsaved measurements are
  // asked about.
  connect(add(file, "Close", "Close1", 134), &QAction::triggered, this, &QWidget::close);

  auto* mic = new QAction("Mic-Position", this);
  mic->setObjectName("DistanceMictoLoudspeaker1");
  TWL::SetTag(mic, 592);
  menuBar()->addAction(mic);
  // With no opener set, the menu entry does nothing.
  connect(mic, &QAction::triggered, this, [this] {
    if (FMicPositionOpener)
      FMicPositionOpener();
  });
  QMenu* help = menuBar()->addMenu("Help");
  help->setObjectName("Help1");
  TWL::SetTag(help, 135);
  connect(add(help, "Room measurement", "HelpRoom1", 614), &QAction::triggered, this, [] {
    // The manual's chapter on room measurement where the manual is installed, its web address otherwise.
    const std::filesystem::path index = LocalManualFile(IsGermanUser());
    // Looks for room.html beside the local manual's index and falls back to the index when that
    // file is missing.
    const std::filesystem::path chapter = index.empty() ? index : index.parent_path() / "room.html";
    QDesktopServices::openUrl(index.empty() ? QUrl(QString::fromLatin1(ManualAddress(IsGermanUser())))
                                            : QUrl::fromLocalFile(QString::fromStdString(
                                                  (std::filesystem::exists(chapter) ? chapter : index).string())));
  });
}

// =====================================================================================================
// Opening and activation
// =====================================================================================================

void TRT60f::Open()
{
  // These are restored by FormClose, since PrepareStart sets channel 1's input and the measured
  // channel for the sweep.
  FSavedMeasuredChannel = FAnalyzer.MeasuredChannel();
  FSavedCh1Input = FAnalyzer.ChannelInput(0);
  setGeometry(IniData.RT60_left, IniData.RT60_top, std::max(IniData.RT60_width, 750),
              std::max(IniData.RT60_height, 450));
  // The room measurement runs the analyzer at 1/6 octave at most.
  FAnalyzer.SetResolution(std::min(FAnalyzer.Resolution(), 2));
  TWL::Apply(this);
  // ApplicationModal blocks the program's other windows while this one is open.
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
  FormActivate();
}

void TRT60f::FormActivate()
{
  const int inputs = FAnalyzer.ChannelCountIn();
  // Without inputs the close is queued, so it runs after Open has returned rather than in the
  // middle of the activation.
  if (inputs <= 0) {
    TMessageService::Error(TWL::Text("Audio interface not connected! Close RT60 module.", 582));
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return;
  }
  cbSelectInput->clear();
  // Entries In1 to InN: entry i-1 is input i, and the index becomes FModel.Messkanal.
  for (int i = 1; i <= inputs; ++i)
    cbSelectInput->addItem("In" + QString::number(i));
  // A stored input the interface no longer has falls back to the first one. For example, stored 3
  // with 2 inputs gives In1.
  cbSelectInput->setCurrentIndex(IniData.RT60_Messkanal < inputs ? IniData.RT60_Messkanal : 0);
  cbSelectInputChange();
  trSweepdbChange();
  // The parameters are restored from the settings only on the first activation. Each
  // setCurrentIndex is followed by its change handler, because activated is not emitted.
  if (!RT60FirstActivation)
    return;
  setWindowTitle("Vemra - " + TWL::Text("Room acoustic analysis", 591));
  // setValue emits valueChanged. trSweepdbChange sees the first activation still running and does
  // not write the settings.
  trSweepdb->setValue(IniData.RT60_SweepPegel);
  cbRaumtyp->setCurrentIndex(std::clamp(IniData.RT60_RoomSize, 0, RoomTypeCount - 1));
  cbRaumtypChange();
  cbRT60_Basis->setCurrentIndex(std::clamp(IniData.RT60_Source, 0, 1));
  cbRT60_BasisChange();
  cbFrequenzBEreich->setCurrentIndex(std::clamp(IniData.RT60_Frequenzbereich, 0, 3));
  cbFrequenzBEreichChange();
  TSREport->SetAuthor(QString::fromStdString(IniData.Report_Autor));
  // Cleared only after the handlers have run, so during the restore they neither ask about
  // deleting data nor switch the Measure tab's view.
  RT60FirstActivation = false;
  RzPageControl1->setCurrentWidget(TSMeasure);
  RefreshMeasurementList(true);
}

// =====================================================================================================
// Parameters
// =====================================================================================================

void TRT60f::cbRaumtypChange()
{
  const int room = cbRaumtyp->currentIndex();
  FModel.SetRoomType(room);
  IniData.RT60_RoomSize = room;
  TSettingsWriter::Write();
  TSAssessment->SetRoomTypeText(cbRaumtyp->currentText());
  // The status shows the sweep duration and frequencies the model now has.
  FStatus->setText(SweepText());
  if (!RT60FirstActivation)
    TSMeasure->ShowMeasurementsView();
}

void TRT60f::cbFrequenzBEreichChange()
{
  const int range = cbFrequenzBEreich->currentIndex();
  // The question comes only after the first activation and only when measurements exist. Answering
  // No puts the box back to the model's range.
  if (!RT60FirstActivation && FModel.MeasurementCount() > 0) {
    const QString question = TWL::Text("Current data will be deleted! Do you agree?", 608) + "\n" +
                             TWL::Text("Note: Open File dialouge uses now the new frequency band.", 609);
    if (TMessageService::Instance().Show(TMsgKind::Warning, question, TMsgButtons::YesNo) != TMsgResult::Yes) {
      cbFrequenzBEreich->setCurrentIndex(FModel.Range());
      return;
    }
  }
  FModel.SetRange(range);
  // Stores the range the model actually keeps after SetRange.
  IniData.RT60_Frequenzbereich = FModel.Range();
  TSettingsWriter::Write();
  // Measurements from another band range are not kept.
  ClearMeasurements();
  FStatus->setText(SweepText());
}

QString TRT60f::SweepText() const
{
  std::uint16_t start = 0, stop = 0;
  // The start and stop frequencies follow from the range index.
  TRT60Model::SetSweepFrequenzStartStop(FModel.Range(), start, stop);
  return TWL::Text("Sweep %1 s, %2 ... %3 Hz", 623).arg(FModel.SweepDauerSec()).arg(start).arg(stop);
}

void TRT60f::cbRT60_BasisChange()
{
  FModel.BasisT30 = cbRT60_Basis->currentIndex() == 1;
  IniData.RT60_Source = FModel.BasisT30 ? 1 : 0;
  TSettingsWriter::Write();
  // T30 needs a wider level range than T20, so the meter's colours change with the basis.
  SetLevelMeterGroups();
  if (!RT60FirstActivation)
    TSMeasure->ShowMeasurementsView();
}

void TRT60f::cbSelectInputChange()
{
  FModel.Messkanal = std::max(cbSelectInput->currentIndex(), 0);
  // The settings are written only when the input really changed.
  if (IniData.RT60_Messkanal != FModel.Messkanal) {
    IniData.RT60_Messkanal = FModel.Messkanal;
    TSettingsWriter::Write();
  }
}

void TRT60f::trSweepdbChange()
{
  const int level = trSweepdb->value();
  IniData.RT60_SweepPegel = level;
  lbSweepdb->setText(TWL::Text("Sweep level", 547) + " " + QString::number(level) + "dB");
  // Writing is skipped while the slider is dragged (the release writes) and during the first
  // activation's restore.
  if (!trSweepdb->isSliderDown() && !RT60FirstActivation)
    TSettingsWriter::Write();
}

void TRT60f::SetLevelMeterGroups()
{
  // The level range a measurement needs (30 dB for T20, 40 dB for T30) decides where green begins.
  if (FModel.BasisT30)
    RzMeterRT60Level->SetColors(TSegmentMeter::LevelCheckColors(6, 3, 1));
  else
    RzMeterRT60Level->SetColors(TSegmentMeter::LevelCheckColors(5, 4, 1));
}

// =====================================================================================================
// Measuring
// =====================================================================================================

void TRT60f::sbRT60MessenStartClick()
{
  // FCancelling is set before stopping, so MeasurementStopped says "stopped" rather than "broke
  // off" and OnRoomRecordingDone ignores the run.
  if (FRun.Running()) {
    // Stop: the sweep falls silent, the analyzer ends the stream, nothing is added.
    FCancelling = true;
    FAnalyzer.PressStart(false);
    return;
  }
  // A measurement started counts as unsaved from now on, even if it adds nothing.
  FModel.MeasurementsUnsaved = true;
  RzPageControl1->setCurrentWidget(TSMeasure);
  TSMeasure->ShowMeasurementsView();
  SetLevelMeterGroups();
  // FStarting is true only while PressStart runs, so PrepareStart treats this start as a room
  // measurement.
  FStarting = true;
  FAnalyzer.PressStart(true);
  FStarting = false;
  // If FRun did not arm or the analyzer is not measuring, a half-started run is stopped and the
  // button goes back to Start.
  if (!FRun.Running() || !FAnalyzer.Measuring()) {
    if (FRun.Running())
      FRun.Stop();
    MeasurementEnded();
    return;
  }
  sbRT60MessenStart->setChecked(true);
  sbRT60MessenStart->setText("Stop");
  FStatus->setText(SweepText());
  FSweepClock.start();
}

bool TRT60f::PrepareStart(TMeasurementRequest& Request)
{
  // Starts while the room window is open are room measurements.
  if (!FStarting && !isVisible())
    return true;
  // The sweep is taken without a frequency weighting; index 0 is used.
  FAnalyzer.SetWeightingIndex(0);
  // Copies the sweep, kind, level, input and recorder of the armed run into the analyzer's
  // request.
  const TMeasurementRequest room = FRun.Arm(trSweepdb->value());
  Request.Kind = room.Kind;
  Request.Sweep = room.Sweep;
  Request.LevelDb = room.LevelDb;
  Request.Input = room.Input;
  Request.Recorder = room.Recorder;
  // The microphone input goes to the analyzer's first channel, which becomes the measured channel;
  // FormClose puts both back.
  FAnalyzer.SetChannelInput(0, FModel.Messkanal);
  FAnalyzer.SetMeasuredChannel(0);
  FCancelling = false;
  RzMeterRT60Level->SetValue(0);
  FSweepProgress->setValue(0);
  SetBusyCursor(true);
  return true;
}

void TRT60f::OnRoomLevel()
{
  // Levels that arrive after the run has ended are ignored.
  if (!FRun.Running())
    return;
  RzMeterRT60Level->SetValue(FRun.HandleLevelMeter());
  // At least 1 avoids dividing by zero. For example, 48000 of 96000 expected samples shows 50.
  const std::int64_t expected = std::max<std::int64_t>(FRun.ExpectedSamples(), 1);
  FSweepProgress->setValue(static_cast<int>(100 * FRun.RecordedSamples() / expected));
}

void TRT60f::OnRoomRecordingDone()
{
  // A run that was cancelled or already ended is not analysed.
  if (!FRun.Running() || FCancelling)
    return;
  // The busy cursor is restored before the wait cursor is pushed, so the override cursor stack
  // stays balanced.
  SetBusyCursor(false);
  TRT60MeasurementResult result;
  QElapsedTimer analysis;
  {
    TWaitCursor wait;
    analysis.start();
    // Stops the stream, checks the level range, deconvolves and analyses.
    result = FRun.HandleRecordingDone();
  }
  const double seconds = analysis.elapsed() / 1000.0;
  // The analyzer's stream is ended only after the analysis has finished.
  FAnalyzer.PressStart(false);
  MeasurementEnded();
  FSweepProgress->setValue(100);
  // A run that was not added shows its level range. For example, LevelMax 85 and LevelMin 60 gives
  // 25 dB.
  if (result.Kind != TRT60MeasurementResult::Added) {
    FStatus->setText(TWL::Text("Level range %1 dB: nothing added", 625).arg(result.LevelMax - result.LevelMin));
    TMessageService::Warning(QString::fromStdString(result.Message));
    return;
  }
  FStatus->setText(TWL::Text("Measurement %1 added (level range %2 dB, analysis %3 s)", 624)
                       .arg(FModel.MeasurementCount())
                       .arg(result.LevelMax - result.LevelMin)
                       .arg(seconds, 0, 'f', 2));
  RefreshMeasurementList(true);
  TRoomMeasureTab::ShowAverageStatus(result.Average);
  // Only runs that were added are written to the recovery file.
  StoreRecovery();
}

void TRT60f::MeasurementStopped()
{
  // The analyzer stopped before the recording was complete (Stop, a lost stream, closing): nothing is
  // added.
  if (FRun.Running()) {
    FRun.Stop();
    FStatus->setText(FCancelling ? TWL::Text("Measurement stopped: nothing added", 626)
                                 : TWL::Text("The measurement broke off: nothing added", 627));
  }
  // Reset here so the next run starts uncancelled.
  FCancelling = false;
  MeasurementEnded();
}

void TRT60f::MeasurementEnded()
{
  SetBusyCursor(false);
  sbRT60MessenStart->setChecked(false);
  sbRT60MessenStart->setText(TWL::Text("Start", 518));
}

// FBusyCursor keeps set and restore paired. Override cursors stack, so repeated calls with the
// same value do nothing.
void TRT60f::SetBusyCursor(bool Busy)
{
  // The arrow with an hourglass while the sweep plays: the window stays usable (Stop) meanwhile.
  if (Busy && !FBusyCursor)
    QApplication::setOverrideCursor(Qt::BusyCursor);
  else if (!Busy && FBusyCursor)
    QApplication::restoreOverrideCursor();
  FBusyCursor = Busy;
}

// =====================================================================================================
// Lists and ratings
// =====================================================================================================

void TRT60f::RefreshMeasurementList(bool Full)
{
  TSMeasure->Refresh(Full);
  // The rating is shown only when measurements exist; ClearMeasurements empties it otherwise.
  if (FModel.MeasurementCount() > 0)
    TSAssessment->ShowRating(FModel.Rating(), FModel.Average(), FModel.BasisT30, FModel.RoomType());
  TSDecay->ShowMeasurement(TSMeasure->CurrentMeasurement());
}

void TRT60f::ClearMeasurements()
{
  // The rating is cleared after the refresh, because the refresh leaves the rating alone when
  // there are no measurements.
  TSMeasure->ResetButtons();
  FModel.ClearMeasurements();
  RefreshMeasurementList(true);
  TSAssessment->Clear();
}

void TRT60f::CompareClick()
{
  // The Measure tab goes to its measurement view before a comparison proposal is taken from the
  // model.
  if (TSMeasure->View() != TRoomMeasureTab::TView::Measurements)
    TSMeasure->ShowMeasurementsView();
  // The window switches to Compare only when the item was really added.
  if (TSProject->AddCompareItem(FModel.CompareProposal()))
    RzPageControl1->setCurrentWidget(TSProject);
}

double TRT60f::AverageT20() const { return FModel.Average().T20_sec; }

void TRT60f::SetReportRoomSize(const QString& Text) { TSREport->SetRoomSize(Text); }

// =====================================================================================================
// Files
// =====================================================================================================

void TRT60f::Open1Click()
{
  // The question comes only when measurements exist that have not been saved.
  if (FModel.MeasurementsUnsaved && FModel.MeasurementCount() > 0 &&
      !TMessageService::Confirm(TWL::Text("Measurements not saved! Open another project anyway?", 615)))
    return;
  const QString name = TMessageService::Instance().OpenFileName("Report", QString(), "RTA Report (*.vmR6);;All (*.*)");
  if (!name.isEmpty())
    OpenRT60File(name);
}

bool TRT60f::OpenRT60File(const QString& FileName)
{
  // A missing file returns false without a message; LoadProject gives its own warning.
  if (!QFileInfo::exists(FileName) || !LoadProject(FileName))
    return false;
  FProjectFile = FileName;
  FModel.MeasurementsUnsaved = false;
  FStatus->setText(QFileInfo(FileName).fileName() + ": " + QString::number(FModel.MeasurementCount()) + " measurements");
  return true;
}

bool TRT60f::LoadProject(const QString& FileName)
{
  TRT60Model::TOpenResult result;
  {
    // The empty cancel text gives a dialog without a cancel button. Its range grows through the
    // model's progress callback.
    QProgressDialog progress(TWL::Text("Analysing the stored measurements ...", 616), QString(), 0, 1, this);
    progress.setObjectName("OpenProgress");
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    TWaitCursor wait;
    result = FModel.OpenRT60File(FileName.toStdString(), FModel.Pipeline().SampleRate(), [&](int Done, int Total) {
      progress.setMaximum(std::max(Total, 1));
      progress.setValue(Done);
      // Repaints the dialog without letting user input act on the window while loading.
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
  }
  // The detail, when there is one, goes on a line of its own.
  const QString failure = QString::fromStdString(result.Message) +
                          (result.Detail.empty() ? QString() : "\n" + QString::fromStdString(result.Detail));
  if (!result.Ok) {
    // Nothing taken: the open project stays as it was.
    TMessageService::Warning(failure);
    return false;
  }
  RefreshMeasurementList(true);
  TSProject->Rebuild();
  for (TAverageStatus s : result.Averaging)
    TRoomMeasureTab::ShowAverageStatus(s);
  TSREport->FromModel();
  // The file's room type is put into the box, and the handler is called by hand because activated
  // is not emitted. The handler also stores the type in the settings.
  cbRaumtyp->setCurrentIndex(FModel.RoomType());
  cbRaumtypChange();
  RzPageControl1->setCurrentWidget(TSMeasure);
  return true;
}

void TRT60f::Save1Click(bool AskName)
{
  if (FModel.MeasurementCount() < 1) {
    TMessageService::Warning(TWL::Text("Abort: No measurement data found!", 602));
    return;
  }
  // Save reuses the project's file name. Save as, or a project without a file, asks for a name.
  QString name = AskName ? QString() : FProjectFile;
  if (name.isEmpty())
    name = TMessageService::SaveFileNameWithSuffix(TWL::Text("Save", 103), QString(), "RTA RT60 (*.vmR6);;All (*.*)",
                                                   ".vmR6");
  // A cancelled save dialog also ends with a warning.
  if (name.isEmpty()) {
    TMessageService::Warning(TWL::Text("Abort: No measurement data to save!", 603));
    return;
  }
  try {
    TWaitCursor wait;
    FModel.SaveProject(name.toStdString());
  } catch (const std::exception& e) {
    TMessageService::Error(TWL::Text("The project could not be saved:", 617) + "\n" + QString::fromStdString(e.what()));
    return;
  }
  FProjectFile = name;
  // A saved project no longer needs its recovery copy.
  FRecovery.Discard();
  FStatus->setText(TWL::Text("Saved:", 618) + " " + QFileInfo(name).fileName());
}

void TRT60f::ExportImpulseResponse()
{
  const int index = TSMeasure->CurrentMeasurement();
  // Measurement numbers run from 1 to MeasurementCount and index Messdaten directly.
  if (index < 1 || index > FModel.MeasurementCount()) {
    TMessageService::Information(TWL::Text("Click the measurement in the list whose impulse response you want to export.", 619));
    return;
  }
  const QString name = TMessageService::SaveFileNameWithSuffix(TWL::Text("Export impulse response", 620), QString(),
                                                               "WAV (*.wav);;All (*.*)", ".wav");
  if (name.isEmpty())
    return;
  const std::vector<float>& ir = FModel.Messdaten()[static_cast<std::size_t>(index)].SweepIRBand;
  try {
    TWaitCursor wait;
    // The impulse response is written as a mono float WAV at the pipeline's sample rate.
    TSoundFile::WriteMonoFloatWav(name.toStdString(), ir, static_cast<int>(FModel.Pipeline().SampleRate()));
  } catch (const std::exception& e) {
    TMessageService::Error(QString::fromStdString(e.what()));
    return;
  }
  FStatus->setText(TWL::Text("Saved:", 618) + " " + QFileInfo(name).fileName());
}

// =====================================================================================================
// Crash recovery
// =====================================================================================================

void TRT60f::StoreRecovery()
{
  try {
    FRecovery.Store(FModel);
    // The flag is cleared on success, so the next failure is reported again.
    FRecoveryFailing = false;
  } catch (const std::exception& e) {
    // Said once until a write succeeds again: the measurement itself is in the window all the same.
    if (!FRecoveryFailing)
      TMessageService::Warning(TWL::Text("The measurements could not be kept for a restart after a crash:", 642) +
                               "\n" + QString::fromStdString(e.what()));
    FRecoveryFailing = true;
  }
}

void TRT60f::OfferRecovery()
{
  const std::optional<std::time_t> written = FRecovery.Pending();
  // The room window needs the interface: without it the measurements wait for a start that has one.
  if (!written || isVisible() || !FAnalyzer.InterfaceReady())
    return;
  // Declining deletes the recovery file, so it is not offered again.
  if (!TMessageService::Confirm(QString::fromStdString(TRoomRecovery::Question(*written)))) {
    FRecovery.Discard();
    return;
  }
  // As the room module button does: a measurement started meanwhile (--start) ends first.
  if (FAnalyzer.Measuring())
    FAnalyzer.PressStart(false);
  Open();
  // Restoring goes on only while the window is shown.
  if (!isVisible())
    return;
  if (!LoadProject(QString::fromStdString(FRecovery.FileName().string()))) {
    // An unreadable recovery file (said by the warning) would be offered at every start.
    FRecovery.Discard();
    return;
  }
  // Restored, not saved: "Save" asks for a name, closing asks first, and the file stays until then.
  FProjectFile.clear();
  FModel.MeasurementsUnsaved = true;
  FStatus->setText(TWL::Text("Restored %1 measurements (not saved)", 641).arg(FModel.MeasurementCount()));
}

// =====================================================================================================
// Closing
// =====================================================================================================

void TRT60f::closeEvent(QCloseEvent* Event)
{
  // Refusing keeps the window open with its data.
  if (!FormCloseQuery()) {
    Event->ignore();
    return;
  }
  FormClose();
  Event->accept();
}

bool TRT60f::FormCloseQuery()
{
  // A running sweep is cancelled before the question, even if the user then keeps the window open.
  if (FRun.Running()) {
    FCancelling = true;
    FAnalyzer.PressStart(false);
    FRun.Stop();
    MeasurementEnded();
  }
  // True when nothing unsaved exists or the user agrees to close.
  return !(FModel.MeasurementsUnsaved && FModel.MeasurementCount() > 0) ||
         TMessageService::Confirm(TWL::Text("Measurements not saved! Close module?", 156));
}

void TRT60f::FormClose()
{
  // The analyzer's channels as they were when the window opened.
  FAnalyzer.SetChannelInput(0, FSavedCh1Input);
  // The analyzer's channels go back to how they were when Open saved them.
  FAnalyzer.SetMeasuredChannel(FSavedMeasuredChannel);
  // Open restores this geometry with at least 750 x 450.
  const QRect g = geometry();
  IniData.RT60_left = g.left();
  IniData.RT60_top = g.top();
  IniData.RT60_width = g.width();
  IniData.RT60_height = g.height();
  TSettingsWriter::Write();
  // After the confirmation the measurements count as dropped: the unsaved flags are cleared and
  // the recovery file is deleted.
  FModel.MeasurementsUnsaved = false;
  FRecovery.Discard();
  FAnalyzer.SetDataUnsaved(false);
  emit Closed();
}
