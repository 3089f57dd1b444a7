/*
 * Builds the Measure page: a button column with view and chart-measure groups, room name, Compare,
 * Assessment and CSV, beside a splitter holding the measurement list and the chart of the
 * average's band values. The list shows one of three model tables, chosen by FView. Refresh
 * refills the list and redraws the chart. Ticking a row sets the model's selection at once, but
 * averaging waits for a 500 ms single-shot timer, so a burst of ticks averages only once; the
 * timer then emits Changed(false). FFilling mutes the list's signals while code writes rows, so
 * only user edits reach ItemChanged and RowHit.
 */
#include "room/TRoomMeasureTab.h"

#include "io/ListViewToCSV.h"
#include "room/TRoomChart.h"
#include "room/TRoomRating.h"
#include "widgets/ChartView.h"
#include "widgets/DisplayFormat.h"
#include "widgets/MessageService.h"
#include "widgets/WindowLanguage.h"

#include <qcustomplot.h>

#include <QButtonGroup>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using TWL = TWindowLanguage;

// Each measure's enum value is both its button id and, plus one, its grid row beside the view
// buttons.
constexpr std::array<TChartMeasure, 4> kMeasures{TChartMeasure::RT60, TChartMeasure::EDT, TChartMeasure::C50,
                                                 TChartMeasure::C80};

// The image of the average row: "Ø" on a silver square.
QIcon AverageIcon()
{
  // Filled transparent so the corners outside the rounded square show the row's own background.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x80, 0x80, 0x80));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setBold(true);
  f.setPixelSize(12);
  p.setFont(f);
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromUtf8("\xC3\x98"));
  return QIcon(pm);
}

}  // namespace

