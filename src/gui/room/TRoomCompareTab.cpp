/*
 * Shows the model's compare items in a checkable list above a chart with one line per item.
 * Rebuild is the full refresh after the set of items changes: it refills the list and recreates
 * every series. The shared rule is that list row, chart series and compare item all have the same
 * index. Checked items are drawn and unchecked ones are fully transparent. The popup commands
 * change the model first and then refresh either the list, the chart or both. The y-axis buttons
 * and "Auto y-Min/Max" move only the value range.
 */
#include "room/TRoomCompareTab.h"

#include "room/TRoomChart.h"
#include "widgets/ChartView.h"
#include "widgets/DisplayFormat.h"
#include "widgets/MessageService.h"
#include "widgets/WindowLanguage.h"

#include <qcustomplot.h>

#include <QGridLayout>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using TWL = TWindowLanguage;

// Colours of the compare lines, in turn.
QColor SeriesColor(int Row)
{
  static const std::array<QColor, 8> colors{QColor(0, 90, 200),  QColor(220, 60, 20), QColor(0, 150, 60),
                                            QColor(150, 40, 170), QColor(200, 150, 0), QColor(0, 160, 180),
                                            QColor(120, 80, 40),  QColor(90, 90, 90)};
  // Colours repeat after eight items, so item 8 draws in the colour of item 0.
  return colors[static_cast<size_t>(Row) % colors.size()];
}

}  // namespace

TRoomCompareTab::TRoomCompareTab(TRT60Model& Model, QWidget* Parent) : QWidget(Parent), FModel(Model)
{
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* split = new QSplitter(Qt::Vertical, this);
  layout->addWidget(split, 1);

  lvProject = new QTreeWidget(split);
  lvProject->setObjectName("lvProject");
  lvProject->setRootIsDecorated(false);
  lvProject->setUniformRowHeights(true);
  lvProject->setAllColumnsShowFocus(true);
  lvProject->header()->setStretchLastSection(true);
  connect(lvProject, &QTreeWidget::itemChanged, this, &TRoomCompareTab::ItemChanged);
  split->addWidget(lvProject);

  auto* chartRow = new QWidget(split);
  auto* row = new QHBoxLayout(chartRow);
  row->setContentsMargins(0, 0, 0, 0);
  ChartProject = new TChartView(chartRow);
  ChartProject->setObjectName("ChartProject");
  TRoomChart::SetUp(*ChartProject, QString());
  ChartProject->SetCursorEnabled(true);
  // The cursor readout shows x rounded to a whole number and y with two decimals in the top right
  // corner.
  connect(ChartProject, &TChartView::CursorMoved, this, [this](double x, double y, int) {
    ChartProject->SetAnnotation(TChartView::TCorner::TopRight,
                                "x:" + QString::number(std::lround(x)) + " / y:" + TDisplayFormat::Fixed(y, 15, 2));
    ChartProject->RedrawData();
  });
  row->addWidget(ChartProject, 1);
  // The spin buttons of the y axis: maximum up and down, minimum up and down.
  auto* spins = new QVBoxLayout();
  spins->setSpacing(2);
  // Each button moves one axis limit by one whole unit: "maximum" picks the upper limit, and
  // "direction" picks up or down.
  auto spin = [&](Qt::ArrowType arrow, const QString& name, const QString& hint, bool maximum, int direction) {
    auto* b = new QToolButton(chartRow);
    b->setArrowType(arrow);
    b->setObjectName(name);
    b->setToolTip(hint);
    connect(b, &QToolButton::clicked, this, [this, maximum, direction] { StepY(maximum, direction); });
    spins->addWidget(b);
  };
  spin(Qt::UpArrow, "sbYMaxUp", "y maximum up", true, 1);
  spin(Qt::DownArrow, "sbYMaxDown", "y maximum down", true, -1);
  spins->addStretch(1);
  spin(Qt::UpArrow, "sbYMinUp", "y minimum up", false, 1);
  spin(Qt::DownArrow, "sbYMinDown", "y minimum down", false, -1);
  row->addLayout(spins);
  split->addWidget(chartRow);
  // The chart gets twice the height of the list when the splitter shares out space.
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 2);
  BuildPopups();
  Rebuild();
}

