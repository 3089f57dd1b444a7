/*
 * Shows the setup window with five tabs: interface calibration, microphone correction files,
 * microphone SPL offsets, the Leq type and the report logo. On the first show after Open,
 * FormActivate copies the settings from IniData into working copies (SetupMicFiles0,
 * SetupMicFiles90, SetupSPLOffsets) and into the widgets. Save writes them back to IniData, writes
 * the settings and calls FAnalyzer.CorrectionsChanged; Cancel drops them. The two measurements are
 * run by TSystemCalibration and TMicCalSPL, whose signals drive the meter, progress bar, buttons
 * and offset field. Save, Cancel and the destructor all go through EndProcedures, which aborts
 * both. Deleting the logo and switching off a calibration whose file is missing change IniData at
 * once.
 */
#include "calibration/setup_f.h"

#include "analyzer/TAnalyzerControl.h"
#include "calibration/BandCorrectionBuild.h"
#include "calibration/InterfaceCalibration.h"
#include "calibration/TMicCalSPL.h"
#include "calibration/TSystemCalibration.h"
#include "calibration/audio_ASCII_Import.h"
#include "io/NumberFormat.h"
#include "io/UILanguage.h"
#include "io/ini_data.h"
#include "widgets/ChartView.h"
#include "widgets/DisplayFormat.h"
#include "widgets/MessageService.h"
#include "widgets/TSegmentMeter.h"
#include "widgets/TSettingsWriter.h"
#include "widgets/WindowLanguage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Turns Translate's result for the English text and its id into a QString for labels and message
// boxes.
QString Tr(const char* English, int Id) { return QString::fromStdString(Translate(English, Id)); }

// The one message used whenever a list action needs a selected row and neither list has one.
QString SelectFirst() { return Tr("Select first an item from column input.", 324); }

// A measurement of the setup that the analyzer could not start.
void TellNotConnected()
{
  // Names the configured interface (IniData.ASIO_interface) after the warning, so the user sees
  // which device the analyzer expected.
  TMessageService::Warning(Tr("Audio interface not connected! ", 329) + QString::fromStdString(IniData.ASIO_interface));
}

// A label (or button, group box, action) with its object name and text id.
template <typename T>
T* Tagged(T* Component, const QString& Name, int Tag)
{
  // The object name is always set, so widgets can be found by name even when they carry no
  // language tag.
  Component->setObjectName(Name);
  // A Tag of 0 leaves the component untagged, and its text stays as written; Save, Cancel and
  // Start are built this way.
  if (Tag > 0)
    TWindowLanguage::SetTag(Component, Tag);
  return Component;
}

QLabel* Text(const QString& Caption, const QString& Name, int Tag, QWidget* Parent)
{
  auto* l = Tagged(new QLabel(Caption, Parent), Name, Tag);
  // Word wrap lets long instructions break inside their grid span instead of widening the
  // fixed-size window.
  l->setWordWrap(true);
  return l;
}