TRoomMeasureTab::TRoomMeasureTab(TRT60Model& Model, QWidget* Parent) : QWidget(Parent), FModel(Model)
{
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);

  // ---- the buttons beside list and chart: views and chart measures side by side, so that the column
  // fits the window's smallest height ----
  auto* column = new QGridLayout();
  column->setSpacing(3);
  layout->addLayout(column);
  // A tag of 0 means no language tag. The chart buttons are named from the model instead, and CSV
  // Export keeps its fixed text.
  auto button = [this](const QString& text, const QString& name, int tag, bool checkable) {
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setObjectName(name);
    b->setCheckable(checkable);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (tag > 0)
      TWL::SetTag(b, tag);
    return b;
  };
  auto* heading = new QLabel("Measure", this);
  heading->setObjectName("Label15");
  TWL::SetTag(heading, 548);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  column->addWidget(heading, 0, 0);
  // The chart buttons choose the type of value the chart (and the Meas(f) view) shows.
  auto* type = new QLabel("Type", this);
  type->setObjectName("Label22");
  TWL::SetTag(type, 556);
  type->setFont(bold);
  column->addWidget(type, 0, 1);
  FViewButtons = new QButtonGroup(this);
  FViewButtons->addButton(button("Meas.", "sbListViewZeigeMessungen", 524, true), static_cast<int>(TView::Measurements));
  FViewButtons->addButton(button("Type(f)", "sblistviewAllBand", 583, true), static_cast<int>(TView::AverageBands));
  FViewButtons->addButton(button("Meas(f)", "sbListviewBandValue", 584, true), static_cast<int>(TView::MeasurementBands));
  // button(i) relies on the view ids being 0 to 2, one per row below the heading.
  for (int i = 0; i < 3; ++i)
    column->addWidget(FViewButtons->button(i), 1 + i, 0);
  FViewButtons->button(0)->setChecked(true);
  connect(FViewButtons, &QButtonGroup::idClicked, this, &TRoomMeasureTab::ViewButtonClicked);

  FChartButtons = new QButtonGroup(this);
  for (TChartMeasure m : kMeasures) {
    // Cuts the chart name at '(' for the button text. For example, "RT60(s)" becomes "RT60" and
    // the object name "sbChartRT60". A name without '(' gives indexOf -1, and left(-1) keeps the
    // whole text.
    QString name = QString::fromUtf8(TRT60Model::ChartName(m).data(), static_cast<int>(TRT60Model::ChartName(m).size()));
    name = name.left(name.indexOf('('));
    QToolButton* b = button(name, "sbChart" + name, 0, true);
    b->setToolTip("The measure of the chart (and of the Meas(f) view)");
    FChartButtons->addButton(b, static_cast<int>(m));
    column->addWidget(b, 1 + static_cast<int>(m), 1);
  }
  FChartButtons->button(0)->setChecked(true);
  connect(FChartButtons, &QButtonGroup::idClicked, this,
          [this](int id) { ChartButtonClicked(static_cast<TChartMeasure>(id)); });

  auto* nameLabel = new QLabel("Room name", this);
  nameLabel->setObjectName("lbRoomName");
  TWL::SetTag(nameLabel, 628);
  column->addWidget(nameLabel, 6, 0, 1, 2, Qt::AlignBottom);
  edRoomName = new QLineEdit(QString::fromStdString(FModel.RoomName), this);
  edRoomName->setObjectName("edRoomName");
  edRoomName->setToolTip("Each new measurement's note starts with this name");
  // The model's room name follows every keystroke, not only the end of editing.
  connect(edRoomName, &QLineEdit::textChanged, this, [this](const QString& t) { FModel.RoomName = t.toStdString(); });
  column->addWidget(edRoomName, 7, 0, 1, 2);
  QToolButton* compare = button("Compare", "sbCHartToProjet", 555, false);
  compare->setToolTip("Keep the average of the selected measurements in the compare list");
  connect(compare, &QToolButton::clicked, this, &TRoomMeasureTab::CompareClicked);
  QToolButton* assessment = button("Assessment", "SpeedButton2", 560, false);
  connect(assessment, &QToolButton::clicked, this, &TRoomMeasureTab::AssessmentClicked);
  QToolButton* csv = button("CSV Export", "sbLIstViewCSVExport", 0, false);
  connect(csv, &QToolButton::clicked, this, &TRoomMeasureTab::ExportCsv);
  // A 6-pixel gap before the action buttons. The stretch on row 11 keeps the column packed at the
  // top.
  column->setRowMinimumHeight(8, 6);
  column->addWidget(compare, 9, 0);
  column->addWidget(assessment, 9, 1);
  column->addWidget(csv, 10, 0, 1, 2);
  column->setRowStretch(11, 1);

  // ---- list and chart ----
  auto* right = new QVBoxLayout();
  layout->addLayout(right, 1);
  auto* hint = new QLabel("Tick the measurements that form the average.", this);
  hint->setObjectName("Label7");
  hint->setWordWrap(true);
  TWL::SetTag(hint, 554);
  right->addWidget(hint);
  auto* split = new QSplitter(Qt::Horizontal, this);
  split->setObjectName("MeasureSplitter");
  right->addWidget(split, 1);
  BuildList();
  split->addWidget(lvmessdata);

  ChartMeasure = new TChartView(split);
  ChartMeasure->setObjectName("ChartMeasure");
  split->addWidget(ChartMeasure);
  split->setSizes({45, 55});
  TRoomChart::SetUp(*ChartMeasure, "RT60(s)");
  FSeries = ChartMeasure->AddLineSeries("RT60(s)", QColor(0, 90, 200), Qt::SolidLine, 2);
  // graph(0) is taken to be FSeries. The discs mark each band value along the line.
  ChartMeasure->Plot()->graph(0)->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 6));
  ChartMeasure->SetCursorEnabled(true);
  ChartMeasure->SetCursorSeries(FSeries);
  // The cursor follows FSeries, and ShowCursor writes its position into the top-right corner.
  connect(ChartMeasure, &TChartView::CursorMoved, this, [this](double x, double y, int) { ShowCursor(x, y); });

  FChartPopup = new QMenu(this);
  QAction* clip = FChartPopup->addAction("Clipboard");
  clip->setObjectName("Clipboard_messen");
  TWL::SetTag(clip, 702);
  connect(clip, &QAction::triggered, this, [this] {
    ChartMeasure->CopyToClipboard();
    TMessageService::Information(TWL::Text("Chart copied to clipboard.", 126));
  });
  QAction* autoY = FChartPopup->addAction("Auto yMin/Max");
  autoY->setObjectName("AutoyMinMax1");
  connect(autoY, &QAction::triggered, this, &TRoomMeasureTab::AutoYRange);
  ChartMeasure->Plot()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ChartMeasure->Plot(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { FChartPopup->popup(ChartMeasure->Plot()->mapToGlobal(at)); });

  // Each tick calls start() again, which restarts the countdown, so averaging runs 500 ms after
  // the last tick.
  Timerlistview = new QTimer(this);
  Timerlistview->setObjectName("Timerlistview");
  Timerlistview->setSingleShot(true);
  Timerlistview->setInterval(500);
  connect(Timerlistview, &QTimer::timeout, this, &TRoomMeasureTab::TimerlistviewTimer);
}

