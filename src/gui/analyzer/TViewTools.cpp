/*
 * Builds the controls that change how the analyzer chart is shown, and keeps FStored, a float copy
 * of every chart series that the offset sliders and channel swaps start from. The constructor
 * creates the tool row, four offset sliders with a shared reset popup, and the hide and cursor
 * controls; the caller places the two layouts. The handlers write straight to the chart from
 * FDisplay.Chart() and, for layout and hidden channels, to IniData. A hidden channel's bars get
 * transparency 100, a visible one VisibleTransparency. An offset redraws a channel as its stored Y
 * minus the slider value, so it only has an effect once StoreChartData has filled FStored.
 */
#include "analyzer/TViewTools.h"

#include "analyzer/TAnalyzerControl.h"
#include "analyzer/TAnalyzerDisplay.h"
#include "io/ini_data.h"
#include "widgets/ChartView.h"
#include "widgets/WindowLanguage.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>

TViewTools::TViewTools(TAnalyzerDisplay& Display, const TAnalyzerControl& Analyzer, QWidget* Parent)
    : QObject(Parent), FDisplay(Display), FAnalyzer(Analyzer)
{
  // Created before the first MakeTool call, because MakeTool appends each button to this row; it
  // gets no parent here and is placed by the window through ToolRow().
  FToolRow = new QHBoxLayout();
  FToolRow->setSpacing(3);
  auto* barFormat = new QLabel("Bar char format", Parent);
  barFormat->setObjectName("Label7");
  TWindowLanguage::SetTag(barFormat, 108);
  FToolRow->addWidget(barFormat);
  sbChartSetStd = MakeTool("Std", "sbChartSetStd", "Standard", Parent);
  sbChartSetSide = MakeTool("Side", "sbChartSetSide", "Side by side", Parent);
  sbChartSet3D = MakeTool("3D", "sbChartSet3D", "3D view", Parent);
  // The group keeps exactly one of the three layout buttons down. All three go to the one handler,
  // which tells the layouts apart by comparing the button it is given.
  auto* layoutGroup = new QButtonGroup(this);
  layoutGroup->setExclusive(true);
  for (QToolButton* b : {sbChartSetStd, sbChartSetSide, sbChartSet3D}) {
    layoutGroup->addButton(b);
    connect(b, &QToolButton::clicked, this, [this, b](bool) { sbChartSetStdClick(b); });
  }
  FToolRow->addSpacing(12);
  for (int k = 0; k < 4; ++k) {
    // One checkable button per channel, labelled 1 to 4; down means the channel's bars are hidden.
    QToolButton* b = MakeTool(QString::number(k + 1), QString("sbRTA%1Hide").arg(k + 1),
                              QString("Hide chart of input %1").arg(k + 1), Parent);
    // The text takes the channel's series colour so each button matches its bars; the checked
    // style greys it out while the channel is hidden.
    b->setStyleSheet(QString("QToolButton { color: %1; background: #1a1a1a; }"
                             "QToolButton:checked { color: #606060; background: #3a3a3a; }")
                         .arg(TAnalyzerDisplay::SeriesColors[static_cast<size_t>(k)].name()));
    connect(b, &QToolButton::clicked, this, [this, k](bool) { sbRTA1HideClick(k); });
    sbRTAHide[static_cast<size_t>(k)] = b;
  }
  FToolRow->addSpacing(12);
  sbCursorOnOff = MakeTool("Cursor", "sbCursorOnOff", "View cursor for selected channel", Parent);
  connect(sbCursorOnOff, &QToolButton::clicked, this, [this](bool) { sbCursorOnOffClick(); });
  cbCursorChannel = new QComboBox(Parent);
  cbCursorChannel->setObjectName("cbCursorChannel");
  cbCursorChannel->addItems({"Ch1", "Ch2", "Ch3", "Ch4"});
  cbCursorChannel->setToolTip("Select input channel");
  FToolRow->addWidget(cbCursorChannel);
  // activated fires only on a choice made by the user, not on setCurrentIndex, so
  // SelectCursorChannel has to call the handler itself.
  connect(cbCursorChannel, qOverload<int>(&QComboBox::activated), this, [this](int) { cbCursorChannelChange(); });
  FToolRow->addStretch(1);

  // Offsets of the four channels.
  auto* offsets = new QGridLayout();
  offsets->setSpacing(1);
  FOffsetPopup = new QMenu(Parent);
  FOffsetPopup->setObjectName("OffsetPopup");
  for (int k = 0; k < 4; ++k) {
    const QString colour = TAnalyzerDisplay::SeriesColors[static_cast<size_t>(k)].name();
    QSlider* s = new QSlider(Qt::Vertical, Parent);
    s->setObjectName(QString("trOffset%1").arg(k + 1));
    // Starts at -20 ... 20; SetOffsetRange widens it once the window is first activated.
    s->setRange(-20, 20);
    s->setValue(0);
    // trOffsetChange subtracts the value, so a larger value moves the bars down. Inverting puts
    // the maximum at the bottom, so dragging the handle down by 5 raises the value to 5 and lowers
    // the bars by 5, the same way the handle moved.
    s->setInvertedAppearance(true);
    s->setTickPosition(QSlider::NoTicks);
    s->setStyleSheet(QString("QSlider::groove:vertical { background: #5a6068; width: 4px; border-radius: 2px; }"
                             "QSlider::handle:vertical { background: %1; border: 1px solid #303030; height: 10px;"
                             " margin: 0 -5px; border-radius: 3px; }")
                         .arg(colour));
    s->setToolTip(QString("Move chart of input %1 in y direction. Press right mouse button for popup menu").arg(k + 1));
    // With a custom policy a right click emits customContextMenuRequested, which opens the shared
    // offset popup at the pointer.
    s->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* name = new QLabel(QString::number(k + 1), Parent);
    name->setAlignment(Qt::AlignCenter);
    name->setStyleSheet(QString("QLabel { color: %1; background: #101010; }").arg(colour));
    offsets->addWidget(name, 0, k);
    offsets->addWidget(s, 1, k, Qt::AlignHCenter);
    // valueChanged also fires on setValue from the program, so ResetOffsets and the popup's reset
    // entries redraw the bars too.
    connect(s, &QSlider::valueChanged, this, [this, k](int) { trOffsetChange(k); });
    connect(s, &QWidget::customContextMenuRequested, this,
            [this, s](const QPoint& pos) { FOffsetPopup->exec(s->mapToGlobal(pos)); });
    trOffset[static_cast<size_t>(k)] = s;
  }
  FOffsetColumn = offsets;
  const char* offsetNames[4] = {"Ch1Offset01", "Ch2Offset0", "Ch3Offset01", "Ch4Offset01"};
  for (int c = 0; c < 4; ++c) {
    auto* a = new QAction(QString("Ch%1 Offset 0").arg(c + 1), FOffsetPopup);
    a->setObjectName(offsetNames[c]);
    FOffsetPopup->addAction(a);
    // Setting 0 goes through valueChanged, so trOffsetChange redraws that channel from its stored
    // data.
    connect(a, &QAction::triggered, this, [this, c] { trOffset[static_cast<size_t>(c)]->setValue(0); });
  }
  auto* allOffsets = new QAction("All Ch Offset 0", FOffsetPopup);
  allOffsets->setObjectName("AllOffset01");
  TWindowLanguage::SetTag(allOffsets, 154);
  FOffsetPopup->addAction(allOffsets);
  connect(allOffsets, &QAction::triggered, this, &TViewTools::ResetOffsets);
}

