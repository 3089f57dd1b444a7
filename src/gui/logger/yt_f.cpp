/*
 * Runs the level logger window. Start clears the chart and the log and starts the analyzer; while
 * recording, FrameShown hands each broadband readout to FLog. A single-shot timer asks FLog.Tick
 * for a point every yt_timebase (the first after 2 s), appends it to the RMS, peak and Leq series,
 * and moves the time axis or the zoom pager's overview. The level axis either follows the curves
 * or stays fixed around a steady level. boYtMessdatenNichtGespeichert marks an unsaved recording
 * and is checked before start, open and close. Save, open and CSV export go through Recording and
 * ShowRecording.
 */
#include "logger/yt_f.h"

#include "analyzer/TAnalyzerControl.h"
#include "audio/TMeasurementSession.h"
#include "io/LoggerFile.h"
#include "io/UILanguage.h"
#include "io/ini_data.h"
#include "widgets/ChartView.h"
#include "widgets/DisplayFormat.h"
#include "widgets/MessageService.h"
#include "widgets/TChartPager.h"
#include "widgets/TSettingsWriter.h"
#include "widgets/WindowLanguage.h"

#include <qcustomplot.h>

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Looks up the interface-language text for the id and converts the returned std::string to a
// QString.
QString Tr(const char* english, int id) { return QString::fromStdString(Translate(english, id)); }

// The first point comes this long after Start; later ones every yt_timebase.
constexpr int kFirstPointMs = 2000;
// Before the first point the time axis shows the 10 s before the start.
constexpr double kLeadSeconds = 10.0;
// The series indexes follow the order of the AddLineSeries calls in BuildComponents.
constexpr int kSeriesRMS = 0, kSeriesPeak = 1, kSeriesLeq = 2;

QToolButton* Button(QWidget* Parent, const QString& Name, const QString& Text, bool Checkable)
{
  auto* b = new QToolButton(Parent);
  b->setObjectName(Name);
  b->setText(Text);
  b->setCheckable(Checkable);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setMinimumWidth(64);
  return b;
}

// The stored mode is clamped to 0..2 before the cast; the side panel's button ids use the same
// values, for example 2 for Lex8h.
TLoggerMode ModeSetting() { return static_cast<TLoggerMode>(std::clamp(IniData.RTA_LeqMode, 0, 2)); }

// Weighting 0, 1 and 2 give Z, A and C; a bad stored value is clamped, so 5 shows as C.
QString WeightingText() { return QStringList{"Z", "A", "C"}.value(std::clamp(IniData.RTA_ACZ_Bewertung, 0, 2)); }

}  // namespace

Tytmess::Tytmess(TMeasurementSession& Session, TAnalyzerControl& Analyzer, QWidget* Parent)
    : QMainWindow(Parent), FSession(Session), FAnalyzer(Analyzer)
{
  setObjectName("ytmess");
  setWindowTitle("Vemra - Logger");
  setMinimumSize(700, 350);
  BuildComponents();
  Timeryt = new QTimer(this);
  Timeryt->setObjectName("Timeryt");
  // Single-shot, and restarted at the end of TimerytTimer, so ticks never pile up behind a slow
  // tick.
  Timeryt->setSingleShot(true);
  Timeryt->setInterval(IniData.yt_timebase);
  connect(Timeryt, &QTimer::timeout, this, &Tytmess::TimerytTimer);
  // The logger's own part of Clear: an empty recording that starts now.
  FLog.Clear(Now());
  ShowWholeRecording(FLog.StartTime());
  // Registers as an analyzer module so that FrameShown and MeasurementStopped reach this window.
  FAnalyzer.Attach(*this);
}

Tytmess::~Tytmess()
{
  FAnalyzer.Detach(*this);
  // The overview goes while its chart is still there.
  delete ChartTool1;
}

// Seconds since the epoch, with millisecond resolution; every time axis and point uses this scale.
double Tytmess::Now() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