void TRoomMeasureTab::BuildList()
{
  lvmessdata = new QTreeWidget(this);
  lvmessdata->setObjectName("lvmessdata");
  lvmessdata->setRootIsDecorated(false);
  lvmessdata->setUniformRowHeights(true);
  lvmessdata->setAllColumnsShowFocus(true);
  lvmessdata->setSelectionMode(QAbstractItemView::SingleSelection);
  lvmessdata->header()->setStretchLastSection(true);
  connect(lvmessdata, &QTreeWidget::itemChanged, this, &TRoomMeasureTab::ItemChanged);
  // Mouse presses and keyboard moves both lead to RowHit, which ignores a repeat of the same row.
  connect(lvmessdata, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item, int) { RowHit(item); });
  connect(lvmessdata, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { RowHit(item); });

  FListPopup = new QMenu(this);
  auto add = [this](const QString& text, const QString& name, int tag, auto handler) {
    QAction* a = FListPopup->addAction(text);
    a->setObjectName(name);
    TWL::SetTag(a, tag);
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  add("Select all items", "PopAll1", 571, [this] { SelectAll(true); });
  add("Deselect all items", "PopDeselect1", 572, [this] { SelectAll(false); });
  add("Note to selected item", "PopNote1", 573, [this] { EditNotes(); });
  FListPopup->addSeparator();
  add("Delete selected item", "PopDel1", 593, [this] { DeleteSelected(); });
  lvmessdata->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lvmessdata, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { FListPopup->popup(lvmessdata->viewport()->mapToGlobal(at)); });
}

// The model builds its table texts with this single character as the decimal mark.
char TRoomMeasureTab::DecimalSeparator() const { return TDisplayFormat::DecimalSeparator().toLatin1(); }

QString TRoomMeasureTab::RoomName() const { return edRoomName->text(); }

// =====================================================================================================
// List
// =====================================================================================================

void TRoomMeasureTab::Refresh(bool Full)
{
  // Restoring compare items may have chosen another chart measure.
  FChartButtons->button(static_cast<int>(FModel.ChartMeasure))->setChecked(true);
  // Full is honoured only in the Measurements view. The band views are always rebuilt because
  // their rows and columns depend on the selection or the measure.
  switch (FView) {
    case TView::Measurements: FillList(FModel.MeasurementTable(DecimalSeparator()), Full); break;
    case TView::AverageBands: FillList(FModel.AverageBandTable(DecimalSeparator()), true); break;
    case TView::MeasurementBands:
      FillList(FModel.MeasurementBandTable(FModel.ChartMeasure, DecimalSeparator()), true);
      break;
  }
  UpdateMeasureChart();
}

void TRoomMeasureTab::FillList(const TListTable& Table, bool Full)
{
  FFilling = true;
  // When only values changed and the shape is unchanged, just row 0, the average row, is
  // rewritten. This keeps the other rows' check boxes and the list's scroll position.
  const bool sameShape = lvmessdata->topLevelItemCount() == static_cast<int>(Table.Rows.size()) &&
                         lvmessdata->columnCount() == static_cast<int>(Table.Columns.size());
  if (!Full && sameShape && !Table.Rows.empty()) {
    ShowRow(lvmessdata->topLevelItem(0), Table.Rows.front(), 0);
    FFilling = false;
    return;
  }
  lvmessdata->clear();
  QStringList headers;
  for (const std::string& c : Table.Columns)
    headers << QString::fromStdString(c);
  lvmessdata->setColumnCount(static_cast<int>(headers.size()));
  lvmessdata->setHeaderLabels(headers);
  // Column widths of each view: the first column, the values, the note.
  const int first = FView == TView::Measurements ? 72 : 65;  // check box and image beside the number
  const int value = FView == TView::Measurements ? 75 : FView == TView::AverageBands ? 55 : 45;
  for (int c = 0; c < lvmessdata->columnCount(); ++c)
    lvmessdata->setColumnWidth(c, c == 0 ? first : value);
  if (FView == TView::Measurements)
    lvmessdata->setColumnWidth(lvmessdata->columnCount() - 1, 500);
  for (std::size_t i = 0; i < Table.Rows.size(); ++i) {
    auto* item = new QTreeWidgetItem(lvmessdata);
    if (Table.CheckBoxes)
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    ShowRow(item, Table.Rows[i], static_cast<int>(i));
  }
  FFilling = false;
}