// Each button is checkable and appended to FToolRow, so the order of the calls is the order on
// screen.
QToolButton* TViewTools::MakeTool(const QString& Text, const QString& Name, const QString& Hint, QWidget* Parent)
{
  auto* b = new QToolButton(Parent);
  b->setText(Text);
  b->setObjectName(Name);
  b->setToolTip(Hint);
  b->setCheckable(true);
  FToolRow->addWidget(b);
  return b;
}

void TViewTools::AddChartActions(QMenu& Popup)
{
  // A tag of 0 means the entry gets no language tag and keeps its English text.
  auto add = [&](const QString& text, const QString& name, int tag, void (TViewTools::*handler)()) {
    auto* a = new QAction(text, &Popup);
    a->setObjectName(name);
    if (tag > 0)
      TWindowLanguage::SetTag(a, tag);
    Popup.addAction(a);
    connect(a, &QAction::triggered, this, handler);
  };
  add("Transparency on", "ransparancy1", 151, &TViewTools::ransparancy1Click);
  add("Transparency off", "ransparancyoff1", 152, &TViewTools::ransparancyoff1Click);
  Popup.addSeparator();
  add("y/2", "y21", 0, &TViewTools::y21Click);
  add("y*2", "y22", 0, &TViewTools::y22Click);
  add("y-Auto", "yAuto1", 0, &TViewTools::yAuto1Click);
  add("xy Default", "Default1", 150, &TViewTools::yStd1Click);
}