// A small chart of correction curves in dB over frequency.
TChartView* CurveChart(const QString& Name, QWidget* Parent)
{
  auto* c = new TChartView(Parent);
  c->setObjectName(Name);
  // Runs from 20 Hz to 20 kHz, with a labelled tick at each octave from 31.5 Hz to 16 kHz.
  c->SetFrequencyAxis(20, 20000, "f(Hz)");
  c->SetFrequencyLabels({31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000},
                        {"31.5", "63", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"});
  // -10 ... 10 dB in 5 dB steps is only the starting range; FitLevels widens it to the curves
  // shown.
  c->SetLevelAxis(-10, 10, 5, "dB");
  c->setMinimumSize(330, 170);
  return c;
}

// The level axis around the curves shown: whole 5 dB steps, at least -10 ... 10 dB.
void FitLevels(TChartView& Chart)
{
  // When nothing is visible, VisibleValueRange fails and the axis stays at -10 ... 10. Example:
  // curves spanning -12.3 ... 7 dB give floor(-2.46)*5 = -15 and ceil(1.4)*5 = 10, so the axis
  // runs -15 ... 10.
  double low = -10, high = 10, min = 0, max = 0;
  if (Chart.VisibleValueRange(min, max)) {
    low = std::min(low, 5.0 * std::floor(min / 5.0));
    high = std::max(high, 5.0 * std::ceil(max / 5.0));
  }
  Chart.SetLevelRange(low, high);
}

void ShowCurve(TChartView& Chart, int Series, const TDatentyp& Curve, const QString& Title)
{
  // Cleared first so a curve that is missing or too short leaves the series empty, instead of
  // still showing the previous input's curve.
  Chart.ClearSeries(Series);
  // One point cannot make a line; the series then also keeps no title.
  if (Curve.Count() < 2)
    return;
  QVector<double> x, y;
  for (std::size_t i = 0; i < Curve.Count(); ++i) {
    // The chart's frequency axis is logarithmic: only positive frequencies can be drawn.
    if (Curve.X()[i] <= 0.0f)
      continue;
    x.push_back(Curve.X()[i]);
    y.push_back(Curve.Y()[i]);
  }
  // x and y stay the same length, because a skipped point drops its frequency and its level
  // together.
  Chart.SetSeriesData(Series, x, y);
  Chart.SetSeriesTitle(Series, Title);
}

// A correction file as the program reads it; a file that fails shows what was read before the fault.
TDatentyp ReadCurve(const QString& FileName, bool Tab)
{
  TDatentyp curve;
  const std::string name = FileName.toStdString();
  // An empty name or a path that is not a regular file gives an empty curve, which ShowCurve draws
  // as nothing.
  if (FileName.isEmpty() || !QFileInfo(FileName).isFile())
    return curve;
  // The calibration file is read with tabs; microphone files have their delimiter found by
  // DetectDelimiter. When none is recognised, an empty curve is returned.
  const int separator = Tab ? DelimiterTab : DetectDelimiter(name);
  if (separator == DelimiterNone)
    return curve;
  std::string header;
  // ImportAsciiCurve needs somewhere to put the file's header text; it is not shown anywhere.
  ImportAsciiCurve(name, curve, static_cast<char>(separator), header);
  return curve;
}

}  // namespace

TSetup::TSetup(TMeasurementSession& Session, TAudioMessageRouter& Router, TAnalyzerControl& Analyzer, QWidget* Parent)
    : QDialog(Parent), FAnalyzer(Analyzer)
{
  setObjectName("Setup");
  setWindowTitle("Setup");
  // Both helpers must exist before the pages are built: BuildCalSystemPage reads FSystem->Level()
  // and connects the slider to FSystem->SetLevel.
  FSPL = new TMicCalSPL(Analyzer, this);
  FSystem = new TSystemCalibration(Session, Router, Analyzer, this);
  connect(FSPL, &TMicCalSPL::Finished, this, &TSetup::OnSPLFinished);
  connect(FSystem, &TSystemCalibration::MeterChanged, this, [this](int v) { RzCh1LEvel->SetValue(v); });
  // The end of any level check, whether released, in range or with its stream lost, sets
  // FLevelChecked. That unlocks Start and resets the meter and the Level? button.
  connect(FSystem, &TSystemCalibration::LevelCheckEnded, this, [this] {
    FLevelChecked = true;
    RzCh1LEvel->SetValue(0);
    sbCheckLevelCh1->setChecked(false);
    UpdateCalibrationControls();
  });
  connect(FSystem, &TSystemCalibration::ProgressChanged, this, [this](int p) { pbSystemCal->setValue(p); });
  connect(FSystem, &TSystemCalibration::RunEnded, this, &TSetup::OnSystemCalibrationEnded);

  auto* layout = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  layout->addWidget(PageControl);
  // Each page is built without a parent; addTab reparents it into the tab widget.
  tsAudioInterface = Tagged(BuildCalSystemPage(), "tsAudioInterface", 301);
  tsMic = Tagged(BuildMicPage(), "tsMic", 300);
  tsMicSPL = Tagged(BuildSPLPage(), "tsMicSPL", 307);
  tsSPLSliding = Tagged(BuildLeqPage(), "tsSPLSliding", 338);
  tsLogo = Tagged(BuildLogoPage(), "tsLogo", 302);
  PageControl->addTab(tsAudioInterface, "Cal. system");
  PageControl->addTab(tsMic, "Mic. response");
  PageControl->addTab(tsMicSPL, "Mic SPL");
  PageControl->addTab(tsSPLSliding, "Leq ");
  PageControl->addTab(tsLogo, "Your logo");
  PageControl->setCurrentWidget(tsAudioInterface);

  auto* bottom = new QHBoxLayout();
  bottom->addStretch(1);
  auto* save = Tagged(new QPushButton("Save", this), "sbSave", 0);
  auto* cancel = Tagged(new QPushButton("Cancel", this), "sbCancel", 0);
  save->setDefault(true);
  bottom->addWidget(save);
  bottom->addWidget(cancel);
  layout->addLayout(bottom);
  connect(save, &QPushButton::clicked, this, &TSetup::sbSaveClick);
  connect(cancel, &QPushButton::clicked, this, &TSetup::reject);

  // ApplicationModal blocks input to every other window of the program while setup is shown.
  setWindowModality(Qt::ApplicationModal);
  setSizeGripEnabled(false);
  // Sized here with the texts as built; Place sizes the window again after TWindowLanguage::Apply
  // has put in translated texts.
  FitSize();
}

void TSetup::FitSize()
{
  // The fonts and margins of the style in force, as the window will be shown.
  ensurePolished();
  // A group box does not widen for its title by itself.
  gbCalCh1Level->setMinimumWidth(gbCalCh1Level->fontMetrics().horizontalAdvance(gbCalCh1Level->title()) + 40);
  // An earlier setFixedSize pins the minimum and maximum size. They are released first so
  // adjustSize can find a new size, for example after translated texts have grown.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  adjustSize();
  // Fixed to the size hint, with the size grip off, so the user cannot resize the window.
  setFixedSize(sizeHint());
}

// Both helpers are children of this window and are destroyed after this body runs; aborting them
// first ends any running check or run, and a run writes nothing.
TSetup::~TSetup() { EndProcedures(); }

// =====================================================================================================
// Pages
// =====================================================================================================

QWidget* TSetup::BuildCalSystemPage()
{
  auto* page = new QWidget();
  auto* row = new QHBoxLayout(page);
  auto* group = Tagged(new QGroupBox("Calibrate your audio interface ", page), "GroupBox1", 308);
  row->addWidget(group);
  auto* g = new QGridLayout(group);
  g->addWidget(Text("Connect audio interface input 1 directly with output 1 (cable loop).\n"
                    "Set input and output gain to your default settings ",
                    "Label1", 309, group),
               0, 0, 1, 3);
  g->addWidget(Tagged(new QLabel("1) Check level", group), "Label10", 310), 1, 0);
  sbCheckLevelCh1 = Tagged(new QPushButton("Level?", group), "sbCheckLevelCh1", 311);
  // As a checkable button it sends its new checked state with clicked, which sbCheckLevelCh1Click
  // receives as Down.
  sbCheckLevelCh1->setCheckable(true);
  g->addWidget(sbCheckLevelCh1, 1, 1);

  // UpdateCalibrationControls enables this group only while a check plays, so the level can only
  // be changed while the check signal can be heard.
  gbCalCh1Level = Tagged(new QGroupBox("Adjust level until green", group), "gbCalCh1Level", 312);
  auto* levelRow = new QHBoxLayout(gbCalCh1Level);
  // Too low (red), in range (lime), too high (orange-red).
  RzCh1LEvel = new TSegmentMeter(
      Qt::Vertical, {QColor(0xe0, 0x20, 0x20), QColor(0x40, 0xff, 0x40), QColor(0xff, 0x60, 0x00)}, gbCalCh1Level);
  RzCh1LEvel->setObjectName("RzCh1LEvel");
  RzCh1LEvel->setFixedWidth(22);
  trSetupCalSoundkartePegel = new QSlider(Qt::Vertical, gbCalCh1Level);
  trSetupCalSoundkartePegel->setObjectName("trSetupCalSoundkartePegel");
  // The slider's range comes from the same limits the calibration uses.
  trSetupCalSoundkartePegel->setRange(InterfaceCalibrationLevelMinDb, InterfaceCalibrationLevelMaxDb);
  // Starts at the helper's current level, so the slider shows what the calibration would play.
  trSetupCalSoundkartePegel->setValue(FSystem->Level());
  trSetupCalSoundkartePegel->setTickPosition(QSlider::TicksRight);
  trSetupCalSoundkartePegel->setTickInterval(10);
  trSetupCalSoundkartePegel->setToolTip("Output level of the calibration signal, dB");
  trSetupCalSoundkartePegel->setMinimumHeight(110);
  lbCalLevel = new QLabel(gbCalCh1Level);
  lbCalLevel->setObjectName("lbCalLevel");
  // Wide enough for the longest text, "-30 dB ", so the label does not change width as the value
  // moves.
  lbCalLevel->setMinimumWidth(lbCalLevel->fontMetrics().horizontalAdvance("-30 dB "));
  levelRow->addWidget(RzCh1LEvel);
  levelRow->addWidget(trSetupCalSoundkartePegel);
  levelRow->addWidget(lbCalLevel);
  // Keeps the label and the helper in step with the slider at every move.
  const auto showLevel = [this](int db) {
    lbCalLevel->setText(QString("%1 dB").arg(db));
    FSystem->SetLevel(db);
  };
  // Called once by hand, because setValue above emits valueChanged only when the value differs
  // from the slider's default.
  showLevel(trSetupCalSoundkartePegel->value());
  connect(trSetupCalSoundkartePegel, &QSlider::valueChanged, this, showLevel);
  g->addWidget(gbCalCh1Level, 1, 2, 3, 1);

  g->addWidget(Tagged(new QLabel("2) Start calibration", group), "Label11", 313), 2, 0);
  sbSystemCalStart = Tagged(new QPushButton("Start", group), "sbSystemCalStart", 0);
  g->addWidget(sbSystemCalStart, 2, 1);
  pbSystemCal = new QProgressBar(group);
  pbSystemCal->setObjectName("pbSystemCal");
  // 0 ... 100 matches the percentages sent by ProgressChanged.
  pbSystemCal->setRange(0, 100);
  pbSystemCal->setValue(0);
  pbSystemCal->setMaximumHeight(10);
  pbSystemCal->setTextVisible(false);
  g->addWidget(pbSystemCal, 3, 0, 1, 2);
  g->addWidget(Text("After start wait for completion message.", "Label2", 314, group), 4, 0, 1, 3);
  g->addWidget(Text("3) Activate audio interface calibration. Note: Repeat the procedure when you change the "
                    "interface.",
                    "Label12", 315, group),
               5, 0, 1, 3);
  cbSysCalAktive = Tagged(new QCheckBox("Use calibration data", group), "cbSysCalAktive", 316);
  g->addWidget(cbSysCalAktive, 6, 0, 1, 3);
  g->setRowStretch(7, 1);

  // What the analyzer takes off its levels: the calibration file as it is now.
  chSystemCurve = CurveChart("chSystemCurve", page);
  // Series 0, which ShowSystemCurve fills from the calibration file.
  chSystemCurve->AddLineSeries("Vemra.dlc", QColor(0, 255, 0), Qt::SolidLine, 2);
  chSystemCurve->SetLegendVisible(false);
  row->addWidget(chSystemCurve, 1);

  connect(sbCheckLevelCh1, &QPushButton::clicked, this, &TSetup::sbCheckLevelCh1Click);
  connect(sbSystemCalStart, &QPushButton::clicked, this, &TSetup::sbSystemCalStartClick);
  // clicked fires only on user clicks, not on setChecked from code; this is why FormActivate calls
  // cbSysCalAktiveClick itself.
  connect(cbSysCalAktive, &QCheckBox::clicked, this, &TSetup::cbSysCalAktiveClick);
  return page;
}

QWidget* TSetup::BuildMicPage()
{
  auto* page = new QWidget();
  auto* v = new QVBoxLayout(page);
  auto* mode = Tagged(new QGroupBox("Correction", page), "rgMikCorrMode", 318);
  auto* modeRow = new QHBoxLayout(mode);
  const char* names[] = {"Off", "0°", ">0°"};
  // The button's index is the value stored in IniData.MikKorrType (0 Off, 1 0°, 2 >0°). The
  // buttons share one parent, which makes them exclusive.
  for (int i = 0; i < 3; ++i) {
    rgMikCorrMode[static_cast<size_t>(i)] = new QRadioButton(QString::fromUtf8(names[i]), mode);
    rgMikCorrMode[static_cast<size_t>(i)]->setObjectName(QString("rgMikCorrMode%1").arg(i));
    modeRow->addWidget(rgMikCorrMode[static_cast<size_t>(i)]);
  }
  modeRow->addStretch(1);
  v->addWidget(mode);
  chMicCurves = CurveChart("chMicCurves", page);
  // Series 0 holds the 0° file and series 1 the >0° file of the selected input; ShowMicCurves
  // fills both.
  chMicCurves->AddLineSeries(QString::fromUtf8("Mic 0°"), QColor(0, 255, 0), Qt::SolidLine, 2);
  chMicCurves->AddLineSeries(QString::fromUtf8("Mic >0°"), QColor(255, 255, 0), Qt::SolidLine, 2);
  v->addWidget(chMicCurves, 1);

  auto* files = Tagged(new QGroupBox("File for interface input (use popup menu to modify)", page), "GroupBox2", 317);
  auto* fl = new QVBoxLayout(files);
  ListViewMicFiles = new QTreeWidget(files);
  ListViewMicFiles->setObjectName("ListViewMicFiles");
  ListViewMicFiles->setHeaderLabels({"Input", QString::fromUtf8("0°"), QString::fromUtf8(">0°")});
  ListViewMicFiles->setRootIsDecorated(false);
  // All ten inputs in view.
  ListViewMicFiles->setMinimumHeight(ListViewMicFiles->fontMetrics().height() * 12 + 20);
  ListViewMicFiles->header()->setStretchLastSection(true);
  ListViewMicFiles->setColumnWidth(0, 90);
  ListViewMicFiles->setColumnWidth(1, 240);
  // A custom context menu policy makes the list emit customContextMenuRequested with the click
  // position, which opens PopupMicFiles.
  ListViewMicFiles->setContextMenuPolicy(Qt::CustomContextMenu);
  fl->addWidget(ListViewMicFiles);
  v->addWidget(files);

  PopupMicFiles = new QMenu(this);
  PopupMicFiles->setObjectName("PopupMicFiles");
  const struct {
    const char* Caption;
    const char* Name;
    int Tag;
    bool Change;
    int Kind;
  } entries[] = {{"Change file 0°", "popChange0", 303, true, 0},
                 {"Change file >0°", "popChange90", 304, true, 1},
                 {"Remove file 0°", "popDel0", 305, false, 0},
                 {"Remove file >0°", "popDel90", 306, false, 1}};
  // Kind 0 means the 0° file and Kind 1 the >0° file; Change picks between replacing and removing.
  for (const auto& e : entries) {
    QAction* a = Tagged(PopupMicFiles->addAction(QString::fromUtf8(e.Caption)), e.Name, e.Tag);
    // Copied into locals so the lambda captures plain values rather than the loop's reference to
    // the table.
    const bool change = e.Change;
    const int kind = e.Kind;
    connect(a, &QAction::triggered, this, [this, change, kind] { change ? popChangeClick(kind) : popDelClick(kind); });
  }
  connect(ListViewMicFiles, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& Pos) { PopupMicFiles->exec(ListViewMicFiles->viewport()->mapToGlobal(Pos)); });
  // The curves are redrawn only for a selected current row; clear() also changes the current item,
  // and SelectedRow then returns -1.
  connect(ListViewMicFiles, &QTreeWidget::currentItemChanged, this, [this] {
    if (SelectedRow(ListViewMicFiles) >= 0)
      ShowMicCurves();
  });
  return page;
}