void Tytmess::BuildComponents()
{
  // ---- menu ----
  QMenu* file = menuBar()->addMenu("File");
  file->setObjectName("File1");
  TWindowLanguage::SetTag(file, 101);
  auto action = [&](const QString& name, const QString& text, int tag, const QKeySequence& keys) {
    auto* a = file->addAction(text);
    a->setObjectName(name);
    a->setShortcut(keys);
    if (tag > 0)
      TWindowLanguage::SetTag(a, tag);
    return a;
  };
  connect(action("Open1", "Open", 102, QKeySequence("Ctrl+O")), &QAction::triggered, this, &Tytmess::Open1Click);
  connect(action("Save1", "Save", 103, QKeySequence("Ctrl+S")), &QAction::triggered, this, &Tytmess::Save1Click);
  connect(action("ExportCsv1", "Export CSV", 705, QKeySequence()), &QAction::triggered, this,
          &Tytmess::ExportCsvClick);
  file->addSeparator();
  // Quit goes through close(), so closeEvent still asks about unsaved data.
  connect(action("Quit1", "Quit", 134, QKeySequence()), &QAction::triggered, this, &QWidget::close);

  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);

  // ---- tool row ----
  auto* tools = new QHBoxLayout;
  tools->setSpacing(4);
  sbStartStop = Button(central, "sbStartStop", "Start", true);
  QFont bold = sbStartStop->font();
  bold.setBold(true);
  sbStartStop->setFont(bold);
  sbSubChart = Button(central, "sbSubChart", "Zoom", true);
  sbClear = Button(central, "sbClear", "Clear", false);
  TWindowLanguage::SetTag(sbClear, 703);
  SpeedButton1 = Button(central, "SpeedButton1", "Clipboard", false);
  TWindowLanguage::SetTag(SpeedButton1, 702);
  paDataIn = new QFrame(central);
  paDataIn->setObjectName("paDataIn");
  paDataIn->setFixedSize(14, 14);
  paDataIn->setFrameShape(QFrame::Box);
  // The box serves as a lamp that Messdaten_add switches between white and green.
  paDataIn->setStyleSheet("background: white;");
  lbCursor = new QLabel("?", central);
  lbCursor->setObjectName("lbCursor");
  lbCursor->setMinimumWidth(180);
  for (QWidget* w : std::initializer_list<QWidget*>{sbStartStop, sbSubChart, sbClear, SpeedButton1})
    tools->addWidget(w);
  tools->addSpacing(12);
  tools->addWidget(paDataIn);
  tools->addSpacing(8);
  tools->addWidget(lbCursor);
  tools->addStretch(1);
  layout->addLayout(tools);

  // ---- chart and the side panel ----
  auto* middle = new QHBoxLayout;
  Chartyt = new TChartView(central);
  Chartyt->setObjectName("Chartyt");
  Chartyt->AddLineSeries("dB", QColor(0x44, 0x66, 0xA3), Qt::SolidLine, 2);
  Chartyt->AddLineSeries("PeakdB", Qt::red, Qt::DashLine, 2);
  Chartyt->AddLineSeries("Leq", QColor(0x00, 0xDD, 0x00), Qt::DashDotDotLine, 2);
  // Adaptive sampling is switched on for all three series.
  for (int s = 0; s < 3; ++s)
    Chartyt->SetAdaptiveSampling(s, true);
  // Before any data the axis covers the 10 s up to now.
  Chartyt->SetTimeAxis(Now() - kLeadSeconds, Now(), "hh:mm:ss", QString());
  Chartyt->SetLevelAxis(-120.0, 0.0, 2.0, "dB");
  Chartyt->SetAnnotation(TChartView::TCorner::BottomRight, "Vemra", QColor(200, 200, 200));
  Chartyt->SetCursorSeries(kSeriesRMS);
  Chartyt->SetCursorPen(QColor(0xFF, 0xFB, 0xF0), Qt::DotLine, 1);
  Chartyt->SetCursorEnabled(true);
  Chartyt->SetZoomEnabled(true);
  Chartyt->SetZoomHorizontalOnly();
  // The zoom pager follows the RMS series.
  ChartTool1 = new TChartPager(*Chartyt, kSeriesRMS);
  // Only the point index is used; ShowCursorValue turns it into a time and a level.
  connect(Chartyt, &TChartView::CursorMoved, this, [this](double, double, int index) { ShowCursorValue(index); });
  middle->addWidget(Chartyt, 1);
  middle->addWidget(BuildSidePanel());
  layout->addLayout(middle, 1);

  // ---- chart popup ----
  FChartPopup = new QMenu(this);
  FChartPopup->setObjectName("ChartPopup");
  QAction* yAuto = FChartPopup->addAction("y-Auto");
  yAuto->setObjectName("yAuto1");
  QAction* xAuto = FChartPopup->addAction("x-Auto");
  xAuto->setObjectName("xAuto1");
  dBrmsPeak = FChartPopup->addAction("dB-Peak");
  dBrmsPeak->setObjectName("dBrmsPeak");
  dBrmsPeak->setCheckable(true);
  connect(yAuto, &QAction::triggered, this, &Tytmess::yAuto1Click);
  connect(xAuto, &QAction::triggered, this, &Tytmess::xAuto1Click);
  connect(dBrmsPeak, &QAction::triggered, this, &Tytmess::dBrmsPeakClick);
  // The popup replaces the plot's default context menu.
  Chartyt->Plot()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Chartyt->Plot(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { FChartPopup->exec(Chartyt->Plot()->mapToGlobal(pos)); });

  connect(sbStartStop, &QToolButton::clicked, this, [this](bool) { sbStartStopClick(); });
  connect(sbSubChart, &QToolButton::clicked, this, &Tytmess::sbSubChartClick);
  connect(sbClear, &QToolButton::clicked, this, &Tytmess::sbClearClick);
  connect(SpeedButton1, &QToolButton::clicked, this, &Tytmess::SpeedButton1Click);
}

