/*
 * Keeps up to three snapshots (memories A, B and C) of the analyzer's chart curves and pastes them
 * back into the analyzer's chart. The analyzer side calls sbMemoryAClick to copy the current chart
 * into a slot and show it, or sbMemoryPasteClick to only show the window. In the window the user
 * picks a memory, a source channel (one curve or "All") and a target chart channel. Paste hands
 * the whole memory to PasteChart or one curve to PasteCurve. A half-second timer keeps the note
 * text, the enabled memory buttons and the visible target buttons in step with that selection.
 */
#include "analyzer/memory_f.h"

#include "analyzer/TAnalyzerControl.h"
#include "analyzer/TAnalyzerDisplay.h"
#include "io/UILanguage.h"
#include "widgets/ChartView.h"
#include "widgets/DisplayFormat.h"
#include "widgets/MessageService.h"
#include "widgets/WindowLanguage.h"

#include <qcustomplot.h>

#include <QAction>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Looks up the text by its English form and numeric id through Translate, then turns the result
// into a QString.
QString Tr(const char* english, int id) { return QString::fromStdString(Translate(english, id)); }

// Indexed by slot. Timer1Timer pairs these names with the ids 409 + slot, and sbMemAClick pairs
// kNotAssigned with the ids 406 + slot.
const char* const kMemoryNames[TMemoryForm::Slots] = {"Memory A", "Memory B", "Memory C"};
const char* const kNotAssigned[TMemoryForm::Slots] = {"Memory A not assigned", "Memory B not assigned",
                                                      "Memory C not assigned"};

// The chart series take doubles, while the stored curves hold floats.
QVector<double> Doubles(const std::vector<float>& Values) { return QVector<double>(Values.begin(), Values.end()); }

}  // namespace

// A top-level window with no parent. It keeps the analyzer's interface for data and the analyzer's
// widget for placing itself.
TMemoryForm::TMemoryForm(TAnalyzerControl& Analyzer, QWidget& AnalyzerWindow)
    : QWidget(nullptr, Qt::Window), FAnalyzer(Analyzer), FAnalyzerWindow(AnalyzerWindow)
{
  setObjectName("MemoryForm");
  setWindowTitle("Vemra - Copy & Paste Manager");
  // Closing the analyzer ends the program even while the manager is open.
  setAttribute(Qt::WA_QuitOnClose, false);
  BuildComponents();
  setMinimumSize(500, 300);
  resize(720, 380);
  // FormCreate: memory A, source channel 1, target channel 1.
  sbMem[0]->setChecked(true);
  // Tag 0 means the first channel, so this checks button "1" and not "All".
  sbSourceAllClick(0);
  sbTarget1Click(0);
}

