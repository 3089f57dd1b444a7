/*
 * Builds the analyzer window's shell inside the window's central widget: a horizontal layout with
 * a control column on the left and a chart column that takes the remaining width, then four status
 * bar panels and the menus. The parts' own sections are reparented into a scrolled panel,
 * interleaved with the presets, memory and module sections built here; Start and the progress bar
 * sit above that scroll area. Every widget pointer this form exposes is set before the constructor
 * returns, so the window may connect its handlers right after constructing the form. Nothing here
 * is connected to a handler except what the parts do themselves.
 */
#include "analyzer/TAnalyzerForm.h"

#include "analyzer/TAnalyzerDisplay.h"
#include "analyzer/TChannelAssignment.h"
#include "analyzer/TExtraChart.h"
#include "analyzer/TInterfaceSelection.h"
#include "analyzer/TViewTools.h"
#include "widgets/ChartView.h"
#include "widgets/TSection.h"
#include "widgets/WindowLanguage.h"

#include <qcustomplot.h>

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

TAnalyzerForm::TAnalyzerForm(QMainWindow& Window, TAnalyzerDisplay& LiveDisplay, TInterfaceSelection& Interface,
                             TChannelAssignment& Channels, TViewTools& ViewTools, TExtraChart& Extra)
{
  QWidget* central = Window.centralWidget();
  auto* mainLayout = new QHBoxLayout(central);
  mainLayout->setContentsMargins(4, 4, 4, 4);
  mainLayout->setSpacing(4);

  // ---- control column: Start always in view, the settings below it scroll when the window is low ----
  auto* left = new QWidget(central);
  left->setObjectName("ControlColumn");
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(4);
  mainLayout->addWidget(left);
  ControlScroll = new QScrollArea(left);
  ControlScroll->setWidgetResizable(true);
  ControlScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ControlScroll->setFrameShape(QFrame::NoFrame);
  auto* panel = new QWidget(ControlScroll);
  ControlScroll->setWidget(panel);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(6);
  // The list order is the top-to-bottom order of the sections; the three Build calls run here and
  // fill cbOktave, cbSetSmooth, cbACZ_Gewichtung, sbMemory, sbMemoryPaste and the module buttons
  // as a side effect.
  for (QWidget* section : {Interface.Section(), BuildPresets(panel), Channels.Section(), LiveDisplay.LevelSection(),
                           BuildMemory(panel), BuildModules(panel)}) {
    // Each section is moved into the scrolled panel, including those the parts created with
    // another parent.
    section->setParent(panel);
    column->addWidget(section);
  }
  // Keeps the sections packed at the top when the scroll area is taller than its content.
  column->addStretch(1);

  // Start is placed in the left column outside the scroll area, so scrolling the settings never
  // hides it.
  BT_Analyse1 = new QPushButton("Start", left);
  BT_Analyse1->setObjectName("BT_Analyse1");
  BT_Analyse1->setCheckable(true);
  BT_Analyse1->setMinimumHeight(40);
  QFont f = BT_Analyse1->font();
  f.setPointSize(f.pointSize() + 3);
  f.setBold(true);
  BT_Analyse1->setFont(f);
  // The unchecked button is drawn green and the checked one red; a disabled button is drawn grey
  // whatever its checked state.
  BT_Analyse1->setStyleSheet(
      "QPushButton { color: white; border-radius: 4px; border: 1px solid #1f6a2a;"
      " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3cb050, stop:1 #237a32); }"
      "QPushButton:checked { border: 1px solid #7a1f1f;"
      " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #d84a4a, stop:1 #9a2626); }"
      "QPushButton:disabled { color: #d0d0d0; border: 1px solid #888; background: #a8a8a8; }");
  leftLayout->addWidget(BT_Analyse1);
  ProgressBar1 = new QProgressBar(left);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setMaximumHeight(8);
  leftLayout->addWidget(ProgressBar1);
  // Stretch factor 1 gives the scroll area all the column's height left after Start and the
  // progress bar.
  leftLayout->addWidget(ControlScroll, 1);

  // ---- chart column ----
  auto* chartColumn = new QVBoxLayout();
  chartColumn->setSpacing(3);
  // Stretch 1 on the chart column and none on the control column: the chart column takes all extra
  // width.
  mainLayout->addLayout(chartColumn, 1);
  chartColumn->addLayout(ViewTools.ToolRow());
  // The stretch is appended to the extra chart's own row, so the widgets already in that row stay
  // at its start.
  Extra.ToolRow()->addStretch(1);
  chartColumn->addLayout(Extra.ToolRow());
  auto* chartRow = new QHBoxLayout();
  chartRow->setSpacing(2);
  chartColumn->addLayout(chartRow, 1);
  chartRow->addWidget(LiveDisplay.Chart(), 1);
  chartRow->addLayout(ViewTools.OffsetColumn());
  // With a custom context menu policy the plot emits customContextMenuRequested instead of showing
  // a menu of its own; no handler for it is connected here.
  LiveDisplay.Chart()->Plot()->setContextMenuPolicy(Qt::CustomContextMenu);

  // ---- status bar ----
  for (int i = 0; i < 4; ++i) {
    // Panels 0 and 1 get at least 80 pixels, 2 and 3 at least 120; only panel 3 has stretch 1 and
    // takes the rest of the bar.
    QLabel* p = new QLabel(&Window);
    p->setObjectName(QString("StatusPanel%1").arg(i));
    p->setMinimumWidth(i < 2 ? 80 : 120);
    Window.statusBar()->addWidget(p, i == 3 ? 1 : 0);
    StatusPanels[static_cast<size_t>(i)] = p;
  }
  BuildMenus(Window, ViewTools);
}