QWidget* Tytmess::BuildSidePanel()
{
  paZeit = new QWidget(centralWidget());
  paZeit->setObjectName("paZeit");
  auto* column = new QVBoxLayout(paZeit);
  column->setContentsMargins(0, 0, 0, 0);
  FModeButtons = new QButtonGroup(this);
  struct TMode {
    const char* Name;
    const char* Text;
    int Tag;
    const char* Hint;
  };
  // Tags are the button ids and equal the RTA_LeqMode values; the column shows them in the order
  // 0, 2, 1.
  const TMode modes[] = {{"sbSetLeq", "Leq", 0, "Equivalent Continuous Sound Pressure Level"},
                         {"sbSetLex", "Lex8h", 2, "German Lex,8h. Valid value after 8h"},
                         {"sbSetLeqS", "Leq-R", 1, "Running Leq "}};
  for (const TMode& m : modes) {
    QToolButton* b = Button(paZeit, m.Name, m.Text, true);
    b->setToolTip(m.Hint);
    FModeButtons->addButton(b, m.Tag);
    column->addWidget(b);
  }
  connect(FModeButtons, &QButtonGroup::idClicked, this, &Tytmess::sbSetLeqClick);
  TbLeqSlidingMin = new QSlider(Qt::Vertical, paZeit);
  TbLeqSlidingMin->setObjectName("TbLeqSlidingMin");
  // The running Leq window is 1 to 600 minutes.
  TbLeqSlidingMin->setRange(1, 600);
  TbLeqSlidingMin->setPageStep(10);
  TbLeqSlidingMin->setToolTip("Min");
  column->addWidget(TbLeqSlidingMin, 1, Qt::AlignHCenter);
  lbLeqSMin = new QLabel("1", paZeit);
  lbLeqSMin->setObjectName("lbLeqSMin");
  lbLeqSMin->setToolTip("Minutes running Leq");
  lbLeqSMin->setAlignment(Qt::AlignCenter);
  column->addWidget(lbLeqSMin);
  connect(TbLeqSlidingMin, &QSlider::valueChanged, this, &Tytmess::TbLeqSlidingMinChange);
  return paZeit;
}

// =====================================================================================================
// Opening, activation, closing
// =====================================================================================================

void Tytmess::Open()
{
  TWindowLanguage::Apply(this);
  // Restores the geometry that closeEvent stored.
  move(IniData.yt_left, IniData.yt_top);
  resize(IniData.yt_width, IniData.yt_height);
  // The RMS, peak and sliding Leq start afresh for what the logger is about to record.
  FSession.ResetLeqRMSPeak();
  // Modality is set before show(), because Qt applies a new modality only when a window is shown.
  setWindowModality(Qt::ApplicationModal);
  show();
  activateWindow();
  FormActivate();
}

void Tytmess::changeEvent(QEvent* Event)
{
  QMainWindow::changeEvent(Event);
  if (Event->type() == QEvent::ActivationChange && isActiveWindow())
    FormActivate();
}

void Tytmess::FormActivate()
{
  // A window that is not a whole number of minutes is cut to whole minutes when the position changes.
  TbLeqSlidingMin->setValue(std::max(IniData.RTA_LeqSlidingSecWindow / 60, 1));
  lbLeqSMin->setText(QString::number(TbLeqSlidingMin->value()));
  // Checks the button whose id equals the stored mode.
  if (QAbstractButton* b = FModeButtons->button(static_cast<int>(ModeSetting())))
    b->setChecked(true);
}