void TRoomMeasureTab::ShowRow(QTreeWidgetItem* Item, const TListRow& Row, int Index)
{
  Item->setText(0, QString::fromStdString(Row.Caption));
  for (std::size_t c = 0; c < Row.SubItems.size(); ++c) {
    Item->setText(static_cast<int>(c) + 1, QString::fromStdString(Row.SubItems[c]));
    // In the Measurements view the last sub-item (the note) is left aligned; all numbers are right
    // aligned.
    Item->setTextAlignment(static_cast<int>(c) + 1,
                           c + 1 == Row.SubItems.size() && FView == TView::Measurements ? Qt::AlignLeft | Qt::AlignVCenter
                                                                                         : Qt::AlignRight | Qt::AlignVCenter);
  }
  // Setting a check state on an item without the flag would give it a check box, so rows of tables
  // without boxes are skipped.
  if (Item->flags() & Qt::ItemIsUserCheckable)
    Item->setCheckState(0, Row.Checked ? Qt::Checked : Qt::Unchecked);
  if (FView != TView::Measurements)
    return;
  // The average row silver with its image; a measurement with a rejected broadband fit red with a warning.
  QBrush background, foreground;
  QIcon icon;
  // Row 0 is the average. Valid measurement rows fall through with empty brushes and icon, which
  // reset any colours and icon the item had before.
  if (Index == 0) {
    background = QColor(0xC0, 0xC0, 0xC0);
    foreground = QColor(Qt::black);
    icon = AverageIcon();
  } else if (!FModel.FitsValid(Index)) {
    background = QColor(0xFF, 0x00, 0x00);
    foreground = QColor(Qt::white);
    icon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    Item->setToolTip(0, "A decay fit of this measurement was not accepted (EDT, T20 or T30)");
  }
  Item->setIcon(0, icon);
  for (int c = 0; c < lvmessdata->columnCount(); ++c) {
    Item->setBackground(c, background);
    Item->setForeground(c, foreground);
  }
}

// Goes through the same handler as a click, so the view change is emitted too.
void TRoomMeasureTab::ShowMeasurementsView()
{
  FViewButtons->button(static_cast<int>(TView::Measurements))->setChecked(true);
  ViewButtonClicked(static_cast<int>(TView::Measurements));
}

// Resets view and measure in both buttons and model, without emitting anything.
void TRoomMeasureTab::ResetButtons()
{
  FViewButtons->button(static_cast<int>(TView::Measurements))->setChecked(true);
  FView = TView::Measurements;
  FChartButtons->button(static_cast<int>(TChartMeasure::RT60))->setChecked(true);
  FModel.ChartMeasure = TChartMeasure::RT60;
}

void TRoomMeasureTab::ViewButtonClicked(int View)
{
  const auto view = static_cast<TView>(View);
  // The band views need a selected measurement. Otherwise the message is shown, the Measurements
  // button is checked again and that view is emitted through ShowMeasurementsView.
  if (view != TView::Measurements && !FModel.AnySelected()) {
    TMessageService::Information(view == TView::AverageBands ? TWL::Text("Select first a measurement.", 610)
                                                             : TWL::Text("First, select a measurement.", 610));
    ShowMeasurementsView();
    return;
  }
  FView = view;
  emit Changed(true);
}

void TRoomMeasureTab::ChartButtonClicked(TChartMeasure Measure)
{
  FModel.ChartMeasure = Measure;
  // Only the Meas(f) list depends on the chart measure, so only then is a full change emitted;
  // otherwise just the chart is redrawn.
  if (FView == TView::MeasurementBands)
    emit Changed(true);
  else
    UpdateMeasureChart();
}