void TMemoryForm::BuildComponents()
{
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout();
  layout->addLayout(left);

  // Every tool button is at least 30 px wide; the checkable ones are grouped below so that only
  // one of each row stays checked.
  auto tool = [this](const QString& text, const QString& name, bool checkable) {
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setObjectName(name);
    b->setCheckable(checkable);
    b->setMinimumWidth(30);
    return b;
  };
  // The tag is how TWindowLanguage::Apply later finds this label's translation.
  auto tagged = [this](const QString& text, const QString& name, int tag) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    TWindowLanguage::SetTag(l, tag);
    return l;
  };

  auto* source = new QGroupBox("Source", this);
  source->setObjectName("GroupBox1");
  TWindowLanguage::SetTag(source, 404);
  auto* s = new QGridLayout(source);
  s->addWidget(tagged("Memory", "Label3", 400), 0, 0);
  auto* memGroup = new QButtonGroup(this);
  for (int m = 0; m < Slots; ++m) {
    QToolButton* b = tool(QString(QChar('A' + m)), QString("sbMem%1").arg(QChar('A' + m)), true);
    memGroup->addButton(b);
    s->addWidget(b, 0, 1 + m);
    connect(b, &QToolButton::clicked, this, [this, m](bool) { sbMemAClick(m); });
    sbMem[static_cast<size_t>(m)] = b;
  }
  s->addWidget(tagged("Channel", "Label2", 401), 1, 0);
  auto* sourceGroup = new QButtonGroup(this);
  // Button 0 ("All") gets tag -1 and button i gets tag i-1, so a tag is a zero-based channel or
  // -1. For example, button "3" gives tag 2.
  for (int i = 0; i < 5; ++i) {
    const int tag = i - 1;
    QToolButton* b = tool(i == 0 ? "All" : QString::number(i), i == 0 ? "sbSourceAll" : QString("sbSource%1").arg(i), true);
    sourceGroup->addButton(b);
    s->addWidget(b, 1, 1 + i);
    connect(b, &QToolButton::clicked, this, [this, tag](bool) { sbSourceAllClick(tag); });
    sbSource[static_cast<size_t>(i)] = b;
  }
  left->addWidget(source);

  auto* target = new QGroupBox("Target", this);
  target->setObjectName("GroupBox2");
  TWindowLanguage::SetTag(target, 403);
  auto* t = new QGridLayout(target);
  t->addWidget(tagged("Chart channel", "Label1", 402), 0, 0);
  auto* targetGroup = new QButtonGroup(this);
  // Target tags are zero-based chart channels 0 to 3.
  for (int i = 0; i < 4; ++i) {
    QToolButton* b = tool(QString::number(i + 1), QString("sbTarget%1").arg(i + 1), true);
    targetGroup->addButton(b);
    t->addWidget(b, 0, 1 + i);
    connect(b, &QToolButton::clicked, this, [this, i](bool) { sbTarget1Click(i); });
    sbTarget[static_cast<size_t>(i)] = b;
  }
  left->addWidget(target);

  sbPaste = tool("Paste", "sbPaste", false);
  TWindowLanguage::SetTag(sbPaste, 405);
  sbPaste->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  sbPaste->setMinimumHeight(32);
  connect(sbPaste, &QToolButton::clicked, this, [this](bool) { sbPasteClick(); });
  left->addWidget(sbPaste);
  lbNote = new QLabel(this);
  lbNote->setObjectName("lbNote");
  lbNote->setWordWrap(true);
  left->addWidget(lbNote);
  lbOctave = new QLabel(this);
  lbOctave->setObjectName("lbOctave");
  left->addWidget(lbOctave);
  left->addStretch(1);

  // The memory's bars, with a hide button per channel above them.
  auto* right = new QVBoxLayout();
  layout->addLayout(right, 1);
  auto* hideRow = new QHBoxLayout();
  right->addLayout(hideRow);
  for (int k = 0; k < 4; ++k) {
    QToolButton* b = tool(QString::number(k + 1), QString("sbHideCh%1").arg(k + 1), true);
    b->setToolTip(QString("Hide chart of input %1").arg(k + 1));
    b->setStyleSheet(QString("QToolButton { color: %1; background: #1a1a1a; }"
                             "QToolButton:checked { color: #606060; background: #3a3a3a; }")
                         .arg(TAnalyzerDisplay::SeriesColors[static_cast<size_t>(k)].name()));
    // All four buttons share one handler, which reads every button's checked state again.
    connect(b, &QToolButton::clicked, this, [this](bool) { sbHideCh1Click(); });
    hideRow->addWidget(b);
    sbHideCh[static_cast<size_t>(k)] = b;
  }
  hideRow->addStretch(1);
  Chart1 = new TChartView(this);
  Chart1->setObjectName("Chart1");
  // Series k shows memory curve k, in the same color as that input in the analyzer's display.
  for (int k = 0; k < 4; ++k)
    Chart1->AddBarSeries(QString("In %1").arg(k + 1), TAnalyzerDisplay::SeriesColors[static_cast<size_t>(k)]);
  Chart1->SetFrequencyAxis(20.0, 20000.0, "f(Hz)");
  const QVector<double> at{20, 31.5, 50, 80, 125, 200, 315, 500, 1000, 2000, 4000, 8000, 16000};
  QStringList texts;
  for (double f : at)
    texts.push_back(TDisplayFormat::Frequency(f, true, 0));
  Chart1->SetFrequencyLabels(at, texts);
  // A starting range only; sbMemoryPasteClick replaces it with the analyzer's current unit.
  Chart1->SetLevelAxis(-120.0, 0.0, 5.0, "dB");
  Chart1->SetZoomEnabled(false);
  Chart1->SetLegendVisible(true);
  Chart1->setMinimumSize(240, 160);
  right->addWidget(Chart1, 1);

  FPopup = new QMenu(this);
  auto* yAuto = new QAction("y Auto", FPopup);
  yAuto->setObjectName("yAutp1");
  FPopup->addAction(yAuto);
  connect(yAuto, &QAction::triggered, this, &TMemoryForm::yAutp1Click);
  // A right click on the plot opens the menu with "y Auto".
  Chart1->Plot()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Chart1->Plot(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { FPopup->exec(Chart1->Plot()->mapToGlobal(pos)); });

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(500);
  connect(Timer1, &QTimer::timeout, this, &TMemoryForm::Timer1Timer);
  Timer1->start();
  // Runs once at once, so the labels and the enabled states are right before the first tick.
  Timer1Timer();
}