bool Tytmess::FormCloseQuery()
{
  // Returns true without asking when nothing is unsaved; otherwise the user's answer decides.
  return !boYtMessdatenNichtGespeichert || TMessageService::Confirm(Tr("Measurements not saved! Close module?", 156));
}

void Tytmess::closeEvent(QCloseEvent* Event)
{
  if (!FormCloseQuery()) {
    Event->ignore();
    return;
  }
  // The geometry is stored only once the close is accepted.
  IniData.yt_left = x();
  IniData.yt_top = y();
  IniData.yt_width = width();
  IniData.yt_height = height();
  TSettingsWriter::Write();
  // The user has agreed to drop unsaved data, so the flag is cleared here and in the analyzer.
  boYtMessdatenNichtGespeichert = false;
  FAnalyzer.SetDataUnsaved(false);
  // A running recording ends together with the analyzer.
  if (fboCaptureData)
    StopRecording(true);
  Event->accept();
}

// =====================================================================================================
// Recording
// =====================================================================================================

void Tytmess::FrameShown(const std::optional<TBroadbandLevels>& Readout)
{
  // Frames without a readout, and frames outside a recording, are ignored.
  if (fboCaptureData && Readout)
    Messdaten_add(*Readout);
}

void Tytmess::Messdaten_add(const TBroadbandLevels& Levels)
{
  FLog.Messdaten_add(Levels, Now());
  // The lamp toggles with each readout, so a flicker shows that data is arriving.
  FLampOn = !FLampOn;
  paDataIn->setStyleSheet(FLampOn ? "background: rgb(0, 255, 0);" : "background: white;");
}

bool Tytmess::MayReplaceUnsaved()
{
  bool points = false;
  for (int s = 0; s < 3; ++s)
    points = points || Chartyt->PointCount(s) > 0;
  // Asks only when the recording is unsaved and at least one series has points; an empty chart is
  // replaced silently.
  return !(boYtMessdatenNichtGespeichert && points) || TMessageService::Confirm(Tr("Clear data?", 157));
}

void Tytmess::sbStartStopClick()
{
  // The click has already toggled the button, so unchecked means Stop.
  if (!sbStartStop->isChecked()) {
    StopRecording(true);
    return;
  }
  // A recording not saved yet is not thrown away without asking.
  if (!MayReplaceUnsaved()) {
    // Undoes the toggle so that the button still reads Start.
    sbStartStop->setChecked(false);
    return;
  }
  // Capturing is switched on before PressStart, so the first readouts after the start are
  // recorded.
  fboCaptureData = true;
  sbClearClick();
  // The first point comes after 2 s; TimerytTimer then returns the interval to yt_timebase.
  Timeryt->setInterval(kFirstPointMs);
  sbStartStop->setText("Stop");
  FLevelAxisAutomatic = true;
  yAchseSetzeBeschriftungNeu();
  ApplySeriesTitles();
  // Lex8h is mode 2 and needs weighting 1 (A). Only a warning is shown; the recording still
  // starts.
  if (ModeSetting() == TLoggerMode::Lex8h && IniData.RTA_ACZ_Bewertung != 1) {
    TMessageService::Warning(
        Tr("A-weighting is off but needed for Lex,8h measurement! Select in RTA module A-weigthing first.", 704));
  }
  // Marked unsaved before the start and reverted below if the analyzer does not run.
  boYtMessdatenNichtGespeichert = true;
  FAnalyzer.PressStart(true);
  if (!FAnalyzer.Measuring()) {
    // The analyzer could not start (it has said why): nothing is recorded.
    boYtMessdatenNichtGespeichert = false;
    StopRecording(false);
    return;
  }
  Timeryt->start();
  // The mode panel is locked while recording, so mode and Leq window stay fixed for the whole
  // recording.
  paZeit->setEnabled(false);
}

void Tytmess::StopRecording(bool StopAnalyzer)
{
  fboCaptureData = false;
  sbStartStop->setChecked(false);
  sbStartStop->setText("Start");
  Timeryt->stop();
  paZeit->setEnabled(true);
  // From MeasurementStopped the analyzer has already stopped, so StopAnalyzer is false there.
  if (StopAnalyzer && FAnalyzer.Measuring())
    FAnalyzer.PressStart(false);
}