QWidget* TSetup::BuildSPLPage()
{
  auto* page = new QWidget();
  auto* v = new QVBoxLayout(page);
  auto* group = Tagged(new QGroupBox("Adjust microphone SPL level", page), "GroupBox3", 319);
  v->addWidget(group);
  auto* g = new QGridLayout(group);
  g->addWidget(Text("1) Put the mic in the calibrator, level 94dB.  Select below the matching interface  input "
                    "(column \"Input\").",
                    "Label7", 320, group),
               0, 0, 1, 2);
  g->addWidget(Text("2) Press \"Start\" to measure offset.", "Label8", 321, group), 1, 0, 1, 2);
  g->addWidget(Text("3) Apply offset to table", "Label9", 322, group), 2, 0, 1, 2);
  ListViewSPLOffset = new QTreeWidget(group);
  ListViewSPLOffset->setObjectName("ListViewSPLOffset");
  ListViewSPLOffset->setHeaderLabels({"Input", "Offset"});
  ListViewSPLOffset->setRootIsDecorated(false);
  ListViewSPLOffset->setMinimumHeight(230);
  g->addWidget(ListViewSPLOffset, 3, 0);
  auto* buttons = new QVBoxLayout();
  // The Start caption is rewritten with the chosen input by ListViewSPLOffsetClick and reset by
  // FormActivate.
  sbMicSPLCal1 = Tagged(new QPushButton("Start", group), "sbMicSPLCal1", 0);
  buttons->addWidget(sbMicSPLCal1);
  buttons->addSpacing(12);
  buttons->addWidget(Tagged(new QLabel("Offset:", group), "lbMicSPLOffset", 0));
  edMicSPLOffset = new QLineEdit(group);
  edMicSPLOffset->setObjectName("edMicSPLOffset");
  buttons->addWidget(edMicSPLOffset);
  // Apply copies the number in the offset field into the selected row's working offset. The
  // settings only change on Save.
  sbMicSPLCalUpdate = Tagged(new QPushButton("Apply", group), "sbMicSPLCalUpdate", 330);
  buttons->addWidget(sbMicSPLCalUpdate);
  buttons->addStretch(1);
  g->addLayout(buttons, 3, 1);
  g->addWidget(Text("Note: Press \"Save\" to leave setup and store the changes.", "Label6", 336, group), 4, 0, 1, 2);
  connect(ListViewSPLOffset, &QTreeWidget::currentItemChanged, this, &TSetup::ListViewSPLOffsetClick);
  connect(sbMicSPLCal1, &QPushButton::clicked, this, &TSetup::sbMicSPLCal0Click);
  connect(sbMicSPLCalUpdate, &QPushButton::clicked, this, &TSetup::sbMicSPLCalUpdateClick);
  return page;
}