// RTA_BarType 1 selects the side-by-side layout, 2 the 3D one, and any other value the standard
// one. setChecked does not emit clicked, so the layout handler is called directly.
void TViewTools::RestoreFromSettings()
{
  QToolButton* layout = IniData.RTA_BarType == 1   ? sbChartSetSide
                        : IniData.RTA_BarType == 2 ? sbChartSet3D
                                                   : sbChartSetStd;
  layout->setChecked(true);
  // This handler applies visible transparency according to the hide buttons as they are now; the
  // loop below then sets every channel explicitly, so hidden channels still end at 100.
  sbChartSetStdClick(layout);
  TChartView* chart = FDisplay.Chart();
  for (int k = 0; k < 4; ++k) {
    // Bit k of RTA_Hide hides channel k. For example, a mask of 5 (binary 101) hides Ch1 and Ch3.
    const bool hidden = (IniData.RTA_Hide >> k) & 1;
    sbRTAHide[static_cast<size_t>(k)]->setChecked(hidden);
    chart->SetTransparency(k, hidden ? 100 : VisibleTransparency(k));
  }
}

// The inverse of RestoreFromSettings. For example, with the buttons of Ch2 and Ch4 down, the mask
// is 2 + 8 = 10.
void TViewTools::SaveHideFlags() const
{
  int mask = 0;
  for (int k = 0; k < 4; ++k)
    if (sbRTAHide[static_cast<size_t>(k)]->isChecked())
      mask |= 1 << k;
  IniData.RTA_Hide = mask;
}

// Channel is 0 ... 3 and indexes the slider array without a check.
int TViewTools::OffsetPosition(int Channel) const { return trOffset[static_cast<size_t>(Channel)]->value(); }

std::array<int, 4> TViewTools::OffsetPositions() const
{
  return {OffsetPosition(0), OffsetPosition(1), OffsetPosition(2), OffsetPosition(3)};
}

// setValue emits valueChanged only when the value changes, so only sliders that were off 0 redraw
// their channel.
void TViewTools::ResetOffsets()
{
  for (QSlider* s : trOffset)
    s->setValue(0);
}

// setRange pulls a current value that falls outside the new range into it, which emits
// valueChanged and redraws that channel.
void TViewTools::SetOffsetRange(int Minimum, int Maximum)
{
  for (QSlider* s : trOffset)
    s->setRange(Minimum, Maximum);
}

// Channel 0 ... 3 becomes FCursorChannel 1 ... 4 in the handler, which also emits
// CursorChannelChanged.
void TViewTools::SelectCursorChannel(int Channel)
{
  cbCursorChannel->setCurrentIndex(Channel);
  cbCursorChannelChange();
}

bool TViewTools::CursorOn() const { return sbCursorOnOff->isChecked(); }

// Channel 0 always stays opaque; the others use the popup's choice, 35 when transparency is on and
// 0 when it is off.
int TViewTools::VisibleTransparency(int Channel) const { return Channel == 0 ? 0 : FSeriesTransparency; }

// Channels whose hide button is down are left at 100.
void TViewTools::ApplyVisibleTransparency()
{
  for (int k = 0; k < 4; ++k)
    if (!sbRTAHide[static_cast<size_t>(k)]->isChecked())
      FDisplay.Chart()->SetTransparency(k, VisibleTransparency(k));
}

// setChecked does not emit clicked, so the transparency is set here. There is no redraw, so
// callers redraw when they need it.
void TViewTools::ShowSeries(int Channel)
{
  sbRTAHide[static_cast<size_t>(Channel)]->setChecked(false);
  FDisplay.Chart()->SetTransparency(Channel, VisibleTransparency(Channel));
}

bool TViewTools::Hidden(int Channel) const { return sbRTAHide[static_cast<size_t>(Channel)]->isChecked(); }

// Every later offset change is computed from this snapshot, so moving a slider back and forth
// never accumulates.
void TViewTools::StoreChartData() { FStored = ChartCurves(); }

// One entry per chart series, including the extra chart's, with the chart's doubles narrowed to
// float. X and Y are filled separately, so each keeps the length the chart reports.
std::vector<TStoredSeries> TViewTools::ChartCurves() const
{
  const TChartView* chart = FDisplay.Chart();
  std::vector<TStoredSeries> curves(static_cast<size_t>(chart->SeriesCount()));
  for (int s = 0; s < chart->SeriesCount(); ++s) {
    TStoredSeries& curve = curves[static_cast<size_t>(s)];
    for (double x : chart->XValues(s))
      curve.X.push_back(static_cast<float>(x));
    for (double y : chart->YValues(s))
      curve.Y.push_back(static_cast<float>(y));
  }
  return curves;
}