void TRoomMeasureTab::PressChartButton(TChartMeasure Measure)
{
  FChartButtons->button(static_cast<int>(Measure))->setChecked(true);
  ChartButtonClicked(Measure);
}

void TRoomMeasureTab::RowHit(QTreeWidgetItem* Item)
{
  if (FFilling || FView != TView::Measurements || !Item)
    return;
  const int row = lvmessdata->indexOfTopLevelItem(Item);
  // FCurrentRow makes CurrentChanged fire only when the row really changes.
  if (row == FCurrentRow)
    return;
  FCurrentRow = row;
  emit CurrentChanged();
}

void TRoomMeasureTab::ItemChanged(QTreeWidgetItem* Item, int Column)
{
  // itemChanged also fires for text and colour changes. Only user changes to column 0, the check
  // box, in the Measurements view count.
  if (FFilling || Column != 0 || FView != TView::Measurements)
    return;
  // The row index equals the measurement number, because row 0 is the average.
  const int row = lvmessdata->indexOfTopLevelItem(Item);
  FModel.SetSelected(row, Item->checkState(0) == Qt::Checked);
  RowHit(Item);
  Timerlistview->start();
}

void TRoomMeasureTab::TimerlistviewTimer()
{
  if (FRefreshing) {  // a message box of the running refresh lets events in: try again afterwards
    Timerlistview->start();
    return;
  }
  FRefreshing = true;
  const TAverageStatus status = FModel.UpdateAverage();
  if (status != TAverageStatus::Ok)
    ShowAverageStatus(status);
  // false: the row count has not changed, so a refresh may rewrite only the average row.
  emit Changed(false);
  FRefreshing = false;
}

void TRoomMeasureTab::ShowAverageStatus(TAverageStatus Status)
{
  if (Status != TAverageStatus::Ok)
    TMessageService::Error(QString::fromStdString(TRT60Model::AverageStatusText(Status)));
}

// =====================================================================================================
// Popup commands
// =====================================================================================================

void TRoomMeasureTab::SelectAll(bool Selected)
{
  // The loop starts at 1 to skip the average row. FFilling keeps ItemChanged from restarting the
  // timer for each row, so it is started once at the end.
  FModel.SelectAll(Selected);
  if (FView == TView::Measurements) {
    FFilling = true;
    for (int i = 1; i < lvmessdata->topLevelItemCount(); ++i)
      lvmessdata->topLevelItem(i)->setCheckState(0, Selected ? Qt::Checked : Qt::Unchecked);
    FFilling = false;
  }
  Timerlistview->start();
}

void TRoomMeasureTab::EditNotes()
{
  // Asks for each selected measurement in turn. Cancel stops the remaining ones, but notes already
  // entered stay, and the change is emitted either way.
  for (int i = 1; i <= FModel.MeasurementCount(); ++i) {
    if (!FModel.Messdaten()[static_cast<std::size_t>(i)].boDataSelected)
      continue;
    QString note = QString::fromStdString(FModel.Messdaten()[static_cast<std::size_t>(i)].stTExt);
    if (!TMessageService::Instance().InputQuery(TWL::Text("Item:", 589) + QString::number(i),
                                               TWL::Text("Comment to measurement ", 590), note))
      break;
    FModel.SetNote(i, note.toStdString());
  }
  emit Changed(true);
}

void TRoomMeasureTab::DeleteSelected()
{
  bool deleted = false;
  // Walks downward, so if a deletion renumbers later measurements, those have already been
  // visited. Declined measurements are kept.
  for (int i = FModel.MeasurementCount(); i >= 1; --i) {
    if (!FModel.Messdaten()[static_cast<std::size_t>(i)].boDataSelected)
      continue;
    if (!TMessageService::Confirm(TWL::Text("Delete measurement #", 606) + QString::number(i) + " ?"))
      continue;
    // The refresh timer reports what the averaging finds, once, after the last deletion.
    FModel.DeleteMeasurement(i);
    deleted = true;
  }
  if (!deleted)
    return;
  // With -1, the next RowHit emits even for the same row index.
  FCurrentRow = -1;
  emit Changed(true);
  emit CurrentChanged();
  // Averaging only runs while measurements remain.
  if (FModel.MeasurementCount() > 0)
    Timerlistview->start();
}