QWidget* TSetup::BuildLeqPage()
{
  auto* page = new QWidget();
  auto* g = new QGridLayout(page);
  g->addWidget(Text("Choose Leq type to display in RTA chart and YT module.", "Label15", 339, page), 0, 0, 1, 3);
  g->addWidget(Tagged(new QLabel("Leq type:", page), "lbLeqMode", 340), 1, 0);
  cbLeqMode = new QComboBox(page);
  cbLeqMode->setObjectName("cbLeqMode");
  // The item's index is what Save stores in IniData.RTA_LeqMode.
  cbLeqMode->addItems({"Leq", "Leq running", "Lex,8h"});
  g->addWidget(cbLeqMode, 1, 1);
  g->addWidget(Text("Running Leq (Interval minutes)", "Label13", 341, page), 2, 0);
  tbLeqRunningMin = new QSlider(Qt::Horizontal, page);
  tbLeqRunningMin->setObjectName("tbLeqRunningMin");
  // In minutes; Save stores the value times 60 as seconds.
  tbLeqRunningMin->setRange(1, 600);
  tbLeqRunningMin->setMinimumWidth(260);
  g->addWidget(tbLeqRunningMin, 2, 1);
  lbLeqRunningMin = new QLabel(page);
  lbLeqRunningMin->setObjectName("lbLeqRunningMin");
  lbLeqRunningMin->setMinimumWidth(40);
  g->addWidget(lbLeqRunningMin, 2, 2);
  g->addWidget(Text("Note: View Lex,8h only in LOGGER module. If selected, measurements in RTA chart shows Leq.",
                    "Label14", 342, page),
               3, 0, 1, 3);
  g->setRowStretch(4, 1);
  g->setColumnStretch(1, 1);
  connect(tbLeqRunningMin, &QSlider::valueChanged, this, &TSetup::tbLeqRunningMinChange);
  return page;
}