void TRoomCompareTab::BuildPopups()
{
  FListPopup = new QMenu(this);
  // Tag 0 leaves the action without a language tag, so its text is never translated.
  auto add = [this](QMenu* menu, const QString& text, const QString& name, int tag, auto handler) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    if (tag > 0)
      TWL::SetTag(a, tag);
    connect(a, &QAction::triggered, this, handler);
  };
  add(FListPopup, "Note", "ProjektNote1", 559, [this] { EditNotes(); });
  add(FListPopup, "Delete item", "ProjektDelItem", 577, [this] { DeleteItems(); });
  add(FListPopup, "Clear all items", "ProjektClearall1", 578, [this] { ClearAll(); });
  FListPopup->addSeparator();
  add(FListPopup, "Show selected", "Showselected1", 580, [this] { ShowSelected(); });
  add(FListPopup, "Show all", "Showall2", 579, [this] { ShowAll(); });
  lvProject->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lvProject, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { FListPopup->popup(lvProject->viewport()->mapToGlobal(at)); });

  FChartPopup = new QMenu(this);
  add(FChartPopup, "Auto y-Min/Max", "AutoyMinMax2", 0, [this] { AutoYRange(); });
  add(FChartPopup, "Marks", "Marks1", 0, [this] { ToggleMarks(); });
  add(FChartPopup, "Clipboard", "Clipboard1", 702, [this] {
    ChartProject->CopyToClipboard();
    TMessageService::Information(TWL::Text("Chart copied to clipboard.", 126));
  });
  ChartProject->Plot()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ChartProject->Plot(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { FChartPopup->popup(ChartProject->Plot()->mapToGlobal(at)); });
}

bool TRoomCompareTab::AddCompareItem(const TCompareFields& Proposal)
{
  QString note = QString::fromStdString(Proposal.Note);
  // The caption numbers the item that is about to be added, counting from 1.
  const QString caption =
      TWL::Text("Note for compare item ", 587) + QString::number(FModel.CompareItems().size() + 1);
  // Cancelling the note dialog adds nothing and returns false.
  if (!TMessageService::Instance().InputQuery(caption, TWL::Text("Input", 588), note))
    return false;
  FModel.AddCompareItem(note.toStdString(), Proposal.ChartName, Proposal.Source);
  Rebuild();
  return true;
}

void TRoomCompareTab::Rebuild()
{
  FillList();
  // Series are created in the model's item order, which keeps series index equal to item index for
  // ShowSelected, DrawMarks and ItemChanged.
  ChartProject->RemoveAllSeries();
  const auto& items = FModel.CompareItems();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TCompareItem& c = items[i];
    const int s = ChartProject->AddLineSeries(QString::fromStdString(FModel.CompareSeriesTitle(static_cast<int>(i))),
                                              SeriesColor(static_cast<int>(i)), Qt::SolidLine, 2);
    QVector<double> x(c.Freq.begin(), c.Freq.end()), y(c.Values.begin(), c.Values.end());
    ChartProject->SetSeriesData(s, x, y);
    ChartProject->SetTransparency(s, c.Checked ? 0 : 100);
    // The first series sets the value range and each later one can only widen it, so the axis ends
    // up covering all items, unchecked ones included.
    GrowYRange(s);
  }
  if (items.empty())
    TRoomChart::SetRange(*ChartProject, 0.0, 1.0);
  DrawMarks();
  ChartProject->Redraw();
}

void TRoomCompareTab::FillList()
{
  // setCheckState below emits itemChanged; FFilling makes ItemChanged ignore those signals so that
  // filling the list does not write back to the model.
  FFilling = true;
  lvProject->clear();
  const TListTable table = FModel.CompareTable(TDisplayFormat::DecimalSeparator().toLatin1());
  QStringList headers;
  for (const std::string& c : table.Columns)
    headers << QString::fromStdString(c);
  lvProject->setColumnCount(static_cast<int>(headers.size()));
  lvProject->setHeaderLabels(headers);
  // Only the first nine columns get preset widths; any further columns keep the default width.
  const std::array<int, 9> widths{40, 280, 50, 55, 60, 60, 50, 60, 60};
  for (int c = 0; c < lvProject->columnCount() && c < static_cast<int>(widths.size()); ++c)
    lvProject->setColumnWidth(c, widths[static_cast<size_t>(c)]);
  for (const TListRow& r : table.Rows) {
    auto* item = new QTreeWidgetItem(lvProject);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setText(0, QString::fromStdString(r.Caption));
    for (std::size_t c = 0; c < r.SubItems.size(); ++c)
      item->setText(static_cast<int>(c) + 1, QString::fromStdString(r.SubItems[c]));
    item->setCheckState(0, r.Checked ? Qt::Checked : Qt::Unchecked);
  }
  FFilling = false;
}

void TRoomCompareTab::ItemChanged(QTreeWidgetItem* Item, int Column)
{
  if (FFilling || Column != 0)
    return;
  // The row index is the compare item index, because FillList adds rows in model order.
  FModel.SetCompareChecked(lvProject->indexOfTopLevelItem(Item), Item->checkState(0) == Qt::Checked);
  ShowSelected();
}