void TRoomMeasureTab::ExportCsv()
{
  const QString name =
      TMessageService::SaveFileNameWithSuffix("CSV Export", QString(), "CSV (*.csv);;All (*.*)", ".csv");
  // An empty name means the dialog was cancelled.
  if (name.isEmpty())
    return;
  TListTable table;
  // The table is built fresh from the model for the current view, so the file matches the list,
  // with ";" between fields.
  switch (FView) {
    case TView::Measurements: table = FModel.MeasurementTable(DecimalSeparator()); break;
    case TView::AverageBands: table = FModel.AverageBandTable(DecimalSeparator()); break;
    case TView::MeasurementBands: table = FModel.MeasurementBandTable(FModel.ChartMeasure, DecimalSeparator()); break;
  }
  try {
    ListViewToCSV(table, name.toStdString(), ";");
  } catch (const std::exception& e) {
    TMessageService::Error(TWL::Text("Error saving CSV file!", 605) + "\n" + QString::fromStdString(e.what()));
    return;
  }
  TMessageService::Information(TWL::Text("CSV file saved.", 604));
}

// =====================================================================================================
// Chart
// =====================================================================================================

void TRoomMeasureTab::UpdateMeasureChart()
{
  const tMessdatensatz& avg = FModel.Average();
  const TChartMeasure measure = FModel.ChartMeasure;
  const QString title = QString::fromUtf8(TRT60Model::ChartName(measure).data(),
                                          static_cast<int>(TRT60Model::ChartName(measure).size()));
  ChartMeasure->SetSeriesTitle(FSeries, title);
  ChartMeasure->SetLevelTitle(title);
  // The target band is removed and added again so it follows the current measure and room type.
  if (FBand >= 0)
    ChartMeasure->RemoveColorBand(FBand);
  FBand = TRoomChart::AddTargetBand(*ChartMeasure, measure, FModel.RoomType());
  // With no measurements the line and the cursor text are cleared, but the target band still
  // shows.
  if (FModel.MeasurementCount() == 0) {
    ChartMeasure->ClearSeries(FSeries);
    ChartMeasure->SetAnnotation(TChartView::TCorner::TopRight, QString());
    ChartMeasure->Redraw();
    return;
  }
  // Band frequencies and T20 values must pair one to one; otherwise nothing is drawn and an error
  // is reported.
  if (avg.FrArr.size() != avg.t20arr.size()) {
    ChartMeasure->ClearSeries(FSeries);
    ChartMeasure->Redraw();
    TMessageService::Error("Internal error: Chart average - Array length issue!");
    return;
  }
  const std::vector<float> values = FModel.AverageBandValues(measure);
  QVector<double> x, y;
  // Pairs each frequency with its value, stopping at the shorter of the two lists.
  for (std::size_t b = 0; b < avg.FrArr.size() && b < values.size(); ++b) {
    x << avg.FrArr[b];
    y << values[b];
  }
  ChartMeasure->SetSeriesData(FSeries, x, y);
  TRoomChart::SetMeasureRange(*ChartMeasure, measure, y);
  ChartMeasure->Redraw();
}

// Widens the visible values to whole numbers. For example, 0.42 to 1.87 gives 0 to 2. A single
// value of 1.0 gives 1 to 1, which is raised to 1 to 2 so the range is never empty.
void TRoomMeasureTab::AutoYRange()
{
  double lo = 0, hi = 0;
  if (!ChartMeasure->VisibleValueRange(lo, hi))
    return;
  lo = std::floor(lo);
  hi = std::ceil(hi);
  if (hi <= lo)
    hi = lo + 1;
  ChartMeasure->SetLevelRange(lo, hi);
  ChartMeasure->Redraw();
}

// x is rounded to a whole number and y is shown with two decimals.
void TRoomMeasureTab::ShowCursor(double x, double y)
{
  ChartMeasure->SetAnnotation(TChartView::TCorner::TopRight,
                              "x:" + QString::number(std::lround(x)) + " / y:" + TDisplayFormat::Fixed(y, 15, 2));
  ChartMeasure->RedrawData();
}