QWidget* TAnalyzerForm::BuildPresets(QWidget* Parent)
{
  QGridLayout* l = nullptr;
  QFrame* sec = TSection::Make(Parent, &l);
  // The tag is what TWindowLanguage uses to give the label its translated text.
  auto label = [&](const QString& text, const QString& name, int tag) {
    auto* lb = new QLabel(text, sec);
    lb->setObjectName(name);
    TWindowLanguage::SetTag(lb, tag);
    return lb;
  };
  auto box = [&](const QString& name, const QStringList& items, const QString& hint) {
    auto* b = new QComboBox(sec);
    b->setObjectName(name);
    b->addItems(items);
    b->setToolTip(hint);
    return b;
  };
  QLabel* presets = TSection::Heading("Presets", "Label1", 107, sec);
  // Item order is the index order the window reads: e.g. index 1 of cbOktave is "3" bands per
  // octave, index 2 of cbACZ_Gewichtung is "C".
  cbOktave = box("cbOktave", {"1", "3", "6", "9", "12"}, "Bands per octave");
  cbSetSmooth = box("cbSetSmooth",
                    {"Impuls (IEC)", "Fast (IEC)", "Slow (IEC)", "Smooth (fg 100Hz)", "Smooth (fg 20Hz)"},
                    "Time weighting");
  cbACZ_Gewichtung = box("cbACZ_Gewichtung", {"Z", "A", "C"}, "Frequency weighting");
  l->addWidget(presets, 0, 0, 1, 2);
  l->addWidget(label("Octave", "Label8", 104), 1, 0);
  l->addWidget(cbOktave, 1, 1);
  l->addWidget(label("Speed", "lbspeed", 105), 2, 0);
  l->addWidget(cbSetSmooth, 2, 1);
  l->addWidget(label("Function", "Label6", 106), 3, 0);
  l->addWidget(cbACZ_Gewichtung, 3, 1);
  l->setColumnStretch(1, 1);
  return sec;
}

QWidget* TAnalyzerForm::BuildModules(QWidget* Parent)
{
  // Enabled once the window owner has given the analyzer the window a button opens.
  QGridLayout* l = nullptr;
  QFrame* sec = TSection::Make(Parent, &l);
  int row = 0;
  // row is captured by reference and advanced per button, so Generator lands on row 0, room rating
  // on row 1 and YT on row 2; every button starts disabled.
  auto button = [&](const char* text, const char* name) {
    auto* b = new QToolButton(sec);
    b->setText(text);
    b->setObjectName(name);
    b->setEnabled(false);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    l->addWidget(b, row++, 0);
    return b;
  };
  sbModul_Generator = button("Generator module", "sbModul_Generator");
  sbModul_RoomAnalyzer = button("Room rating module", "sbModul_RoomAnalyzer");
  sbModul_yt = button("YT module", "sbModul_yt");
  return sec;
}

QWidget* TAnalyzerForm::BuildMemory(QWidget* Parent)
{
  // Enabled once the window owner has given the analyzer the copy & paste manager.
  QGridLayout* l = nullptr;
  QFrame* sec = TSection::Make(Parent, &l);
  // The texts the copy & paste manager has for them.
  l->addWidget(TSection::Heading("Memory", "lbMemory", 400, sec), 0, 0, 1, 3);
  auto button = [&](const QString& text, const QString& name, const QString& hint) {
    auto* b = new QToolButton(sec);
    b->setText(text);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setEnabled(false);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
  };
  // m = 0, 1, 2 gives the letters A, B, C, the names sbMemoryA ... sbMemoryC and columns 0 ... 2
  // of row 1; Paste spans all three columns of row 2.
  for (int m = 0; m < 3; ++m) {
    const QChar letter('A' + m);
    sbMemory[static_cast<size_t>(m)] =
        button(letter, QString("sbMemory") + letter, QString("Press to store chart in memory ") + letter);
    l->addWidget(sbMemory[static_cast<size_t>(m)], 1, m);
  }
  sbMemoryPaste = button("Paste", "sbMemoryPaste", "View memory manager to paste charts");
  TWindowLanguage::SetTag(sbMemoryPaste, 405);
  l->addWidget(sbMemoryPaste, 2, 0, 1, 3);
  return sec;
}