void TRoomCompareTab::GrowYRange(int Series)
{
  const QVector<double> y = ChartProject->YValues(Series);
  if (y.isEmpty())
    return;
  const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
  // Whole-unit bounds: values 0.42 … 1.87 give bottom 0 and top 2.
  double top = std::floor(*hi) + 1.0, bottom = std::trunc(*lo);
  if (Series > 0) {
    top = std::max(top, ChartProject->LevelMaximum());
    bottom = std::min(bottom, ChartProject->LevelMinimum());
  }
  TRoomChart::SetRange(*ChartProject, bottom, top);
}

// =====================================================================================================
// Commands
// =====================================================================================================

void TRoomCompareTab::EditNotes()
{
  const auto& items = FModel.CompareItems();
  // Only checked items are asked about; Cancel skips the rest but keeps the notes already entered.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].Checked)
      continue;
    QString note = QString::fromStdString(items[i].Note);
    if (!TMessageService::Instance().InputQuery(TWL::Text("Note to item ", 587) + QString::number(i + 1),
                                               TWL::Text("Input", 588), note))
      break;
    FModel.SetCompareNote(static_cast<int>(i), note.toStdString());
  }
  FillList();
}

void TRoomCompareTab::DeleteItems()
{
  // Deleting from the end keeps the indices of the items not yet visited valid.
  for (int i = static_cast<int>(FModel.CompareItems().size()) - 1; i >= 0; --i)
    if (FModel.CompareItems()[static_cast<size_t>(i)].Checked)
      FModel.DeleteCompareItem(i);
  Rebuild();
}

void TRoomCompareTab::ClearAll()
{
  FModel.ClearCompareItems();
  Rebuild();
}

void TRoomCompareTab::ShowSelected()
{
  const auto& items = FModel.CompareItems();
  // Loops over the smaller of series count and item count, so a mismatch never indexes past
  // either.
  for (int s = 0; s < ChartProject->SeriesCount() && s < static_cast<int>(items.size()); ++s)
    ChartProject->SetTransparency(s, items[static_cast<size_t>(s)].Checked ? 0 : 100);
  DrawMarks();
  AutoYRange();
}

void TRoomCompareTab::ShowAll()
{
  for (int i = 0; i < static_cast<int>(FModel.CompareItems().size()); ++i)
    FModel.SetCompareChecked(i, true);
  FillList();
  ShowSelected();
}

void TRoomCompareTab::ToggleMarks()
{
  FMarks = !FMarks;
  DrawMarks();
  ChartProject->Redraw();
}

void TRoomCompareTab::DrawMarks()
{
  QCustomPlot* plot = ChartProject->Plot();
  // The marks from the last call are removed first, so repeated calls do not pile up labels.
  for (QCPItemText* t : FMarkItems)
    plot->removeItem(t);
  FMarkItems.clear();
  if (!FMarks)
    return;
  const auto& items = FModel.CompareItems();
  for (int s = 0; s < ChartProject->SeriesCount() && s < static_cast<int>(items.size()); ++s) {
    if (!items[static_cast<size_t>(s)].Checked)
      continue;
    // Each point of a checked series gets a label with its value, placed just above the point in
    // the series colour.
    for (int j = 0; j < ChartProject->PointCount(s); ++j) {
      auto* t = new QCPItemText(plot);
      t->position->setCoords(ChartProject->X(s, j), ChartProject->Y(s, j));
      t->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
      t->setText(TDisplayFormat::Fixed(ChartProject->Y(s, j), 4, 2));
      t->setColor(ChartProject->SeriesColor(s));
      t->setClipToAxisRect(true);
      FMarkItems.push_back(t);
    }
  }
}

void TRoomCompareTab::AutoYRange()
{
  double lo = 0, hi = 0;
  // When the chart reports no visible value range, the axis stays as it is.
  if (!ChartProject->VisibleValueRange(lo, hi))
    return;
  // The visible range 0.42 … 1.87 becomes 0 … 2.
  TRoomChart::SetRange(*ChartProject, std::trunc(lo), std::trunc(hi) + 1.0);
  ChartProject->Redraw();
}

void TRoomCompareTab::StepY(bool Maximum, int Direction)
{
  double lo = ChartProject->LevelMinimum(), hi = ChartProject->LevelMaximum();
  double& v = Maximum ? hi : lo;
  // Steps to the next whole number in that direction: a maximum of 2.5 goes to 3 when raised, or
  // to 2 when lowered.
  v = Direction > 0 ? std::floor(v) + 1.0 : std::ceil(v) - 1.0;
  // A step that would make the maximum meet or pass the minimum is refused, and the axis stays as
  // it was.
  if (hi <= lo)
    return;
  TRoomChart::SetRange(*ChartProject, lo, hi);
  ChartProject->Redraw();
}