void Tytmess::MeasurementStopped()
{
  // The analyzer stopped by itself (a lost stream, a generator sweep that ended): the recording ends with
  // it, and what was recorded stays.
  if (fboCaptureData)
    StopRecording(false);
}

void Tytmess::TimerytTimer()
{
  Timeryt->stop();
  const TLoggerTick tick = FLog.Tick(Now(), ModeSetting());
  // A tick without a point only re-arms the timer.
  if (tick.HasPoint) {
    AppendTick(tick);
    // While zoomed, only the pager's overview grows to the new point and the zoom band stays;
    // otherwise the axis shows the whole recording.
    if (ChartTool1->Active())
      ChartTool1->SetOverview(FLog.StartTime(), tick.Time);
    else
      ShowWholeRecording(tick.Time);
    // The fit and the redraw come first; ApplyYAxisRule may then replace the range with a fixed
    // one.
    FitLevelAxis();
    Chartyt->RedrawNow();
    ApplyYAxisRule(tick);
  }
  Timeryt->setInterval(IniData.yt_timebase);
  // Re-armed only while recording, so no tick follows a stop.
  if (fboCaptureData)
    Timeryt->start();
}

void Tytmess::AppendTick(const TLoggerTick& Tick)
{
  if (Tick.BreakAt) {
    // A NaN point at the break time makes QCustomPlot leave a gap in the line; empty series get
    // none, so no curve starts with a gap.
    for (int s = 0; s < 3; ++s)
      if (Chartyt->PointCount(s) > 0)
        Chartyt->AppendPoint(s, *Tick.BreakAt, std::nan(""));
  }
  // A value missing from the tick means that series gets no point this time.
  const std::optional<float> values[3] = {Tick.Rms, Tick.Peak, Tick.Third};
  for (int s = 0; s < 3; ++s)
    if (values[s])
      Chartyt->AppendPoint(s, Tick.Time, *values[s]);
}

void Tytmess::ShowWholeRecording(double To)
{
  const double start = FLog.StartTime();
  // With start 1000: To = 1060 shows 1000..1060, and To = 1000 shows 990..1000.
  const double from = To > start ? start : start - kLeadSeconds;
  const double to = To > start ? To : start;
  Chartyt->SetXRange(from, to);
  if (ChartTool1->Active()) {
    ChartTool1->SetOverview(from, to);
    ChartTool1->SetBand(from, to);
  }
}

void Tytmess::FitLevelAxis()
{
  if (!FLevelAxisAutomatic)
    return;
  double lo = 0.0, hi = 0.0;
  // With nothing visible, the axis is left as it is.
  if (!Chartyt->VisibleValueRange(Chartyt->XMinimum(), Chartyt->XMaximum(), lo, hi))
    return;
  FFittedLevels = {lo, hi};
  // A little room above and below, so that no curve runs along the edge of the plot.
  const double margin = std::max(0.04 * (hi - lo), 0.25);
  Chartyt->SetLevelRange(lo - margin, hi + margin);
}

void Tytmess::ApplyYAxisRule(const TLoggerTick& Tick)
{
  // The levels the axis was fitted to (while it follows the curves), else the axis as it stands.
  const bool fitted = FLevelAxisAutomatic && FFittedLevels;
  const double lo = fitted ? FFittedLevels->first : Chartyt->LevelMinimum();
  const double hi = fitted ? FFittedLevels->second : Chartyt->LevelMaximum();
  const float range = static_cast<float>(std::fabs(hi - lo));
  // Once a reference is set, an average RMS 5 dB or more away from it returns the axis to
  // following the curves.
  if (siYtAchseReferenz > 0.0f && std::fabs(siYtAchseReferenz - Tick.AveUrms) >= 5.0f)
    FLevelAxisAutomatic = true;
  // lo -50.3 and hi -49.1 give a range of 1.2, so the axis is fixed at -52.3..-47.1 and the peak
  // average becomes the reference.
  if (range < 2.0f) {
    // A steady level gets a fixed axis with 2 dB of room above and below.
    FLevelAxisAutomatic = false;
    siYtAchseReferenz = Tick.AveUpeak;
    Chartyt->SetLevelRange(lo - 2.0, hi + 2.0);
    Chartyt->Redraw();
  }
}