QWidget* TSetup::BuildLogoPage()
{
  auto* page = new QWidget();
  auto* v = new QVBoxLayout(page);
  auto* group = Tagged(new QGroupBox("Your logo for PDF reports", page), "GroupBox4", 331);
  v->addWidget(group);
  auto* g = new QGridLayout(group);
  auto* image = Tagged(new QPushButton("Image...", group), "sbLogoDatei", 332);
  // The object name contains an umlaut, so it is built from UTF-8.
  auto* remove = Tagged(new QPushButton("Delete", group), QString::fromUtf8("sbLogoLöschen"), 333);
  g->addWidget(image, 0, 0);
  g->addWidget(remove, 0, 1);
  g->addWidget(Tagged(new QLabel("File:", group), "Label3", 334), 1, 0);
  lbIMageFile = new QLabel(group);
  lbIMageFile->setObjectName("lbIMageFile");
  lbIMageFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A long path does not widen the window; it is cut at the right.
  lbIMageFile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  g->addWidget(lbIMageFile, 1, 1, 1, 2);
  // 3.4 cm x 1.2 cm at 96 dpi, twice as large.
  imagelogo = new QLabel(group);
  imagelogo->setObjectName("imagelogo");
  // 3.4 cm at 96 dpi is about 128.5 px and 1.2 cm about 45.4 px; doubled, that gives 257 x 91.
  imagelogo->setFixedSize(257, 91);
  imagelogo->setFrameShape(QFrame::StyledPanel);
  imagelogo->setAlignment(Qt::AlignCenter);
  g->addWidget(imagelogo, 2, 0, 1, 3, Qt::AlignLeft);
  g->addWidget(Text("Select image, size  3.4cm x 1.2cm", "Label5", 335, group), 3, 0, 1, 3);
  g->setColumnStretch(2, 1);
  v->addStretch(1);
  connect(image, &QPushButton::clicked, this, &TSetup::sbLogoDateiClick);
  connect(remove, &QPushButton::clicked, this, &TSetup::sbLogoLoeschenClick);
  return page;
}