// A memory is usable when it has at least one curve and the first curve has more than two points.
// This decides both drawing and enabling of the memory button.
bool TMemoryForm::Usable(int Slot) const
{
  const TMemory& m = FMemories[static_cast<size_t>(Slot)];
  return !m.empty() && m[0].X.size() > 2;
}

// =====================================================================================================
// The analyzer's side
// =====================================================================================================

void TMemoryForm::sbMemoryAClick(int Slot)
{
  if (Slot < 0 || Slot >= Slots)
    return;
  // Four channels means Timer1Timer shows every target button and enables Paste.
  iInputChannels = 4;
  // The band labels are saved with the curves so that an "All" paste can hand them back with
  // PasteChart.
  arrMemoryLabels = FAnalyzer.BandLabels();
  // A copy of every series: what the memory holds does not change with the chart, nor the chart with it.
  FMemories[static_cast<size_t>(Slot)] = FAnalyzer.ChartCurves();
  // The slot counts as assigned even when the copied chart was empty; Usable decides whether it is
  // drawn.
  FStored[static_cast<size_t>(Slot)] = true;
  sbMemAClick(Slot);
  sbMemoryPasteClick();
}

void TMemoryForm::sbMemoryPasteClick()
{
  iInputChannels = 4;
  // Opens 10 px right of and below the analyzer window's position.
  move(FAnalyzerWindow.pos() + QPoint(10, 10));
  const TLevelUnit unit = FAnalyzer.Unit();
  // The bars are shown on the analyzer's current level scale and title.
  Chart1->SetLevelRange(unit.Floor(), unit.Top());
  Chart1->SetLevelTitle(QString::fromStdString(unit.Title()));
  TWindowLanguage::Apply(this);
  Timer1Timer();
  show();
  raise();
  activateWindow();
}

// =====================================================================================================
// The manager's side
// =====================================================================================================

void TMemoryForm::sbMemAClick(int Slot)
{
  const size_t m = static_cast<size_t>(Slot);
  // A stored memory that is not usable leaves the chart's series as they were.
  if (FStored[m]) {
    if (Usable(Slot)) {
      // Each of the four series is cleared first, so the channels the memory lacks show nothing.
      for (int k = 0; k < 4; ++k) {
        Chart1->ClearSeries(k);
        if (k < static_cast<int>(FMemories[m].size()))
          Chart1->SetSeriesData(k, Doubles(FMemories[m][static_cast<size_t>(k)].X),
                                Doubles(FMemories[m][static_cast<size_t>(k)].Y));
      }
      Chart1->Redraw();
    }
  } else {
    // Only the program can choose a memory that was never stored: its button is disabled.
    TMessageService::Information(Tr(kNotAssigned[m], 406 + Slot));
  }
  // The selection moves even to an unassigned slot.
  byMemorySelect = Slot;
  sbMem[m]->setChecked(true);
  if (FStored[m]) {
    const size_t points = FMemories[m].empty() ? 0 : FMemories[m][0].X.size();
    // Integer division: a memory whose first curve has 310 points shows "1/Octave=31".
    lbOctave->setText(QString("1/Octave=%1").arg(points / 10));
  }
}