void Tytmess::sbClearClick()
{
  // Resets analyzer, series, fitted levels, log start, view and the session's Leq, RMS and peak,
  // so nothing from before appears in the new recording.
  FAnalyzer.ResetMeasurement();
  for (int s = 0; s < 3; ++s)
    Chartyt->ClearSeries(s);
  FFittedLevels.reset();
  FLog.Clear(Now());
  ShowWholeRecording(FLog.StartTime());
  FSession.ResetLeqRMSPeak();
  lbCursor->setText("?");
  Chartyt->Redraw();
}

void Tytmess::yAchseSetzeBeschriftungNeu()
{
  // The channel number is zero-based: channel 0 gives "Ch1 dB".
  Chartyt->SetLevelTitle(QString("Ch%1 dB").arg(FAnalyzer.MeasuredChannel() + 1));
  Chartyt->Redraw();
}

void Tytmess::ApplySeriesTitles()
{
  const auto titles =
      TLevelLogger::SeriesTitles(FAnalyzer.Unit(), IniData.RTA_ACZ_Bewertung, ModeSetting(), IniData.RTA_LeqSlidingSecWindow);
  for (int s = 0; s < 3; ++s)
    Chartyt->SetSeriesTitle(s, QString::fromStdString(titles[static_cast<size_t>(s)]));
}

// =====================================================================================================
// Modes, view
// =====================================================================================================

void Tytmess::sbSetLeqClick(int Tag) { IniData.RTA_LeqMode = Tag; }

void Tytmess::TbLeqSlidingMinChange(int Position)
{
  // Minutes are stored as seconds: position 5 gives 300.
  IniData.RTA_LeqSlidingSecWindow = Position * 60;
  lbLeqSMin->setText(QString::number(Position));
}

void Tytmess::sbSubChartClick(bool Down)
{
  if (Down) {
    // last is the latest final x over all series, and never earlier than the start time.
    double last = FLog.StartTime();
    for (int s = 0; s < 3; ++s)
      if (Chartyt->PointCount(s) > 0)
        last = std::max(last, Chartyt->X(s, Chartyt->PointCount(s) - 1));
    // The overview spans both the recording and the current view.
    ChartTool1->SetOverview(std::min(FLog.StartTime(), Chartyt->XMinimum()), std::max(last, Chartyt->XMaximum()));
  }
  ChartTool1->SetActive(Down);
}

void Tytmess::SpeedButton1Click()
{
  Chartyt->CopyToClipboard();
  TMessageService::Information(Tr("Chart copied to clipboard.", 126));
}

void Tytmess::yAuto1Click()
{
  // Fits once and then fixes the axis, so later ticks do not refit until ApplyYAxisRule switches
  // following back on.
  FLevelAxisAutomatic = true;
  FitLevelAxis();
  FLevelAxisAutomatic = false;
  Chartyt->Redraw();
}

void Tytmess::xAuto1Click()
{
  bool found = false;
  double from = 0.0, to = 0.0;
  for (int s = 0; s < 3; ++s) {
    const int n = Chartyt->PointCount(s);
    if (n == 0)
      continue;
    // Uses each series' first and last x, taking the smallest and largest over all series.
    from = found ? std::min(from, Chartyt->X(s, 0)) : Chartyt->X(s, 0);
    to = found ? std::max(to, Chartyt->X(s, n - 1)) : Chartyt->X(s, n - 1);
    found = true;
  }
  if (!found)
    return;
  // A single point would give an empty range, so it gets a span of 1 s.
  if (to <= from)
    to = from + 1.0;
  Chartyt->SetXRange(from, to);
  if (ChartTool1->Active()) {
    ChartTool1->SetOverview(from, to);
    ChartTool1->SetBand(from, to);
  }
  Chartyt->Redraw();
}

void Tytmess::dBrmsPeakClick()
{
  // Changing the peak mode clears the recording without asking.
  sbClearClick();
  FLog.SetPeakMode(dBrmsPeak->isChecked());
}

void Tytmess::ShowCursorValue(int Index)
{
  if (Index < 0 || Index >= Chartyt->PointCount(kSeriesRMS))
    return;
  const double x = Chartyt->X(kSeriesRMS, Index);
  // Negative times are not shown.
  if (x < 0.0)
    return;
  // The x value in seconds becomes milliseconds and is shown in local time as HH:mm:ss.
  const QString time = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(x * 1000.0))).toString("HH:mm:ss");
  lbCursor->setText(time + "/" + TDisplayFormat::Fixed(Chartyt->Y(kSeriesRMS, Index), 5, 1) + "dB(" + WeightingText() +
                    ")");
}