// =====================================================================================================
// Opening and filling
// =====================================================================================================

void TSetup::Open()
{
  // Remembers the main window's position so Place can put setup beside it.
  if (QWidget* main = parentWidget()) {
    IniData.screen_left = main->x();
    IniData.screen_top = main->y();
  }
  // Only the first show after Open fills the window; later show events keep the user's unsaved
  // edits.
  bofirststart = true;
  // Translations are applied before show, so the showEvent that follows sizes and fills the window
  // with translated texts.
  TWindowLanguage::Apply(this);
  show();
  raise();
  activateWindow();
}

void TSetup::Place()
{
  FitSize();
  // Beside the analyzer, as far as the screen allows.
  QPoint at(IniData.screen_left + 2 * IniData.screen_width / 3, IniData.screen_top + 100);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Example: screen_left 100 and screen_width 1200 give x = 900. On a 1920 px wide area with a
    // 700 px window, x may go up to 1220, so 900 stays. The std::max keeps the upper bound at or
    // above the left edge when the window is wider than the screen.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
  }
  move(at);
}

void TSetup::showEvent(QShowEvent* Event)
{
  // The base handler runs first, so the window is being shown when FormActivate fills and places
  // it.
  QDialog::showEvent(Event);
  FormActivate();
}

void TSetup::FormActivate()
{
  // The meter is cleared at every show, including ones that keep the edits.
  RzCh1LEvel->SetValue(0);
  if (!bofirststart)
    return;
  bofirststart = false;
  // A level check comes before every calibration run.
  FLevelChecked = false;
  pbSystemCal->setValue(0);
  UpdateCalibrationControls();

  ListViewSPLOffset->clear();
  // Each input's files and offset are copied, so edits touch only the working arrays until Save.
  for (size_t i = 0; i < static_cast<size_t>(Inputs); ++i) {
    SetupMicFiles0[i] = QString::fromStdString(IniData.MikKorr_0_file[i]);
    SetupMicFiles90[i] = QString::fromStdString(IniData.MikKorr_90_file[i]);
    SetupSPLOffsets[i] = IniData.MikKorr_SPLOffset[i];
    new QTreeWidgetItem(ListViewSPLOffset, {QString::number(i + 1), TDisplayFormat::Fixed(SetupSPLOffsets[i], 4, 2)});
  }
  // Resets the caption that may name an input from a previous opening.
  sbMicSPLCal1->setText("Start");
  edMicSPLOffset->clear();
  FillMicFileList();
  ListViewMicFiles->setCurrentItem(ListViewMicFiles->topLevelItem(0));

  lbIMageFile->setText(QString::fromStdString(IniData.stLogoIMageDatei));
  ShowLogo(lbIMageFile->text());

  // Seconds become whole minutes, clamped to the slider's range. Example: 90 s gives 1, and 0 s
  // also gives 1 by the clamp.
  tbLeqRunningMin->setValue(std::clamp(IniData.RTA_LeqSlidingSecWindow / 60, 1, 600));
  // Called directly, because setValue with an unchanged value emits no valueChanged and the label
  // could stay stale.
  tbLeqRunningMinChange();
  cbLeqMode->setCurrentIndex(std::clamp(IniData.RTA_LeqMode, 0, 2));
  // The clamp keeps a bad stored value from indexing past the three buttons.
  rgMikCorrMode[static_cast<size_t>(std::clamp(IniData.MikKorrType, 0, 2))]->setChecked(true);
  cbSysCalAktive->setChecked(IniData.SysCalAktiv);
  // Checks straight away that a stored "on" still has its calibration file.
  cbSysCalAktiveClick();
  ShowMicCurves();
  ShowSystemCurve();
  // Placed last, so the size is taken from the filled contents.
  Place();
}

void TSetup::FillMicFileList()
{
  // clear() drops the items, so the selected row is remembered and selected again after the
  // rebuild.
  const int current = SelectedRow(ListViewMicFiles);
  ListViewMicFiles->clear();
  for (int i = 0; i < Inputs; ++i) {
    const QString& f0 = SetupMicFiles0[static_cast<size_t>(i)];
    const QString& f90 = SetupMicFiles90[static_cast<size_t>(i)];
    QString marks;
    // The Input column shows which files are set, for example "3: 0° >0°" or "5: " with none.
    if (!f0.isEmpty())
      marks += QString::fromUtf8("0° ");
    if (!f90.isEmpty())
      marks += QString::fromUtf8(">0°");
    new QTreeWidgetItem(ListViewMicFiles, {QString::number(i + 1) + ": " + marks, f0, f90});
  }
  if (current >= 0)
    ListViewMicFiles->setCurrentItem(ListViewMicFiles->topLevelItem(current));
}

void TSetup::ShowMicCurves()
{
  // Both series are emptied first, so with no selected row the chart is blank and FitLevels falls
  // back to -10 ... 10 dB.
  chMicCurves->ClearSeries(0);
  chMicCurves->ClearSeries(1);
  const int row = SelectedRow(ListViewMicFiles);
  if (row >= 0) {
    const size_t input = static_cast<size_t>(row);
    ShowCurve(*chMicCurves, 0, ReadCurve(SetupMicFiles0[input], false), QString::fromUtf8("Mic 0°"));
    ShowCurve(*chMicCurves, 1, ReadCurve(SetupMicFiles90[input], false), QString::fromUtf8("Mic >0°"));
  }
  FitLevels(*chMicCurves);
  chMicCurves->Redraw();
}

