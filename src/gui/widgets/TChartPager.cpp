/*
 * Adds an overview strip under a TChartView: a second axis rect showing a copy of one tracked line
 * series, with a translucent band marking the x range the chart shows. Pressing and dragging in
 * the strip (the band, either edge, or beside the band) sets the chart's x range through SetBand.
 * Zooming in the chart moves the band through ChartRangeChanged. The strip is built hidden and
 * joins the layout and takes mouse events only while SetActive(true) holds. A flag raised around
 * SetBand's own range change keeps the two updates from chasing each other.
 */
#include "widgets/TChartPager.h"

#include "widgets/ChartView.h"

#include <qcustomplot.h>

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

// How near (in pixels) to an edge of the band the mouse takes hold of that edge.
constexpr double kEdgePixels = 5.0;
// The band is never narrower than this many pixels.
constexpr double kMinBandPixels = 6.0;

}  // namespace

// Parented to the chart, so destroying the chart deletes the pager.
TChartPager::TChartPager(TChartView& Chart, int Tracked) : QObject(&Chart), FChart(Chart), FPlot(Chart.Plot())
{
  QCustomPlot* plot = Chart.Plot();
  QCPAxisRect* main = plot->axisRect();
  // The true argument gives the rect its four default axes; top and right are hidden just below.
  FRect = new QCPAxisRect(plot, true);
  FRect->axis(QCPAxis::atTop)->setVisible(false);
  FRect->axis(QCPAxis::atRight)->setVisible(false);
  QCPAxis* x = FRect->axis(QCPAxis::atBottom);
  QCPAxis* y = FRect->axis(QCPAxis::atLeft);
  // The same labels as the chart's x axis, in the chart's colours; the overview is not zoomed itself.
  x->setTicker(plot->xAxis->ticker());
  for (QCPAxis* a : {x, y}) {
    a->setBasePen(plot->xAxis->basePen());
    a->setTickPen(plot->xAxis->tickPen());
    a->setSubTickPen(plot->xAxis->subTickPen());
    a->setTickLabelColor(plot->xAxis->tickLabelColor());
    a->grid()->setPen(plot->xAxis->grid()->pen());
  }
  // The level axis shows no ticks. Its range comes from FitOverviewLevels.
  y->setTicks(false);
  FRect->setBackground(main->backgroundBrush());
  // Empty orientations turn off dragging and wheel zoom in the strip, so its own x range changes
  // only through SetOverview.
  FRect->setRangeDrag(Qt::Orientations());
  FRect->setRangeZoom(Qt::Orientations());
  // Left and right edges in line with the chart's, whatever the labels of either need.
  auto* margins = new QCPMarginGroup(plot);
  main->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
  FRect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);

  // Tracked must be a line series, since its plottable is taken as a QCPGraph.
  auto* source = static_cast<QCPGraph*>(Chart.Plottable(Tracked));
  FGraph = new QCPGraph(x, y);
  FGraph->setData(source->data());
  FGraph->setPen(QPen(source->pen().color(), 1));
  FGraph->setAdaptiveSampling(true);
  FGraph->setSelectable(QCP::stNone);
  FGraph->removeFromLegend();

  FBand = new QCPItemRect(plot);
  FBand->setClipAxisRect(FRect);
  for (QCPItemPosition* corner : {FBand->topLeft, FBand->bottomRight}) {
    corner->setAxes(x, y);
    corner->setAxisRect(FRect);
    corner->setTypeX(QCPItemPosition::ptPlotCoords);
    // x is in the strip's frequency coordinates and y a ratio of its height, so 0 to 1 spans the
    // strip whatever its level range.
    corner->setTypeY(QCPItemPosition::ptAxisRectRatio);
  }
  FBand->topLeft->setCoords(0.0, 0.0);
  FBand->bottomRight->setCoords(1.0, 1.0);
  FBand->setBrush(QColor(120, 170, 255, 70));
  FBand->setPen(QPen(QColor(150, 190, 255), 1));
  FBand->setSelectable(false);

  // Hidden until SetActive(true); the rect is not in any layout yet.
  FRect->setVisible(false);
  FBand->setVisible(false);
  // Follows the chart's x axis, so a zoom in the chart moves the band.
  connect(plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, &TChartPager::ChartRangeChanged);
  plot->installEventFilter(this);
}

TChartPager::~TChartPager()
{
  if (!FPlot)
    return;
  FPlot->removeEventFilter(this);
  FPlot->removeItem(FBand);
  FPlot->removeGraph(FGraph);
  if (FActive) {
    // Only an active strip sits in the layout. take detaches it without deleting it, simplify
    // drops the empty row, and the rect is then deleted here.
    FPlot->plotLayout()->take(FRect);
    FPlot->plotLayout()->simplify();
  }
  delete FRect;
}

void TChartPager::SetActive(bool On)
{
  if (On == FActive)
    return;
  FActive = On;
  QCustomPlot* plot = FChart.Plot();
  QCPLayoutGrid* layout = plot->plotLayout();
  if (On) {
    layout->addElement(1, 0, FRect);
    // The chart keeps three quarters of the height and the strip gets one quarter.
    layout->setRowStretchFactors({3.0, 1.0});
    // The band starts on the chart's current x range.
    SetBand(plot->xAxis->range().lower, plot->xAxis->range().upper);
  } else {
    layout->take(FRect);
    layout->simplify();
  }
  FRect->setVisible(On);
  FBand->setVisible(On);
  FChart.Redraw();
}