namespace {

// Widens the stored floats back to the doubles the chart takes.
QVector<double> Doubles(const std::vector<float>& Values) { return QVector<double>(Values.begin(), Values.end()); }

}  // namespace

// FStored grows so that index Series exists; any entries added before it stay empty. Series must
// be a valid series of the chart.
void TViewTools::PasteCurve(int Series, const TStoredSeries& Curve)
{
  TChartView* chart = FDisplay.Chart();
  chart->SetSeriesData(Series, Doubles(Curve.X), Doubles(Curve.Y));
  if (FStored.size() <= static_cast<size_t>(Series))
    FStored.resize(static_cast<size_t>(Series) + 1);
  FStored[static_cast<size_t>(Series)] = Curve;
  chart->Redraw();
}

// The check comes before anything is changed, so a refused paste leaves both the chart and FStored
// as they were.
bool TViewTools::PasteChart(const std::vector<TStoredSeries>& Curves, const QStringList& Labels)
{
  TChartView* chart = FDisplay.Chart();
  if (static_cast<int>(Curves.size()) > chart->SeriesCount())
    return false;
  // The stored data is replaced even when the bars are not, for example when the first curve has
  // two points or fewer.
  FStored = Curves;
  if (!Curves.empty() && Curves[0].X.size() > 2) {
    // Only the four channel bars are drawn from the curves; a fifth curve, for the extra chart, is
    // kept in FStored only. Labels are cut to channel 0's point count, so 31 points and 40 labels
    // keep the first 31.
    for (size_t k = 0; k < Curves.size() && k < 4; ++k)
      chart->SetSeriesData(static_cast<int>(k), Doubles(Curves[k].X), Doubles(Curves[k].Y));
    chart->SetPointLabels(0, Labels.mid(0, chart->PointCount(0)));
  }
  chart->Redraw();
  return true;
}

void TViewTools::SwapSeries(int First, int Second)
{
  // Resetting first redraws every channel that had an offset from its stored data, so the bars
  // swapped below carry no offset.
  ResetOffsets();
  TChartView* chart = FDisplay.Chart();
  // First's data is copied before it is overwritten. The stored curves are swapped only when both
  // indices exist, to keep them paired with the bars.
  const QVector<double> x = chart->XValues(First), y = chart->YValues(First);
  chart->SetSeriesData(First, chart->XValues(Second), chart->YValues(Second));
  chart->SetSeriesData(Second, x, y);
  if (static_cast<int>(FStored.size()) > std::max(First, Second))
    std::swap(FStored[static_cast<size_t>(First)], FStored[static_cast<size_t>(Second)]);
}

void TViewTools::sbChartSetStdClick(QToolButton* Sender)
{
  TChartView* chart = FDisplay.Chart();
  // Starts at the standard layout's value and is overwritten in the 3D and side-by-side branches.
  IniData.RTA_BarType = 0;
  if (Sender == sbChartSet3D) {
    chart->Set3D(true);
    IniData.RTA_BarType = 2;
    for (int k = 0; k < 4; ++k)
      chart->SetBarGeometry(k, 50.0, 0.0);
  } else if (Sender == sbChartSetSide) {
    chart->Set3D(false);
    // Only this layout gives each channel a different second argument, stepping by 100 per channel
    // (0, 100, 200, 300).
    for (int k = 0; k < 4; ++k)
      chart->SetBarGeometry(k, 25.0, 100.0 * k);
    IniData.RTA_BarType = 1;
  } else {
    chart->Set3D(false);
    for (int k = 0; k < 4; ++k)
      chart->SetBarGeometry(k, 90.0, 0.0);
  }
  // Reapplied after the layout change, so visible channels keep the chosen transparency and hidden
  // ones are left alone.
  ApplyVisibleTransparency();
  chart->Redraw();
}

void TViewTools::ransparancy1Click()
{
  FSeriesTransparency = 35;
  ApplyVisibleTransparency();
  FDisplay.Chart()->Redraw();
}

void TViewTools::ransparancyoff1Click()
{
  FSeriesTransparency = 0;
  ApplyVisibleTransparency();
  FDisplay.Chart()->Redraw();
}