void TSetup::ShowSystemCurve()
{
  const QString file = QString::fromStdString(CalibrationFileLocation());
  ShowCurve(*chSystemCurve, 0, ReadCurve(file, true), "Vemra.dlc");
  // An en dash after the name marks a calibration file that does not exist.
  chSystemCurve->SetAnnotation(TChartView::TCorner::TopLeft,
                               QFileInfo(file).isFile() ? "Vemra.dlc" : QString::fromUtf8("Vemra.dlc: \u2013"));
  FitLevels(*chSystemCurve);
  chSystemCurve->Redraw();
}

int TSetup::SelectedRow(const QTreeWidget* List) const
{
  QTreeWidgetItem* item = List->currentItem();
  // -1 when there is no current item or when the current item is not selected, so a row counts
  // only when it is visibly selected.
  return item && item->isSelected() ? List->indexOfTopLevelItem(item) : -1;
}

// =====================================================================================================
// Microphone correction files
// =====================================================================================================

void TSetup::popChangeClick(int Kind)
{
  const int row = SelectedRow(ListViewMicFiles);
  if (row < 0) {
    TMessageService::Information(SelectFirst());
    return;
  }
  // A reference into the working array, so the assignment below replaces exactly that input's 0°
  // or >0° entry.
  QString& file = Kind == 0 ? SetupMicFiles0[static_cast<size_t>(row)] : SetupMicFiles90[static_cast<size_t>(row)];
  // The dialog opens in the folder of the file being replaced, or else in the last folder used.
  const QString folder = !file.isEmpty() ? QFileInfo(file).absolutePath() : FMicFileFolder;
  const QString name = TMessageService::Instance().OpenFileName(Kind == 0 ? QString::fromUtf8("Change file 0°")
                                                                          : QString::fromUtf8("Change file >0°"),
                                                                folder, QString());
  // A cancelled dialog or a path that is not a regular file leaves the entry unchanged.
  if (name.isEmpty() || !QFileInfo(name).isFile())
    return;
  FMicFileFolder = QFileInfo(name).absolutePath();
  file = QFileInfo(name).absoluteFilePath();
  FillMicFileList();
  ShowMicCurves();
}

void TSetup::popDelClick(int Kind)
{
  const int row = SelectedRow(ListViewMicFiles);
  if (row < 0) {
    TMessageService::Information(SelectFirst());
    return;
  }
  (Kind == 0 ? SetupMicFiles0 : SetupMicFiles90)[static_cast<size_t>(row)].clear();
  FillMicFileList();
  ShowMicCurves();
}

// =====================================================================================================
// Interface calibration
// =====================================================================================================

void TSetup::cbSysCalAktiveClick()
{
  // Only a checked box with no calibration file acts. It switches the function off, writes the
  // settings and tells the analyzer at once, without waiting for Save.
  if (cbSysCalAktive->isChecked() && !QFileInfo(QString::fromStdString(CalibrationFileLocation())).isFile()) {
    TMessageService::Error(Tr("Audio interface calibration file missed! Function disabled.", 337));
    IniData.SysCalAktiv = false;
    cbSysCalAktive->setChecked(false);
    TSettingsWriter::Write();
    FAnalyzer.CorrectionsChanged();
  }
}

void TSetup::sbCheckLevelCh1Click(bool Down)
{
  // A press that cannot start the check pops the button back up and warns; a release stops the
  // check.
  if (Down && !FSystem->sbCheckLevelCh1Click(true)) {
    sbCheckLevelCh1->setChecked(false);
    TellNotConnected();
  } else if (!Down) {
    FSystem->sbCheckLevelCh1Click(false);
  }
  // Button states are always set again from the helper's state, whatever the click did.
  UpdateCalibrationControls();
}

void TSetup::sbSystemCalStartClick()
{
  if (!FSystem->sbSystemCalStartClick())
    TellNotConnected();
  UpdateCalibrationControls();
}

void TSetup::OnSystemCalibrationEnded(bool Written)
{
  // A written file checks the box to match the helper having switched it on, and the chart rereads
  // the new file.
  if (Written) {
    cbSysCalAktive->setChecked(true);
    ShowSystemCurve();
  }
  UpdateCalibrationControls();
}

void TSetup::UpdateCalibrationControls()
{
  // The level check and the run are never offered together. The level button is locked during a
  // run, and Start during a check or a run.
  const bool checking = FSystem->LevelCheckRunning(), running = FSystem->Running();
  sbCheckLevelCh1->setEnabled(!running);
  sbCheckLevelCh1->setChecked(checking);
  gbCalCh1Level->setEnabled(checking);
  // Start becomes usable once a level check has ended, for as long as the window stays open.
  sbSystemCalStart->setEnabled(FLevelChecked && !checking && !running);
}

// =====================================================================================================
// SPL calibration
// =====================================================================================================

void TSetup::ListViewSPLOffsetClick()
{
  const int row = SelectedRow(ListViewSPLOffset);
  // Rows are 0-based, while inputs are shown from 1.
  if (row >= 0)
    sbMicSPLCal1->setText(QString("Start, Input=%1").arg(row + 1));
}