void TAnalyzerForm::BuildMenus(QMainWindow& Window, TViewTools& ViewTools)
{
  // Every action is parented to the window; a tag of 0 or less leaves the action without a
  // language tag, so its text stays as given.
  auto add = [&Window](QMenu* menu, const QString& text, const QString& name, int tag) {
    auto* a = new QAction(text, &Window);
    a->setObjectName(name);
    menu->addAction(a);
    if (tag > 0)
      TWindowLanguage::SetTag(a, tag);
    return a;
  };
  QMenuBar* bar = Window.menuBar();
  QMenu* file = bar->addMenu("File");
  file->setObjectName("File1");
  TWindowLanguage::SetTag(file, 101);
  Open1 = add(file, "Open", "Open1", 102);
  Save1 = add(file, "Save", "Save1", 103);
  file->addSeparator();
  Overlay1 = add(file, "Load sound profile (Ch1)", "Overlay1", 147);
  SaveassoundprofileCh11 = add(file, "Save as sound profile (Ch1)", "SaveassoundprofileCh11", 155);
  file->addSeparator();
  SavePDF1 = add(file, "PDF Export", "SavePDF1", 131);
  Print1 = add(file, "Print", "Print1", 132);
  Clipboard1 = add(file, "Clipboard", "Clipboard1", 133);
  file->addSeparator();
  Quit1 = add(file, "Quit", "Quit1", 134);

  QMenu* unit = bar->addMenu("Unit");
  unit->setObjectName("Unit1");
  TWindowLanguage::SetTag(unit, 148);
  // A QActionGroup is exclusive by default, so checking one of the three units unchecks the other
  // two; none is checked here.
  auto* unitGroup = new QActionGroup(&Window);
  dBFs1 = add(unit, "dBFS", "dBFs1", 0);
  dBFSRMS1 = add(unit, "dBFS RMS", "dBFSRMS1", 0);
  dB1 = add(unit, "SPL dB", "dB1", 0);
  for (QAction* a : {dBFs1, dBFSRMS1, dB1}) {
    a->setCheckable(true);
    unitGroup->addAction(a);
  }

  QMenu* text = bar->addMenu("Text");
  text->setObjectName("Text1");
  for (int k = 0; k < 4; ++k) {
    QAction* a = add(text, QString("CH%1").arg(k + 1), QString("CH%1").arg(k + 1), 0);
    // Qt::Key_F1 + k gives consecutive function keys: CH1 gets Ctrl+F1, CH4 gets Ctrl+F4, and Std
    // below takes Ctrl+F5.
    a->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_F1 + k)));
    CHText[static_cast<size_t>(k)] = a;
  }
  Std1 = add(text, "Std", "Std1", 0);
  Std1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F5));

  // Style and Setup are plain actions on the menu bar with no menu of their own; Setup starts
  // disabled.
  Style1 = bar->addAction("Style");
  Style1->setObjectName("Style1");
  Settings1 = bar->addAction("Setup");
  Settings1->setObjectName("Settings1");
  Settings1->setEnabled(false);

  QMenu* help = bar->addMenu("Help");
  help->setObjectName("HElp1");
  TWindowLanguage::SetTag(help, 135);
  Help2 = add(help, "Help (Web)", "Help2", 136);
  Info1 = add(help, "Info", "Info1", 137);
  SelfTest1 = add(help, "Self-test...", "SelfTest1", 0);

  // The popup belongs to the window but is not on the menu bar.
  ChartPopup = new QMenu(&Window);
  ChartPopup->setObjectName("ChartPopup");
  ClearRTA = add(ChartPopup, "Reset", "ClearRTA", 153);
  ChartPopup->addSeparator();
  for (size_t i = 0; i < SwapPairs.size(); ++i) {
    // Pairs are 0-based, texts 1-based: pair {0, 3} gives the text "CH1 <-> CH4" and the object
    // name "CH1CH4".
    const int a = SwapPairs[i][0] + 1, b = SwapPairs[i][1] + 1;
    Swaps[i] = add(ChartPopup, QString("CH%1 <-> CH%2").arg(a).arg(b), QString("CH%1CH%2").arg(a).arg(b), 0);
  }
  ChartPopup->addSeparator();
  ViewTools.AddChartActions(*ChartPopup);
  ChartPopup->addSeparator();
  // Shares tag 133 with Clipboard1, so both show the same translated text.
  Clipboard2 = add(ChartPopup, "Clipboard", "Clipboard2", 133);
}