// =====================================================================================================
// Files
// =====================================================================================================

TLoggerRecording Tytmess::Recording() const
{
  TLoggerRecording r;
  r.StartTime = FLog.StartTime();
  // Always three curves, with the titles the chart shows at that moment.
  r.Curves.resize(3);
  for (int s = 0; s < 3; ++s) {
    TLoggerCurve& c = r.Curves[static_cast<size_t>(s)];
    c.Title = Chartyt->SeriesTitle(s).toStdString();
    const QVector<double> x = Chartyt->XValues(s), y = Chartyt->YValues(s);
    c.Points.reserve(static_cast<size_t>(x.size()));
    for (qsizetype j = 0; j < x.size(); ++j)
      c.Points.push_back({x[j], static_cast<float>(y[j])});
  }
  return r;
}

void Tytmess::ShowRecording(const TLoggerRecording& Recording)
{
  for (int s = 0; s < 3; ++s) {
    QVector<double> x, y;
    // A series with no curve in the file is emptied.
    if (static_cast<size_t>(s) < Recording.Curves.size()) {
      const auto& points = Recording.Curves[static_cast<size_t>(s)].Points;
      x.reserve(static_cast<qsizetype>(points.size()));
      y.reserve(static_cast<qsizetype>(points.size()));
      for (const TLoggerPoint& p : points) {
        x.push_back(p.Time);
        y.push_back(p.Level);
      }
    }
    Chartyt->SetSeriesData(s, x, y);
  }
  // Sets the time range over the loaded points; the level axis is then fitted to them.
  xAuto1Click();
  // Of the stored chart only the points and the third curve's title are taken over.
  if (Recording.Curves.size() > 2)
    Chartyt->SetSeriesTitle(kSeriesLeq, QString::fromStdString(Recording.Curves[2].Title));
  FLevelAxisAutomatic = true;
  FitLevelAxis();
  Chartyt->Redraw();
}

void Tytmess::Save1Click()
{
  const QString name =
      TMessageService::SaveFileNameWithSuffix("Save", FFileFolder, "RTA yt (*.vmRY);;All (*.*)", ".vmRY");
  if (name.isEmpty())
    return;
  try {
    // Only TLoggerFileError is caught here.
    WriteLoggerFile(name.toStdString(), Recording());
  } catch (const TLoggerFileError& e) {
    TMessageService::Error(QString::fromStdString(e.what()));
    return;
  }
  // The folder is remembered only after a successful write.
  FFileFolder = QFileInfo(name).absolutePath();
  // Saving clears the unsaved mark; a CSV export leaves it as it is.
  boYtMessdatenNichtGespeichert = false;
  TMessageService::Information(Tr("Chart saved: ", 122) + QFileInfo(name).absoluteFilePath());
}

void Tytmess::Open1Click()
{
  const QString name = TMessageService::Instance().OpenFileName("Open", FFileFolder, "RTA yt (*.vmRY)");
  // The unsaved question comes only after a file was chosen, so cancelling the dialog asks
  // nothing.
  if (name.isEmpty() || !MayReplaceUnsaved())
    return;
  TLoggerRecording recording;
  try {
    // The file is read into a local first, so a failed read leaves the chart unchanged.
    recording = ReadLoggerFile(name.toStdString());
  } catch (const TLoggerFileError& e) {
    // The chart keeps what it shows.
    TMessageService::Error("Cannot open " + name + ":\n" + QString::fromStdString(e.what()));
    return;
  }
  FFileFolder = QFileInfo(name).absolutePath();
  ShowRecording(recording);
}

void Tytmess::ExportCsvClick()
{
  const QString name =
      TMessageService::SaveFileNameWithSuffix("Export CSV", FFileFolder, "CSV (*.csv);;All (*.*)", ".csv");
  if (name.isEmpty())
    return;
  try {
    WriteLoggerCSV(name.toStdString(), Recording());
  } catch (const TLoggerFileError& e) {
    TMessageService::Error(Tr("Error saving CSV file!", 605) + "\n" + QString::fromStdString(e.what()));
    return;
  }
  FFileFolder = QFileInfo(name).absolutePath();
  // The folder is remembered only after a successful export, as with Save.
  TMessageService::Information(Tr("CSV file saved.", 604));
}