void TMemoryForm::sbSourceAllClick(int Tag)
{
  byMemorySource = Tag;
  // Tag -1 checks button 0 ("All"), and tag n checks button n+1.
  sbSource[static_cast<size_t>(Tag + 1)]->setChecked(true);
}

void TMemoryForm::sbTarget1Click(int Tag)
{
  byMemoryTarget = Tag;
  sbTarget[static_cast<size_t>(Tag)]->setChecked(true);
}

void TMemoryForm::sbPasteClick()
{
  // Pasting is refused while the analyzer measures.
  if (FAnalyzer.Measuring()) {
    TMessageService::Warning(Tr("To paste data stop RTA first!", 413));
    return;
  }
  // The target channel is shown even if the checks below then paste nothing.
  FAnalyzer.ShowChannel(byMemoryTarget);
  const TMemory& memory = FMemories[static_cast<size_t>(byMemorySelect)];
  // A memory without curves pastes nothing (it would leave the channels' offsets nothing to start from).
  if (memory.empty() || memory[0].X.empty())
    return;
  // "All" pastes the whole memory with its labels, with no point-count check.
  if (byMemorySource < 0) {
    FAnalyzer.PasteChart(memory, arrMemoryLabels);
    return;
  }
  const std::vector<TStoredSeries> chart = FAnalyzer.ChartCurves();
  // A single curve must have as many points as the chart's first curve. For example, a memory with
  // 31 points against a chart with 10 points gives this warning.
  if (chart.empty() || memory[0].X.size() != chart[0].X.size()) {
    TMessageService::Warning(Tr("1/Octave setting of memory different to target chart! Use \"All\" instead a single "
                                "channel or start RTA with matching octave setup and re-try.",
                                414));
    return;
  }
  // A source channel beyond the memory's curve count pastes nothing.
  if (byMemorySource < static_cast<int>(memory.size()))
    FAnalyzer.PasteCurve(byMemoryTarget, memory[static_cast<size_t>(byMemorySource)]);
}

void TMemoryForm::sbHideCh1Click()
{
  // A checked button makes its series fully transparent; an unchecked one makes it opaque.
  for (int k = 0; k < 4; ++k)
    Chart1->SetTransparency(k, sbHideCh[static_cast<size_t>(k)]->isChecked() ? 100 : 0);
  Chart1->Redraw();
}

void TMemoryForm::Timer1Timer()
{
  // Example: memory B, source tag 1 and target tag 2 give "Memory B Ch 2 -> Chart Ch 3". With
  // source "All", the target also reads "All".
  const QString memory = Tr(kMemoryNames[byMemorySelect], 409 + byMemorySelect);
  const QString all = Tr("All", 412);
  const QString source = byMemorySource < 0 ? all : QString::number(byMemorySource + 1);
  const QString target = byMemorySource < 0 ? all : QString::number(byMemoryTarget + 1);
  lbNote->setText(memory + " Ch " + source + " -> Chart Ch " + target);
  for (int m = 0; m < Slots; ++m)
    sbMem[static_cast<size_t>(m)]->setEnabled(Usable(m));
  for (int k = 0; k < 4; ++k)
    sbTarget[static_cast<size_t>(k)]->setVisible(iInputChannels > k);
  sbPaste->setEnabled(iInputChannels > 0);
}

void TMemoryForm::yAutp1Click()
{
  double lo = 0, hi = 0;
  // Rounds the visible range outwards to whole dB and keeps a span of at least 1 dB. For example,
  // -63.4 to -63.2 gives -64 to -63. If there are no visible values, the range stays as it was and
  // is only redrawn.
  if (Chart1->VisibleValueRange(lo, hi))
    Chart1->SetLevelRange(std::floor(lo), std::max(std::ceil(hi), std::floor(lo) + 1.0));
  Chart1->Redraw();
}