void TChartPager::SetOverview(double From, double To)
{
  // An empty or reversed range, e.g. 50 to 50, becomes 50 to 51, so the axis never has zero width.
  if (!(To > From))
    To = From + 1.0;
  FRect->axis(QCPAxis::atBottom)->setRange(From, To);
  FitOverviewLevels();
}

void TChartPager::FitOverviewLevels()
{
  bool found = false;
  double lo = 0.0, hi = 0.0;
  for (auto it = FGraph->data()->constBegin(); it != FGraph->data()->constEnd(); ++it) {
    // Gaps (NaN) and infinities are left out of the level range.
    if (!std::isfinite(it->value))
      continue;
    lo = found ? std::min(lo, it->value) : it->value;
    hi = found ? std::max(hi, it->value) : it->value;
    found = true;
  }
  if (found)
    FRect->axis(QCPAxis::atLeft)->setRange(lo - 1.0, hi + 1.0);
}

void TChartPager::SetBand(double From, double To)
{
  // Swapped so From is always the left edge, e.g. (300, 100) becomes 100 to 300.
  if (To < From)
    std::swap(From, To);
  FBand->topLeft->setCoords(From, 0.0);
  FBand->bottomRight->setCoords(To, 1.0);
  // Raised while the chart's range is set here, so ChartRangeChanged ignores the signal this
  // change raises and leaves the band just placed.
  FSettingBand = true;
  FChart.Plot()->xAxis->setRange(From, To);
  FSettingBand = false;
  FChart.Redraw();
}

double TChartPager::BandFrom() const { return FBand->topLeft->coords().x(); }

double TChartPager::BandTo() const { return FBand->bottomRight->coords().x(); }

void TChartPager::ChartRangeChanged(const QCPRange& Range)
{
  // The chart zoomed by itself (wheel, rectangle): the band shows where it is now.
  if (FSettingBand || !FActive)
    return;
  FBand->topLeft->setCoords(Range.lower, 0.0);
  FBand->bottomRight->setCoords(Range.upper, 1.0);
}

bool TChartPager::eventFilter(QObject* Watched, QEvent* Event)
{
  // Only events on the chart's plot, and only while the strip is shown, are handled; all others
  // pass on unchanged.
  if (!FActive || Watched != FChart.Plot())
    return QObject::eventFilter(Watched, Event);
  switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      return Press(static_cast<QMouseEvent*>(Event));
    case QEvent::MouseMove:
      return Move(static_cast<QMouseEvent*>(Event));
    case QEvent::MouseButtonRelease:
      // A release ends a drag and is consumed. With no drag it goes on to the chart.
      if (FDrag == TDrag::None)
        return false;
      FDrag = TDrag::None;
      return true;
    default:
      return QObject::eventFilter(Watched, Event);
  }
}

bool TChartPager::Press(QMouseEvent* Event)
{
  const QPointF pos = Event->position();
  // Only a left press inside the strip is taken; any other press goes on to the chart.
  if (Event->button() != Qt::LeftButton || !FRect->rect().contains(pos.toPoint()))
    return false;
  const QCPAxis* x = FRect->axis(QCPAxis::atBottom);
  const double from = BandFrom(), to = BandTo();
  const double fromPx = x->coordToPixel(from), toPx = x->coordToPixel(to);
  const double key = x->pixelToCoord(pos.x());
  // When both edges lie within five pixels (a very narrow band), the left edge is taken.
  if (std::fabs(pos.x() - fromPx) <= kEdgePixels) {
    FDrag = TDrag::From;
  } else if (std::fabs(pos.x() - toPx) <= kEdgePixels) {
    FDrag = TDrag::To;
  } else {
    // Beside the band: the band moves there, centred on the click, and can be dragged on from there.
    if (key < from || key > to)
      SetBand(key - (to - from) / 2.0, key + (to - from) / 2.0);
    FDrag = TDrag::Move;
    // The grab offset keeps the band from jumping under the mouse. Band 100 to 300 clicked at 150
    // gives 50, and a move to 400 puts the band at 350 to 550.
    FGrabKey = key - BandFrom();
  }
  return true;
}

bool TChartPager::Move(QMouseEvent* Event)
{
  const QPointF pos = Event->position();
  const QCPAxis* x = FRect->axis(QCPAxis::atBottom);
  if (FDrag == TDrag::None) {
    // Only a hint of what a press would do; the chart's own cursor goes on above the overview.
    if (FRect->rect().contains(pos.toPoint())) {
      const bool edge = std::fabs(pos.x() - x->coordToPixel(BandFrom())) <= kEdgePixels ||
                        std::fabs(pos.x() - x->coordToPixel(BandTo())) <= kEdgePixels;
      FChart.Plot()->setCursor(edge ? Qt::SizeHorCursor : Qt::OpenHandCursor);
    } else {
      FChart.Plot()->unsetCursor();
    }
    // False, so the chart still gets the move.
    return false;
  }
  const double key = x->pixelToCoord(pos.x());
  // Six pixels as an axis width, measured from pixel 0. This keeps an edge drag from closing the
  // band.
  const double minWidth = std::fabs(x->pixelToCoord(kMinBandPixels) - x->pixelToCoord(0.0));
  double from = BandFrom(), to = BandTo();
  switch (FDrag) {
    case TDrag::Move: {
      const double width = to - from;
      from = key - FGrabKey;
      to = from + width;
      break;
    }
    // An edge dragged past the other stops minWidth short of it.
    case TDrag::From: from = std::min(key, to - minWidth); break;
    case TDrag::To: to = std::max(key, from + minWidth); break;
    case TDrag::None: break;
  }
  SetBand(from, to);
  // While dragging, moves are consumed and do not reach the chart.
  return true;
}