void TViewTools::sbRTA1HideClick(int Channel)
{
  // The button has already toggled; its new state says what to do.
  const bool hidden = sbRTAHide[static_cast<size_t>(Channel)]->isChecked();
  // A hidden channel goes to 100; a shown one goes back to VisibleTransparency.
  FDisplay.Chart()->SetTransparency(Channel, hidden ? 100 : VisibleTransparency(Channel));
  FDisplay.Chart()->Redraw();
}

void TViewTools::trOffsetChange(int Channel)
{
  // The live display applies the offset of the measured channel itself.
  if (FAnalyzer.Measuring() && FAnalyzer.MeasuredChannel() == Channel)
    return;
  TChartView* chart = FDisplay.Chart();
  // Nothing is done until more than one series has been stored, or when the chart has no series
  // for Channel.
  if (FStored.size() <= 1 || chart->SeriesCount() <= Channel)
    return;
  const TStoredSeries& stored = FStored[static_cast<size_t>(Channel)];
  // Uses the shorter of the chart's points and the stored points, so a stored curve of another
  // resolution is not read past its end.
  const int count = std::min(chart->PointCount(Channel), static_cast<int>(stored.Y.size()));
  const double p = OffsetPosition(Channel);
  // Each drawn value is the stored level minus the offset. For example, stored 12.0 with the
  // slider at 5 draws 7.0, and the slider at 0 restores the stored value.
  for (int j = 0; j < count; ++j)
    chart->SetY(Channel, j, stored.Y[static_cast<size_t>(j)] - p);
  chart->Redraw();
}

void TViewTools::sbCursorOnOffClick()
{
  TChartView* chart = FDisplay.Chart();
  if (sbCursorOnOff->isChecked()) {
    chart->SetCursorEnabled(true);
    // Turning the cursor on reapplies the chosen channel and emits CursorChannelChanged. Turning
    // it off clears the bottom-left readout.
    cbCursorChannelChange();
  } else {
    chart->SetCursorEnabled(false);
    chart->SetAnnotation(TChartView::TCorner::BottomLeft, QString());
  }
  chart->Redraw();
}

void TViewTools::cbCursorChannelChange()
{
  TChartView* chart = FDisplay.Chart();
  // The value is 1-based, so index 2 gives 3 and selects series 2. An empty box (index -1) gives
  // 0, which leaves the cursor series unchanged, but the signal is still emitted.
  FCursorChannel = cbCursorChannel->currentIndex() + 1;
  if (!sbCursorOnOff->isChecked())
    chart->SetAnnotation(TChartView::TCorner::BottomLeft, QString());
  if (FCursorChannel >= 1 && FCursorChannel <= 4)
    chart->SetCursorSeries(FCursorChannel - 1);
  emit CursorChannelChanged();
}

void TViewTools::y21Click()
{
  TChartView* chart = FDisplay.Chart();
  // Rounded with the current rounding mode, which by default rounds ties to even. For example, a
  // maximum of 15 and a minimum of -65 become 7.5 → 8 and -32.5 → -32.
  chart->SetLevelMaximum(std::nearbyint(chart->LevelMaximum() / 2.0));
  chart->SetLevelMinimum(std::nearbyint(chart->LevelMinimum() / 2.0));
  chart->Redraw();
}

void TViewTools::y22Click()
{
  TChartView* chart = FDisplay.Chart();
  // For example, 15 and -65 become 30 and -130.
  chart->SetLevelMaximum(std::nearbyint(chart->LevelMaximum() * 2.0));
  chart->SetLevelMinimum(std::nearbyint(chart->LevelMinimum() * 2.0));
  chart->Redraw();
}

void TViewTools::yAuto1Click()
{
  TChartView* chart = FDisplay.Chart();
  double lo = 0, hi = 0;
  // When the chart reports no visible values, the levels stay as they are. An empty span is
  // widened by 1. The low end is floored and the high end ceiled plus 10 of headroom, so -62.3 ...
  // -18.7 becomes -63 ... -8.
  if (chart->VisibleValueRange(lo, hi)) {
    if (hi <= lo)
      hi = lo + 1.0;
    chart->SetLevelRange(std::floor(lo), std::ceil(hi) + 10.0);
  }
  chart->Redraw();
}

void TViewTools::yStd1Click()
{
  TChartView* chart = FDisplay.Chart();
  // The level range comes from the current unit's floor and top, and the zoom is undone as well.
  chart->SetLevelRange(FDisplay.Unit().Floor(), FDisplay.Unit().Top());
  chart->UndoZoom();
}