void TSetup::sbMicSPLCal0Click()
{
  const int row = SelectedRow(ListViewSPLOffset);
  if (row < 0) {
    TMessageService::Information(SelectFirst());
    return;
  }
  // Example: with two inputs on the interface, rows 0 and 1 are allowed and row 2 (input 3) is
  // refused.
  if (row > FAnalyzer.ChannelCountIn() - 1) {
    TMessageService::Warning(Tr("Input non existant at current audio interface!", 325));
    return;
  }
  // The button stays disabled until OnSPLFinished reports a result, so a second measurement cannot
  // overlap.
  edMicSPLOffset->setText(Tr("wait...", 323));
  sbMicSPLCal1->setEnabled(false);
  // If the start fails, the field and button are restored at once, because no Finished signal will
  // follow.
  if (!FSPL->MicCalSPL_Start(row)) {
    edMicSPLOffset->clear();
    sbMicSPLCal1->setEnabled(true);
    TellNotConnected();
  }
}

void TSetup::OnSPLFinished(std::optional<double> Level)
{
  sbMicSPLCal1->setEnabled(true);
  // No value clears the field, so a failed measurement leaves nothing to Apply.
  if (Level)
    edMicSPLOffset->setText(TDisplayFormat::Fixed(*Level, 4, 2));
  else
    edMicSPLOffset->clear();
}

void TSetup::sbMicSPLCalUpdateClick()
{
  const int row = SelectedRow(ListViewSPLOffset);
  if (row < 0) {
    TMessageService::Information(SelectFirst());
    return;
  }
  const QString text = edMicSPLOffset->text();
  // Accepts either a point or a comma as the decimal separator.
  const std::optional<double> value = TNumberFormat::ParseFloatEitherSeparator(text.toStdString());
  // The analyzer computes with it in single precision.
  if (!value || !(std::fabs(*value) <= std::numeric_limits<float>::max())) {
    TMessageService::Error(Tr("Error: Numeric value required!", 327));
    return;
  }
  SetupSPLOffsets[static_cast<size_t>(row)] = *value;
  // The list shows the text as typed (for example "1,5") while the stored offset is the parsed
  // 1.5.
  ListViewSPLOffset->topLevelItem(row)->setText(1, text);
}

// =====================================================================================================
// Leq, logo, Save, Cancel
// =====================================================================================================

void TSetup::tbLeqRunningMinChange() { lbLeqRunningMin->setText(QString::number(tbLeqRunningMin->value())); }

void TSetup::sbLogoDateiClick()
{
  // Starts in the last folder a logo was picked from.
  const QString name = TMessageService::Instance().OpenFileName(
      "Image...", FLogoFolder, "JPG (*.jpg);;PNG (*.png);;JPEG (*.jpeg);;All (*.*)");
  // Any chosen name is kept, even one that is not an image; ShowLogo then shows an empty frame.
  if (name.isEmpty())
    return;
  FLogoFolder = QFileInfo(name).absolutePath();
  lbIMageFile->setText(name);
  ShowLogo(name);
}

void TSetup::sbLogoLoeschenClick()
{
  // Acts at once: the report has no logo from now on, whatever the window's end.
  IniData.stLogoIMageDatei.clear();
  lbIMageFile->clear();
  ShowLogo(QString());
}

void TSetup::ShowLogo(const QString& FileName)
{
  // Cleared first, so a missing or unreadable file leaves an empty frame rather than the previous
  // logo.
  imagelogo->clear();
  if (FileName.isEmpty() || !QFileInfo(FileName).isFile())
    return;
  const QPixmap image(FileName);
  if (!image.isNull())
    imagelogo->setPixmap(image.scaled(imagelogo->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TSetup::sbSaveClick()
{
  // Running procedures end before the values are taken; an aborted calibration run writes nothing.
  EndProcedures();
  for (size_t i = 0; i < static_cast<size_t>(Inputs); ++i) {
    IniData.MikKorr_0_file[i] = SetupMicFiles0[i].toStdString();
    IniData.MikKorr_90_file[i] = SetupMicFiles90[i].toStdString();
    IniData.MikKorr_SPLOffset[i] = SetupSPLOffsets[i];
  }
  IniData.RTA_LeqSlidingSecWindow = tbLeqRunningMin->value() * 60;
  IniData.RTA_LeqMode = cbLeqMode->currentIndex();
  // The buttons are exclusive, so at most one index is stored; with none checked, the old type
  // stays.
  for (int i = 0; i < 3; ++i)
    if (rgMikCorrMode[static_cast<size_t>(i)]->isChecked())
      IniData.MikKorrType = i;
  IniData.SysCalAktiv = cbSysCalAktive->isChecked();
  // Taken from the label, so a deleted logo is saved as an empty path.
  IniData.stLogoIMageDatei = lbIMageFile->text().toStdString();
  TSettingsWriter::Write();
  // After the settings are written, the analyzer is told its corrections have changed.
  FAnalyzer.CorrectionsChanged();
  accept();
}

void TSetup::reject()
{
  // QDialog also routes Escape and closing the window through reject, so these paths abort the
  // procedures too.
  EndProcedures();
  QDialog::reject();
}

void TSetup::EndProcedures()
{
  FSPL->Abort();
  FSystem->Abort();
}
