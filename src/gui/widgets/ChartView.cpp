/*
 * Shows measured bar and line series in a chart widget over a logarithmic frequency axis (or a
 * linear or time axis) and a fixed-step level axis. Each series is an entry in FSeries holding its
 * plottable, colour, transparency, bar geometry and point labels. Everything that changes with the
 * data (series, cursor lines, the four corner texts) sits on one buffered "live" layer, so
 * RedrawData replots that layer alone. A replot runs RecalculateFunctions first to refresh
 * difference series; once layout is done, FitAxisLabels thins the axis labels and rearranges the
 * corner texts. Exports draw the chart at their own size, call RestoreScreenLayout afterwards, and
 * put files in place through the atomic writer.
 */
#include "widgets/ChartView.h"

#include <qcustomplot.h>

#include "io/AtomicFile.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QMargins>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Bars drawn by the chart: the width of a bar is a share of the pixel distance to the neighbouring point,
// so bars of fractional-octave bands keep equal widths on a logarithmic axis.
class TBarPlottable : public QCPBars
{
public:
  TBarPlottable(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPBars(keyAxis, valueAxis) {}

  // Share of the pixel distance to the neighbouring point that one bar covers; at 90 a tenth of
  // that distance stays as gap.
  double WidthPercent = 90.0;
  // Shift of the bar's centre as a share of its own width. Subtracting CentringPercent keeps a
  // group of series centred on the point: offsets 0 and 100 give a centring of 50, so the centres
  // land at px - 0.5w and px + 0.5w.
  double OffsetPercent = 0.0;
  // Mean OffsetPercent of all bar series, set by UpdateBarGeometry.
  double CentringPercent = 0.0;
  // Each depth step moves the bar by the 3D depth in pixels, to the right and upwards.
  int DepthIndex = 0;  // 3D: 0 = front
  bool ThreeD = false;

protected:
  // Replaces the library's bar drawing. Widths come from the pixel spacing of the points, so bands
  // that sit at equal ratios get equal widths on a log axis, and every face is collected first and
  // drawn in batches.
  void draw(QCPPainter* painter) override
  {
    if (!mKeyAxis || !mValueAxis || mDataContainer->isEmpty())
      return;
    // A brush made fully transparent by ApplyColor (Transparency 100) would draw nothing, so the
    // loop is skipped.
    const QColor fill = mBrush.color();
    if (fill.alpha() == 0)
      return;
    const QCPAxis* ka = mKeyAxis.data();
    const QCPAxis* va = mValueAxis.data();
    const int n = mDataContainer->size();
    auto it = mDataContainer->constBegin();

    // Bars rise from the lower edge of the visible level range, not from zero. With a range of
    // -120..0 dBFS, a value of -120 has no height.
    const double basePx = va->coordToPixel(va->range().lower);
    const QRect clip = clipRect();
    // Typical distance between neighbours, for the 3D depth.
    double typicalStep = 12.0;
    // The first two points set the typical step; a single point keeps 12 px.
    if (n > 1)
      typicalStep = std::fabs(ka->coordToPixel((it + 1)->key) - ka->coordToPixel(it->key));
    // Example: a step of 30 px gives 13.5, clamped to 10; a step of 4 px gives 1.8, raised to 2.
    const double depth = ThreeD ? std::clamp(typicalStep * 0.45, 2.0, 10.0) : 0.0;
    // DepthIndex 2 with a depth of 10 moves the bar 20 px to the right and 20 px up, behind the
    // front series.
    const double shift = depth * DepthIndex;

    // Lighter top and darker side give the 3D look.
    const QColor topColor = fill.lighter(135);
    const QColor sideColor = fill.darker(160);
    // Antialiasing is off and corners are rounded to whole pixels, so neighbouring bars meet
    // without blurred seams.
    painter->setAntialiasing(false);

    // One pass collects the faces, then each kind is drawn in one call.
    FFronts.clear();
    FTops.clear();
    FSides.clear();
    // prevPx holds the previous point's pixel; only the last point uses it, because it has no next
    // neighbour.
    double prevPx = 0.0;
    double px = ka->coordToPixel(it->key);
    for (int j = 0; j < n; ++j, ++it) {
      // nextPx becomes 0 at the last point, where it is never used as a distance.
      const double nextPx = (j + 1 < n) ? ka->coordToPixel((it + 1)->key) : 0.0;
      double step = typicalStep;
      // The step is the distance to the next point, or to the previous one for the last point.
      // Example: points at 400 px and 420 px give a step of 20 and, at 90 %, a width of 18.
      if (n > 1)
        step = (j + 1 < n) ? std::fabs(nextPx - px) : std::fabs(px - prevPx);
      const double w = step * WidthPercent / 100.0;
      // The centre is measured from the point's pixel, before the 3D shift is added.
      const double centre = px + (OffsetPercent - CentringPercent) / 100.0 * w;
      // Screen y grows downward, so a value above the lower edge has top < basePx.
      const double top = va->coordToPixel(it->value);
      prevPx = px;
      px = nextPx;
      // Values at or below the range's lower edge, NaN (which fails the comparison) and infinities
      // are skipped.
      if (!(top < basePx) || !std::isfinite(top))
        continue;
      // The 3D shift moves the whole face right and up by the same amount.
      const QRectF r(centre - w / 2.0 + shift, top - shift, w, basePx - top);
      // Bars lying wholly left or right of the clip rectangle are dropped before any drawing.
      if (r.right() < clip.left() || r.left() > clip.right())
        continue;
      // Whole pixels: the raster engine fills those with its fast path.
      const int left = static_cast<int>(std::lround(r.left()));
      // Narrow bars are kept at least one pixel wide so they never vanish.
      const int right = std::max(static_cast<int>(std::lround(r.right())), left + 1);
      const int topPx = static_cast<int>(std::lround(r.top()));
      // The bottom edge is rounded on its own and not derived from the top plus the height, so
      // every bar ends on the same pixel row.
      const QRect front(left, topPx, right - left, static_cast<int>(std::lround(r.bottom())) - topPx);
      FFronts.push_back(front);
      // Each face is stored as four points: the top runs from the front's top edge to that edge
      // moved by d, the side does the same from the right edge.
      if (ThreeD) {
        const QRectF f(front);
        const QPointF d(depth, -depth);
        FTops << f.topLeft() << f.topRight() << f.topRight() + d << f.topLeft() + d;
        FSides << f.topRight() << f.topRight() + d << f.bottomRight() + d << f.bottomRight();
      }
    }
    // All fronts are filled with one call.
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRects(FFronts.constData(), static_cast<int>(FFronts.size()));
    // The outline pen has width 0, which Qt draws as a one-pixel cosmetic line at any scale.
    if (ThreeD) {
      painter->setPen(QPen(fill.darker(220), 0));
      painter->setBrush(Qt::NoBrush);
      painter->drawRects(FFronts.constData(), static_cast<int>(FFronts.size()));
      painter->setBrush(topColor);
      // i + 3 < size keeps every polygon to a whole group of four points.
      for (int i = 0; i + 3 < FTops.size(); i += 4)
        painter->drawPolygon(FTops.constData() + i, 4);
      painter->setBrush(sideColor);
      for (int i = 0; i + 3 < FSides.size(); i += 4)
        painter->drawPolygon(FSides.constData() + i, 4);
    }
  }

private:
  // Kept as members and cleared at the start of each draw call.
  QVector<QRect> FFronts;
  QVector<QPointF> FTops;
  QVector<QPointF> FSides;
};

// Plain casts: the caller must pass the plottable of a series whose Kind matches.
QCPBars* AsBars(QCPAbstractPlottable* p) { return static_cast<QCPBars*>(p); }
QCPGraph* AsGraph(QCPAbstractPlottable* p) { return static_cast<QCPGraph*>(p); }

// Calls Work with the plottable as what it is; bars and graphs keep their points in containers of the
// same shape (key, value), so one piece of code serves both.
template <class TWork>
decltype(auto) WithPlottable(TChartView::TSeriesKind Kind, QCPAbstractPlottable* Plottable, TWork&& Work)
{
  // The work is compiled for both types, so its return types must agree for the two branches.
  if (Kind == TChartView::TSeriesKind::Bar)
    return Work(AsBars(Plottable));
  return Work(AsGraph(Plottable));
}

}  // namespace

TChartView::TChartView(QWidget* parent) : QWidget(parent)
{
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FPlot = new QCustomPlot(this);
  layout->addWidget(FPlot);
  // Mouse tracking makes mouseMove fire without a pressed button, and that drives the cursor.
  FPlot->setMouseTracking(true);
  FPlot->setNoAntialiasingOnDrag(true);
  FPlot->setPlottingHint(QCP::phCacheLabels, true);
  FPlot->setAntialiasedElements(QCP::aeNone);

  // Everything that changes with the data lives on one buffered layer, so a new frame redraws only that
  // layer; axes, grid and legend stay in the buffers of their own layers.
  FPlot->addLayer("live", FPlot->layer("main"), QCustomPlot::limAbove);
  FLive = FPlot->layer("live");
  // A buffered layer keeps its own pixmap, which is what lets RedrawData replot this layer alone.
  FLive->setMode(QCPLayer::lmBuffered);
  // The overlay layer only carries the zoom rectangle while the mouse drags it; sharing the buffer of the
  // layers below it saves one full-size buffer to compose at every frame.
  if (QCPLayer* overlay = FPlot->layer("overlay"))
    overlay->setMode(QCPLayer::lmLogical);

  // The legend is semi-transparent black with white text, placed top right inside the plot area.
  FPlot->legend->setVisible(true);
  FPlot->legend->setBrush(QColor(0, 0, 0, 150));
  FPlot->legend->setBorderPen(QPen(QColor(128, 128, 128)));
  FPlot->legend->setTextColor(Qt::white);
  FPlot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);

  // Both cursor lines stay hidden until SetCursorEnabled shows them.
  FCursorV = new QCPItemStraightLine(FPlot);
  FCursorH = new QCPItemStraightLine(FPlot);
  for (auto* line : {FCursorV, FCursorH}) {
    line->setLayer(FLive);
    line->setVisible(false);
    line->setSelectable(false);
  }
  SetCursorPen(QColor(0xFF, 0xFB, 0xF0), Qt::DashDotLine, 3);

  // Positions are ratios of the axis rectangle, indexed bottom-left, bottom-right, top-left,
  // top-right, with a 1 % margin from each edge. The TCorner casts elsewhere use these indices.
  const QPointF places[4] = {{0.01, 0.985}, {0.99, 0.985}, {0.01, 0.015}, {0.99, 0.015}};
  const Qt::Alignment aligns[4] = {Qt::AlignLeft | Qt::AlignBottom, Qt::AlignRight | Qt::AlignBottom,
                                   Qt::AlignLeft | Qt::AlignTop, Qt::AlignRight | Qt::AlignTop};
  for (int i = 0; i < 4; ++i) {
    auto* t = new QCPItemText(FPlot);
    t->setLayer(FLive);
    t->position->setType(QCPItemPosition::ptAxisRectRatio);
    t->position->setCoords(places[i].x(), places[i].y());
    t->setPositionAlignment(aligns[i]);
    // Right-hand texts are right-aligned, so their wrapped lines line up on the right edge.
    t->setTextAlignment(i == 1 || i == 3 ? Qt::AlignRight : Qt::AlignLeft);
    t->setColor(Qt::white);
    t->setSelectable(false);
    t->setText(QString());
    t->setVisible(false);
    FAnnotations[i] = t;
    // The font set at this point is remembered as the preferred size, which FitAnnotation shrinks
    // from.
    FAnnotationFonts[i] = t->font();
  }

  // Mouse moves reach the cursor only through OnMouseMove.
  connect(FPlot, &QCustomPlot::mouseMove, this, &TChartView::OnMouseMove);
  // Difference series are recomputed before every full replot.
  connect(FPlot, &QCustomPlot::beforeReplot, this, &TChartView::RecalculateFunctions);
  // afterLayout fires once the axis rectangle has its final size, which label thinning needs.
  connect(FPlot, &QCustomPlot::afterLayout, this, &TChartView::FitAxisLabels);

  SetBackgroundColor(Qt::black);
  SetForegroundColors(QColor(230, 230, 230), QColor(90, 90, 90));
  SetFrequencyAxis(20.0, 20000.0, "f(Hz)");
  SetLevelAxis(-120.0, 0.0, 5.0, "dBFS");
}

TChartView::~TChartView() = default;

// Every per-series method below reaches its series through Series, so a bad index throws
// std::out_of_range instead of reading outside FSeries.
const TChartView::TSeries& TChartView::Series(int s) const
{
  if (s < 0 || s >= SeriesCount())
    throw std::out_of_range("chart series index");
  return FSeries[static_cast<size_t>(s)];
}

TChartView::TSeries& TChartView::Series(int s)
{
  if (s < 0 || s >= SeriesCount())
    throw std::out_of_range("chart series index");
  return FSeries[static_cast<size_t>(s)];
}

int TChartView::AddBarSeries(const QString& title, const QColor& color)
{
  TSeries series;
  series.Kind = TSeriesKind::Bar;
  auto* bars = new TBarPlottable(FPlot->xAxis, FPlot->yAxis);
  bars->setLayer(FLive);
  bars->setName(title);
  bars->setAntialiased(false);
  bars->setAntialiasedFill(false);
  bars->setSelectable(QCP::stNone);
  series.Plottable = bars;
  series.Color = color;
  FSeries.push_back(series);
  // A series' index is its position in FSeries; adding a series never changes the indices of
  // earlier ones.
  const int s = SeriesCount() - 1;
  ApplyColor(s);
  // A new bar series changes the mean offset and the depth count, so every bar's geometry is set
  // again and the layer order renewed.
  UpdateBarGeometry();
  OrderLiveLayer();
  return s;
}

int TChartView::AddLineSeries(const QString& title, const QColor& color, Qt::PenStyle style, int width)
{
  TSeries series;
  series.Kind = TSeriesKind::Line;
  auto* graph = new QCPGraph(FPlot->xAxis, FPlot->yAxis);
  graph->setLayer(FLive);
  graph->setName(title);
  graph->setSelectable(QCP::stNone);
  graph->setLineStyle(QCPGraph::lsLine);
  // Adaptive sampling is off by default so every point is drawn; SetAdaptiveSampling turns it on
  // per line series.
  graph->setAdaptiveSampling(false);
  QPen pen(color, width, style);
  graph->setPen(pen);
  series.Plottable = graph;
  series.Color = color;
  FSeries.push_back(series);
  const int s = SeriesCount() - 1;
  ApplyColor(s);
  OrderLiveLayer();
  return s;
}

TChartView::TSeriesKind TChartView::SeriesKind(int s) const { return Series(s).Kind; }

void TChartView::SetSeriesTitle(int s, const QString& title) { Series(s).Plottable->setName(title); }

QString TChartView::SeriesTitle(int s) const { return Series(s).Plottable->name(); }

void TChartView::SetSeriesColor(int s, const QColor& color)
{
  Series(s).Color = color;
  ApplyColor(s);
}

QColor TChartView::SeriesColor(int s) const { return Series(s).Color; }

void TChartView::ApplyColor(int s)
{
  TSeries& series = Series(s);
  QColor c = series.Color;
  // Example: a transparency of 25 gives an alpha of lround(255 × 0.75) = 191.
  c.setAlpha(static_cast<int>(std::lround(255.0 * (100 - series.Transparency) / 100.0)));
  if (series.Kind == TSeriesKind::Bar) {
    auto* bars = AsBars(series.Plottable);
    bars->setBrush(c);
    // Bars get no pen; in 3D, draw adds its own outline.
    bars->setPen(Qt::NoPen);
  } else {
    auto* graph = AsGraph(series.Plottable);
    // The pen keeps its width and style; only the colour changes.
    QPen pen = graph->pen();
    pen.setColor(c);
    graph->setPen(pen);
  }
}

void TChartView::SetSeriesData(int s, const QVector<double>& x, const QVector<double>& y)
{
  const TSeries& series = Series(s);
  // Surplus values of the longer vector are dropped.
  const int n = static_cast<int>(std::min(x.size(), y.size()));
  // alreadySorted is true: x must already rise, as NearestPoint's halving search also needs.
  WithPlottable(series.Kind, series.Plottable, [&](auto* p) { p->setData(x.mid(0, n), y.mid(0, n), true); });
}

void TChartView::AppendPoint(int s, double x, double y)
{
  const TSeries& series = Series(s);
  // The library puts the point where its key belongs among the existing keys.
  WithPlottable(series.Kind, series.Plottable, [x, y](auto* p) { p->addData(x, y); });
}

void TChartView::SetAdaptiveSampling(int s, bool on)
{
  const TSeries& series = Series(s);
  if (series.Kind == TSeriesKind::Line)
    AsGraph(series.Plottable)->setAdaptiveSampling(on);
}

void TChartView::ClearSeries(int s)
{
  TSeries& series = Series(s);
  // Point labels are dropped together with the points.
  WithPlottable(series.Kind, series.Plottable, [](auto* p) { p->data()->clear(); });
  series.Labels.clear();
}

void TChartView::RemoveAllSeries()
{
  // Differences refer to series indices, so they are cleared before the series go.
  FDifferences.clear();
  for (const TSeries& series : FSeries)
    FPlot->removePlottable(series.Plottable);
  FSeries.clear();
  FCursorSeries = 0;
}

int TChartView::PointCount(int s) const
{
  const TSeries& series = Series(s);
  return WithPlottable(series.Kind, series.Plottable, [](auto* p) { return p->data()->size(); });
}

double TChartView::X(int s, int j) const
{
  const TSeries& series = Series(s);
  // The bounds check goes through PointCount, so j is checked against the live container size.
  if (j < 0 || j >= PointCount(s))
    throw std::out_of_range("chart point index");
  return WithPlottable(series.Kind, series.Plottable, [j](auto* p) { return p->data()->at(j)->key; });
}

double TChartView::Y(int s, int j) const
{
  const TSeries& series = Series(s);
  if (j < 0 || j >= PointCount(s))
    throw std::out_of_range("chart point index");
  return WithPlottable(series.Kind, series.Plottable, [j](auto* p) { return p->data()->at(j)->value; });
}

QVector<double> TChartView::XValues(int s) const
{
  const TSeries& series = Series(s);
  QVector<double> v;
  WithPlottable(series.Kind, series.Plottable, [&v](auto* p) {
    v.reserve(p->data()->size());
    for (auto it = p->data()->constBegin(); it != p->data()->constEnd(); ++it)
      v.push_back(it->key);
  });
  return v;
}

QVector<double> TChartView::YValues(int s) const
{
  const TSeries& series = Series(s);
  QVector<double> v;
  WithPlottable(series.Kind, series.Plottable, [&v](auto* p) {
    v.reserve(p->data()->size());
    for (auto it = p->data()->constBegin(); it != p->data()->constEnd(); ++it)
      v.push_back(it->value);
  });
  return v;
}

void TChartView::SetYValues(int s, const QVector<double>& y)
{
  const TSeries& series = Series(s);
  WithPlottable(series.Kind, series.Plottable, [&y](auto* p) {
    const auto points = p->data();
    // Only the first n values change, and keys stay as they are; extra values in y are ignored.
    const int n = std::min(points->size(), static_cast<int>(y.size()));
    auto it = points->begin();
    for (int j = 0; j < n; ++j, ++it)
      it->value = y[j];
  });
}

void TChartView::SetY(int s, int j, double y)
{
  const TSeries& series = Series(s);
  if (j < 0 || j >= PointCount(s))
    throw std::out_of_range("chart point index");
  WithPlottable(series.Kind, series.Plottable, [j, y](auto* p) { (p->data()->begin() + j)->value = y; });
}

void TChartView::FillY(int s, double y)
{
  const TSeries& series = Series(s);
  WithPlottable(series.Kind, series.Plottable, [y](auto* p) {
    const auto points = p->data();
    for (auto it = points->begin(); it != points->end(); ++it)
      it->value = y;
  });
}

void TChartView::SetPointLabels(int s, const QStringList& labels) { Series(s).Labels = labels; }

QStringList TChartView::PointLabels(int s) const { return Series(s).Labels; }

void TChartView::SetTransparency(int s, int percent)
{
  // Out-of-range input is clamped: 120 becomes 100 (invisible), -5 becomes 0.
  Series(s).Transparency = std::clamp(percent, 0, 100);
  ApplyColor(s);
}

int TChartView::Transparency(int s) const { return Series(s).Transparency; }

void TChartView::SetDifference(int target, int first, int second)
{
  // These calls only check the indices, so a bad index throws before anything is stored.
  Series(target);
  Series(first);
  Series(second);
  // A target that already has a difference gets the new pair.
  FDifferences[target] = TDifference{first, second};
  RecalculateFunctions();
}

void TChartView::ClearDifference(int target) { FDifferences.erase(target); }

bool TChartView::HasDifference(int target) const { return FDifferences.count(target) > 0; }

// The target receives first minus second, point by point by index, not by matching x. With 3 and 5
// points, the target gets 3 points taking the x values of the first series.
void TChartView::RecalculateFunctions()
{
  // Map order is ascending by target index. A difference built on another difference sees the new
  // values only if that other target has a lower index.
  for (const auto& [target, d] : FDifferences) {
    const int n = std::min(PointCount(d.First), PointCount(d.Second));
    QVector<double> x(n), y(n);
    for (int j = 0; j < n; ++j) {
      x[j] = X(d.First, j);
      y[j] = Y(d.First, j) - Y(d.Second, j);
    }
    // When the count matches, only the values are rewritten and the target keeps the keys it
    // already has.
    if (PointCount(target) == n) {
      SetYValues(target, y);
    } else {
      SetSeriesData(target, x, y);
    }
  }
}

// ---- axes ----

void TChartView::SetFrequencyAxis(double minHz, double maxHz, const QString& title)
{
  QCPAxis* ax = FPlot->xAxis;
  // A log scale makes equal ratios (octaves) take equal widths.
  ax->setScaleType(QCPAxis::stLogarithmic);
  ax->setRange(minHz, maxHz);
  ax->setLabel(title);
  FDefaultXMin = minHz;
  FDefaultXMax = maxHz;
  // With no custom labels a standard log ticker is used; custom labels set earlier are put back on
  // the new range.
  if (FLabelPositions.isEmpty()) {
    ax->setTicker(QSharedPointer<QCPAxisTickerLog>::create());
  } else {
    SetFrequencyLabels(FLabelPositions, FLabelTexts);
  }
}

void TChartView::SetFrequencyLabels(const QVector<double>& at, const QStringList& texts)
{
  // Positions and texts are cut to the shorter of the two lists.
  const int n = static_cast<int>(std::min(at.size(), texts.size()));
  FLabelPositions = at.mid(0, n);
  FLabelTexts = texts.mid(0, n);
  // The stride starts at 1; FitAxisLabels widens it after the next layout if labels overlap.
  FLabelStride = 1;
  ApplyFrequencyTicker();
  FPlot->xAxis->setTickLabelRotation(0);
}

void TChartView::ApplyFrequencyTicker()
{
  auto ticker = QSharedPointer<QCPAxisTickerText>::create();
  // Every position keeps a tick, but only every stride-th one counted from the anchor carries
  // text. With stride 2 and anchor 10, indices 8, 10 and 12 are labelled.
  const int anchor = LabelAnchor();
  // C++ remainders of negative numbers keep the sign, so -2 % 2 is 0 while -1 % 2 is -1, and the
  // stride also works below the anchor.
  for (int i = 0; i < FLabelPositions.size(); ++i)
    ticker->addTick(FLabelPositions[i], (i - anchor) % FLabelStride == 0 ? FLabelTexts[i] : QString());
  // No sub-ticks between the custom positions.
  ticker->setSubTickCount(0);
  FPlot->xAxis->setTicker(ticker);
}

int TChartView::LabelAnchor() const
{
  // Thinned labels keep 1 kHz (else the middle label) and every stride-th label either side of it.
  for (int i = 0; i < FLabelPositions.size(); ++i)
    if (std::fabs(FLabelPositions[i] - 1000.0) < 1e-6)
      return i;
  // No 1 kHz label: 7 labels give index 3.
  return static_cast<int>(FLabelPositions.size()) / 2;
}

// Tries strides 1, 2, … and returns the first one at which no two shown labels come closer than
// two spaces. Only labels inside the visible range count.
int TChartView::FrequencyLabelStride() const
{
  const int n = static_cast<int>(FLabelPositions.size());
  // Fewer than two labels cannot overlap.
  if (n < 2)
    return 1;
  const QCPAxis* ax = FPlot->xAxis;
  const QFontMetrics fm(ax->tickLabelFont());
  // The required gap is the width of two spaces in the tick label font.
  const double gap = fm.horizontalAdvance(QStringLiteral("  "));
  const int anchor = LabelAnchor();
  // Example: centres 20 px apart, labels 30 px wide, gap 8. With stride 1, 15 px of half-width
  // overlaps. With stride 2 the centres are 40 px apart, the left edge is x - 15 and the bound is
  // x - 17, so the labels fit.
  for (int stride = 1; stride < n; ++stride) {
    bool fits = true;
    double lastRight = -1e9;
    for (int i = 0; i < n && fits; ++i) {
      // Labels outside the visible range neither count nor block others.
      if ((i - anchor) % stride != 0 || !ax->range().contains(FLabelPositions[i]))
        continue;
      const double x = ax->coordToPixel(FLabelPositions[i]);
      const double half = fm.horizontalAdvance(FLabelTexts[i]) / 2.0;
      // Each label's left edge is compared with the previous shown label's right edge plus the
      // gap.
      fits = x - half >= lastRight + gap;
      lastRight = x + half;
    }
    if (fits)
      return stride;
  }
  // If even the widest stride fails, only the anchor label stays.
  return n;
}

void TChartView::FitAxisLabels()
{
  // Runs once the layout of a full replot is known, before anything is drawn: the labels of both axes
  // are chosen for the size the axes really have, so that none overlap.
  bool changed = false;
  // The level axis keeps its step (5 dB) while the labels have room, else the next of 2, 4, 5, 10 times it.
  auto levelTicker = FPlot->yAxis->ticker().dynamicCast<QCPAxisTickerFixed>();
  // Only a fixed-step ticker can be stepped up, and only once a base step was set.
  if (levelTicker && FLevelStep > 0.0) {
    const int height = FPlot->axisRect()->height();
    const double range = FPlot->yAxis->range().size();
    double step = FLevelStep;
    // Example: a height of 300 px with a range of 120 dB at step 5 gives 12.5 px per step, below
    // 24. Factor 2 gives 25 px, so the step becomes 10. If nothing fits, the loop ends at 20 times
    // the base step.
    for (double factor : {1.0, 2.0, 4.0, 5.0, 10.0, 20.0}) {
      step = FLevelStep * factor;
      // An empty range or a plot with no height keeps the base step.
      if (range <= 0.0 || height <= 0 || height * step / range >= 24.0)
        break;
    }
    // The ticker is left alone when the step is unchanged, which avoids preparing the axis again.
    if (step != levelTicker->tickStep()) {
      levelTicker->setTickStep(step);
      changed = true;
    }
  }
  if (!FLabelPositions.isEmpty()) {
    const int stride = FrequencyLabelStride();
    // The ticker is rebuilt only when the stride changes.
    if (stride != FLabelStride) {
      FLabelStride = stride;
      ApplyFrequencyTicker();
      changed = true;
    }
  }
  // New tick vectors for the layout just made (the margins do not depend on which labels are shown).
  if (changed)
    FPlot->axisRect()->update(QCPLayoutElement::upPreparation);
  // Corner texts depend on the axis rectangle's width, so they are fitted again after every
  // layout.
  ArrangeAnnotations();
}

QVector<double> TChartView::FrequencyLabelPositions() const { return FLabelPositions; }

QStringList TChartView::FrequencyLabelTexts() const { return FLabelTexts; }

QStringList TChartView::ShownFrequencyLabelTexts() const
{
  QStringList shown;
  // Log, linear and time axes have no text ticker and so no shown labels.
  auto ticker = FPlot->xAxis->ticker().dynamicCast<QCPAxisTickerText>();
  if (!ticker)
    return shown;
  // The ticks map is ordered by position, so texts come out left to right.
  for (auto it = ticker->ticks().constBegin(); it != ticker->ticks().constEnd(); ++it)
    if (!it.value().isEmpty())
      shown.push_back(it.value());
  return shown;
}

void TChartView::SetLinearXAxis(double min, double max, const QString& title)
{
  QCPAxis* ax = FPlot->xAxis;
  ax->setScaleType(QCPAxis::stLinear);
  ax->setTicker(QSharedPointer<QCPAxisTicker>::create());
  ax->setRange(min, max);
  ax->setLabel(title);
  FDefaultXMin = min;
  FDefaultXMax = max;
  // Clearing the labels makes a later SetFrequencyAxis fall back to the log ticker.
  FLabelPositions.clear();
  FLabelTexts.clear();
}

void TChartView::SetTimeAxis(double min, double max, const QString& format, const QString& title)
{
  QCPAxis* ax = FPlot->xAxis;
  ax->setScaleType(QCPAxis::stLinear);
  auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
  ticker->setDateTimeFormat(format);
  // Keys are read as date-times and shown in local time.
  ticker->setDateTimeSpec(Qt::LocalTime);
  ax->setTicker(ticker);
  ax->setLabel(title);
  FLabelPositions.clear();
  FLabelTexts.clear();
  SetXRange(min, max);
}

void TChartView::SetXRange(double min, double max)
{
  FPlot->xAxis->setRange(min, max);
  FDefaultXMin = min;
  FDefaultXMax = max;
}

void TChartView::SetLevelAxis(double min, double max, double step, const QString& title)
{
  auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
  ticker->setTickStep(step);
  // ssNone keeps the step exactly as given; FitAxisLabels alone widens it.
  ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
  // FLevelStep is the base that FitAxisLabels multiplies.
  FLevelStep = step;
  FPlot->yAxis->setTicker(ticker);
  FPlot->yAxis->setLabel(title);
  SetLevelRange(min, max);
}

void TChartView::SetLevelRange(double min, double max)
{
  FPlot->yAxis->setRange(min, max);
  FDefaultYMin = min;
  FDefaultYMax = max;
}

// Goes through SetLevelRange, so the new range also becomes the one UndoZoom returns to.
void TChartView::SetLevelMinimum(double min) { SetLevelRange(min, FPlot->yAxis->range().upper); }

void TChartView::SetLevelMaximum(double max) { SetLevelRange(FPlot->yAxis->range().lower, max); }

double TChartView::LevelMinimum() const { return FPlot->yAxis->range().lower; }

double TChartView::LevelMaximum() const { return FPlot->yAxis->range().upper; }

QString TChartView::LevelTitle() const { return FPlot->yAxis->label(); }

void TChartView::SetLevelTitle(const QString& title) { FPlot->yAxis->setLabel(title); }

// Scans every point of each series that is not fully transparent, skipping non-finite values. If
// it finds none it returns false and leaves min and max untouched.
bool TChartView::VisibleValueRange(double& min, double& max) const
{
  bool found = false;
  for (int s = 0; s < SeriesCount(); ++s) {
    // A series at 100 % transparency is invisible and so does not widen the range.
    if (Series(s).Transparency >= 100)
      continue;
    const int n = PointCount(s);
    for (int j = 0; j < n; ++j) {
      const double y = Y(s, j);
      if (!std::isfinite(y))
        continue;
      if (!found) {
        min = max = y;
        found = true;
      } else {
        min = std::min(min, y);
        max = std::max(max, y);
      }
    }
  }
  return found;
}

// Same as the overload above, but only points whose keys lie inside xMin..xMax count.
bool TChartView::VisibleValueRange(double xMin, double xMax, double& min, double& max) const
{
  bool found = false;
  for (int s = 0; s < SeriesCount(); ++s) {
    const TSeries& series = Series(s);
    if (series.Transparency >= 100)
      continue;
    WithPlottable(series.Kind, series.Plottable, [&](auto* p) {
      const auto points = p->data();
      // expandedRange false keeps the search to keys within the bounds, without the neighbour
      // outside each end.
      for (auto it = points->findBegin(xMin, false), end = points->findEnd(xMax, false); it != end; ++it) {
        if (!std::isfinite(it->value))
          continue;
        min = found ? std::min(min, it->value) : it->value;
        max = found ? std::max(max, it->value) : it->value;
        found = true;
      }
    });
  }
  return found;
}

double TChartView::XMinimum() const { return FPlot->xAxis->range().lower; }

double TChartView::XMaximum() const { return FPlot->xAxis->range().upper; }

// ---- bar layout ----

void TChartView::SetBarGeometry(int s, double widthPercent, double offsetPercent)
{
  TSeries& series = Series(s);
  // Line series have no bar geometry, so the call is rejected.
  if (series.Kind != TSeriesKind::Bar)
    throw std::invalid_argument("bar geometry of a line series");
  series.WidthPercent = widthPercent;
  series.OffsetPercent = offsetPercent;
  UpdateBarGeometry();
}

double TChartView::BarWidthPercent(int s) const { return Series(s).WidthPercent; }

double TChartView::BarOffsetPercent(int s) const { return Series(s).OffsetPercent; }

// Switching 3D changes depth indices and drawing order, so both are renewed.
void TChartView::Set3D(bool on)
{
  F3D = on;
  UpdateBarGeometry();
  OrderLiveLayer();
}

void TChartView::UpdateBarGeometry()
{
  // Every bar series is centred on the mean offset of all bar series, as the draw example shows.
  double sum = 0.0;
  int count = 0;
  for (const TSeries& series : FSeries) {
    if (series.Kind == TSeriesKind::Bar) {
      sum += series.OffsetPercent;
      ++count;
    }
  }
  // With no bar series the centring is 0.
  const double centring = count > 0 ? sum / count : 0.0;
  int depth = 0;
  for (TSeries& series : FSeries) {
    if (series.Kind != TSeriesKind::Bar)
      continue;
    auto* bars = static_cast<TBarPlottable*>(series.Plottable);
    bars->WidthPercent = series.WidthPercent;
    bars->OffsetPercent = series.OffsetPercent;
    bars->CentringPercent = centring;
    bars->ThreeD = F3D;
    // Bar series are numbered in FSeries order, so the first bar series stands in front.
    bars->DepthIndex = F3D ? depth : 0;
    ++depth;
  }
}

void TChartView::OrderLiveLayer()
{
  // Drawing order on the live layer: bars (in 3D the later series first, so the first stands in front),
  // then lines, then the cursor and the annotations. A layerable added to a layer goes on top of it.
  std::vector<QCPLayerable*> order;
  // The list is built front to back in drawing order; each step below moves one layerable to the
  // top of the live layer.
  std::vector<QCPLayerable*> bars;
  for (const TSeries& series : FSeries)
    if (series.Kind == TSeriesKind::Bar)
      bars.push_back(series.Plottable);
  // Reversed in 3D so that back series are drawn first and the front series covers them.
  if (F3D)
    std::reverse(bars.begin(), bars.end());
  order.insert(order.end(), bars.begin(), bars.end());
  for (const TSeries& series : FSeries)
    if (series.Kind == TSeriesKind::Line)
      order.push_back(series.Plottable);
  order.push_back(FCursorV);
  order.push_back(FCursorH);
  for (QCPItemText* t : FAnnotations)
    order.push_back(t);
  QCPLayer* main = FPlot->layer("main");
  for (QCPLayerable* l : order) {
    if (!l)
      continue;
    // Leaving and rejoining the live layer puts the layerable on top of it. After the loop the
    // order on the layer matches the list.
    l->setLayer(main);
    l->setLayer(FLive);
  }
}

// ---- tools ----

void TChartView::SetCursorEnabled(bool on)
{
  FCursorOn = on;
  FCursorV->setVisible(on);
  FCursorH->setVisible(on);
  if (on) {
    // On a log axis the cursor starts at the geometric middle: 20..20000 Hz gives √400000 ≈ 632
    // Hz. A linear axis uses the plain centre.
    const double mid = std::sqrt(FPlot->xAxis->range().lower * FPlot->xAxis->range().upper);
    PlaceCursor(FPlot->xAxis->scaleType() == QCPAxis::stLogarithmic ? mid : FPlot->xAxis->range().center());
  }
  Redraw();
}

// Checks the index only; the cursor moves on the next PlaceCursor.
void TChartView::SetCursorSeries(int s)
{
  Series(s);
  FCursorSeries = s;
}

void TChartView::SetCursorPen(const QColor& color, Qt::PenStyle style, int width)
{
  const QPen pen(color, width, style);
  FCursorV->setPen(pen);
  FCursorH->setPen(pen);
}

void TChartView::MoveCursorTo(double x)
{
  if (FCursorOn)
    PlaceCursor(x);
}

void TChartView::OnMouseMove(QMouseEvent* event)
{
  if (!FCursorOn)
    return;
  const QPointF pos = event->position();
  // Moves outside the plot area, such as over the axes, leave the cursor where it is.
  if (!FPlot->axisRect()->rect().contains(pos.toPoint()))
    return;
  // The mouse's x pixel becomes an axis value, and PlaceCursor snaps it to a point.
  PlaceCursor(FPlot->xAxis->pixelToCoord(pos.x()));
}

int TChartView::NearestPoint(int s, double x) const
{
  // The x values rise: the neighbours of x are found by halving, then the nearest point that has a value.
  const TSeries& series = Series(s);
  // On a log axis distance is measured as a ratio. For x = 900 Hz, 1000 Hz (ln 1.11 ≈ 0.105) beats
  // 800 Hz (0.118); on a linear axis both are 100 away and the lower one wins, since only a
  // strictly smaller distance replaces the best.
  const bool logScale = FPlot->xAxis->scaleType() == QCPAxis::stLogarithmic;
  auto distance = [&](double a) {
    // Keys or x that are zero or negative fall back to the linear distance.
    if (logScale && a > 0.0 && x > 0.0)
      return std::fabs(std::log(a / x));
    return std::fabs(a - x);
  };
  return WithPlottable(series.Kind, series.Plottable, [&](auto* p) {
    const auto points = p->data();
    const int n = points->size();
    if (n == 0)
      return -1;
    // upper is the first point whose key is not below x.
    const int upper = static_cast<int>(points->findBegin(x, false) - points->constBegin());
    int best = -1;
    double bestDistance = 0.0;
    auto consider = [&](int j) {
      if (j < 0 || j >= n || !std::isfinite(points->at(j)->value))
        return false;
      const double d = distance(points->at(j)->key);
      if (best < 0 || d < bestDistance) {
        best = j;
        bestDistance = d;
      }
      return true;
    };
    // Each side walks outward to its first point with a finite value; those two candidates decide.
    // Returns -1 for no points or no finite values.
    int below = upper - 1;
    while (below >= 0 && !consider(below))
      --below;
    int above = upper;
    while (above < n && !consider(above))
      ++above;
    return best;
  });
}

void TChartView::PlaceCursor(double x)
{
  // After RemoveAllSeries, index 0 with no series stops here.
  if (FCursorSeries >= SeriesCount())
    return;
  const int index = NearestPoint(FCursorSeries, x);
  if (index < 0)
    return;
  // The vertical line snaps to the nearest point's key, not to the mouse position.
  const double barX = X(FCursorSeries, index);
  const double y = Y(FCursorSeries, index);
  const QCPRange yr = FPlot->yAxis->range();
  const QCPRange xr = FPlot->xAxis->range();
  FCursorV->point1->setCoords(barX, yr.lower);
  FCursorV->point2->setCoords(barX, yr.upper);
  FCursorH->point1->setCoords(xr.lower, y);
  FCursorH->point2->setCoords(xr.upper, y);
  // Sends the requested x together with the snapped point's value and index.
  emit CursorMoved(x, y, index);
  // Only the live layer is redrawn, so moving the cursor does not lay out the axes again.
  RedrawData();
}

void TChartView::SetAnnotation(TCorner corner, const QString& text, const QColor& color)
{
  const int i = static_cast<int>(corner);
  QCPItemText* t = FAnnotations[i];
  FAnnotationTexts[i] = text;
  t->setText(text);
  // Empty text hides the corner.
  t->setVisible(!text.isEmpty());
  // An invalid colour keeps the current text colour.
  if (color.isValid())
    t->setColor(color);
  ArrangeAnnotations();
}

void TChartView::FitAnnotation(int Index, int Width)
{
  QCPItemText* t = FAnnotations[Index];
  const QString& text = FAnnotationTexts[Index];
  const QFont& preferred = FAnnotationFonts[Index];
  // The plot area less the text's box and the corner margins (1 % either side).
  const int room = static_cast<int>(0.98 * Width) - t->padding().left() - t->padding().right() - 2;
  auto widthIn = [&](const QFont& f, const QString& s) { return QFontMetrics(f).horizontalAdvance(s); };
  QFont font = preferred;
  const double size = preferred.pointSizeF();
  // Text that fits, or any case with nothing to measure, is shown at the preferred font.
  if (text.isEmpty() || room <= 0 || size <= 0 || widthIn(font, text) <= room) {
    t->setFont(font);
    t->setText(text);
    return;
  }
  // Smaller in steps of a twentieth, then over as many lines as it takes at the smallest size.
  for (double scale = 0.95; scale >= MinAnnotationScale - 1e-9; scale -= 0.05) {
    // Shrinks from 95 % in steps of 5 % down to MinAnnotationScale; the first size that fits is
    // used.
    font.setPointSizeF(size * scale);
    if (widthIn(font, text) <= room) {
      t->setFont(font);
      t->setText(text);
      return;
    }
  }
  // No size fits, so the text wraps at the smallest size tried. A single word wider than the room
  // still gets a line of its own.
  QStringList lines;
  // Runs of spaces collapse to one.
  for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
    if (!lines.isEmpty() && widthIn(font, lines.back() + ' ' + word) <= room)
      lines.back() += ' ' + word;
    else
      lines.push_back(word);
  }
  t->setFont(font);
  t->setText(lines.join('\n'));
}

bool TChartView::AnnotationsStacked() const
{
  // Stacking is detected by the left text's y having been switched to absolute pixels.
  return FAnnotations[static_cast<int>(TCorner::BottomLeft)]->position->typeY() == QCPItemPosition::ptAbsolute;
}

void TChartView::ArrangeAnnotations()
{
  // The two bottom texts share a line while they fit beside each other; otherwise the left one stands
  // above the right one.
  QCPItemText* left = FAnnotations[static_cast<int>(TCorner::BottomLeft)];
  QCPItemText* right = FAnnotations[static_cast<int>(TCorner::BottomRight)];
  const QRect area = FPlot->axisRect()->rect();
  // Each visible text is fitted first from the stored full text, so that sizes measured below are
  // the final ones.
  for (int i = 0; i < 4; ++i)
    if (FAnnotations[i]->visible())
      FitAnnotation(i, area.width());
  auto size = [](const QCPItemText* t) {
    const QRect r = QFontMetrics(t->font()).boundingRect(QRect(), Qt::TextDontClip | t->textAlignment(), t->text());
    return QSize(r.width() + t->padding().left() + t->padding().right(),
                 r.height() + t->padding().top() + t->padding().bottom());
  };
  bool stack = false;
  // Example: an area 600 px wide leaves 12 + 6 = 18 px of margin. Texts 300 and 290 px wide give
  // 608 > 600, so they stack.
  if (left->visible() && right->visible() && area.width() > 0)
    stack = size(left).width() + size(right).width() + 0.02 * area.width() + 6 > area.width();
  const double bottomRatio = 0.985;
  if (stack) {
    // The top edge of the right text, which stays at the 0.985 ratio.
    const double rightTop = area.top() + bottomRatio * area.height() - size(right).height();
    // Only y changes to pixels; x stays a ratio of the axis rectangle.
    left->position->setTypeY(QCPItemPosition::ptAbsolute);
    // The left text's bottom goes 3 px above the right text's top.
    left->position->setCoords(0.01, rightTop - 3.0);
  } else {
    left->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    left->position->setCoords(0.01, bottomRatio);
  }
}

void TChartView::SetAnnotationStyle(TCorner corner, const QFont& font, const QColor& box)
{
  QCPItemText* t = FAnnotations[static_cast<int>(corner)];
  // The font becomes the preferred size that FitAnnotation shrinks from.
  FAnnotationFonts[static_cast<int>(corner)] = font;
  t->setFont(font);
  // A valid box colour gives a filled box with a lighter border and padding; an invalid one takes
  // box, border and padding away.
  if (box.isValid()) {
    t->setBrush(box);
    t->setPen(QPen(box.lighter(160), 1));
    t->setPadding(QMargins(6, 3, 6, 3));
  } else {
    t->setBrush(Qt::NoBrush);
    t->setPen(Qt::NoPen);
    t->setPadding(QMargins());
  }
}

QString TChartView::Annotation(TCorner corner) const { return FAnnotationTexts[static_cast<int>(corner)]; }

int TChartView::AddColorBand(TBandAxis axis, double from, double to, const QColor& color)
{
  auto* rect = new QCPItemRect(FPlot);
  // The background layer lies below the grid and the series, so bands never cover data.
  rect->setLayer("background");
  // Along the band's axis in plot coordinates, across it from edge to edge of the axis rectangle.
  const auto along = QCPItemPosition::ptPlotCoords;
  // Across the band, ratios 0..1 reach from edge to edge of the plot area whatever the zoom.
  const auto across = QCPItemPosition::ptAxisRectRatio;
  for (QCPItemPosition* corner : {rect->topLeft, rect->bottomRight}) {
    corner->setTypeX(axis == TBandAxis::Key ? along : across);
    corner->setTypeY(axis == TBandAxis::Key ? across : along);
  }
  if (axis == TBandAxis::Key) {
    rect->topLeft->setCoords(from, 0.0);
    rect->bottomRight->setCoords(to, 1.0);
  } else {
    // The top corner takes the larger level, so from and to may come in either order.
    rect->topLeft->setCoords(0.0, std::max(from, to));
    rect->bottomRight->setCoords(1.0, std::min(from, to));
  }
  rect->setPen(Qt::NoPen);
  rect->setBrush(color);
  rect->setSelectable(false);
  // Ids only count up and are never reused, so a stale id cannot remove a newer band.
  const int id = FNextBandId++;
  FBands[id] = rect;
  return id;
}

void TChartView::RemoveColorBand(int id)
{
  auto it = FBands.find(id);
  // Unknown ids, including ones already removed, are ignored.
  if (it == FBands.end())
    return;
  FPlot->removeItem(it->second);
  FBands.erase(it);
}

void TChartView::ClearColorBands()
{
  for (auto& [id, rect] : FBands)
    FPlot->removeItem(rect);
  FBands.clear();
}

// Dragging a rectangle zooms into it.
void TChartView::SetZoomEnabled(bool on) { FPlot->setSelectionRectMode(on ? QCP::srmZoom : QCP::srmNone); }

void TChartView::SetZoomHorizontalOnly()
{
  QCPAxisRect* rect = FPlot->axisRect();
  // Wheel zoom and dragging act on the x axis only; the level axis keeps its range.
  rect->setRangeZoom(Qt::Horizontal);
  rect->setRangeDrag(Qt::Horizontal);
  rect->setRangeZoomAxes(FPlot->xAxis, nullptr);
  rect->setRangeDragAxes(FPlot->xAxis, nullptr);
  // Only wheel zoom is switched on here.
  FPlot->setInteraction(QCP::iRangeZoom, true);
}

void TChartView::UndoZoom()
{
  // Returns to the ranges last set through the axis setters, which store these defaults.
  FPlot->xAxis->setRange(FDefaultXMin, FDefaultXMax);
  FPlot->yAxis->setRange(FDefaultYMin, FDefaultYMax);
  Redraw();
}

void TChartView::SetLegendVisible(bool on) { FPlot->legend->setVisible(on); }

bool TChartView::LegendVisible() const { return FPlot->legend->visible(); }

void TChartView::SetBackgroundColor(const QColor& color)
{
  FPlot->setBackground(color);
  FPlot->axisRect()->setBackground(color);
}

void TChartView::SetForegroundColors(const QColor& text, const QColor& grid)
{
  for (QCPAxis* ax : {FPlot->xAxis, FPlot->yAxis}) {
    ax->setBasePen(QPen(text, 1));
    ax->setTickPen(QPen(text, 1));
    ax->setSubTickPen(QPen(text, 1));
    ax->setTickLabelColor(text);
    ax->setLabelColor(text);
    ax->grid()->setPen(QPen(grid, 1, Qt::DotLine));
    ax->grid()->setSubGridVisible(false);
  }
  FPlot->legend->setTextColor(text);
}

// ---- output ----

void TChartView::Redraw() { FPlot->replot(QCustomPlot::rpQueuedReplot); }

// Draws at once instead of in the queued replot that Redraw asks for.
void TChartView::RedrawNow() { FPlot->replot(QCustomPlot::rpImmediateRefresh); }

void TChartView::RedrawData()
{
  // A layer replot does not emit beforeReplot, so difference series are refreshed here first.
  RecalculateFunctions();
  // Falls back to a whole replot while the layer buffers are not valid (first drawing, resize).
  FLive->replot();
}

void TChartView::RedrawDataNow()
{
  RedrawData();
  // repaint shows the new layer at once, without waiting for the event loop.
  FPlot->repaint();
}

// An export lays the chart out for its own size and leaves that layout behind; the live layer, which is
// redrawn on its own at every frame, would then be drawn with it. A full replot lays the screen out again.
void TChartView::RestoreScreenLayout() { FPlot->replot(QCustomPlot::rpQueuedRefresh); }

namespace {

// Puts the bytes of an export in place through the atomic writer.
bool WriteExport(const QString& FileName, const QByteArray& Bytes, QString* Why)
{
  // Only errors of the atomic writer become a false return with a reason; other exceptions pass on
  // to the caller.
  try {
    // The whole byte array is handed over in one call, so the file gets the complete export.
    TAtomicFile::Write(FileName.toStdString(), std::string_view(Bytes.constData(), static_cast<std::size_t>(Bytes.size())));
    return true;
  } catch (const TAtomicFileError& e) {
    // Why may be null when the caller does not want the reason.
    if (Why)
      *Why = QString::fromStdString(e.what());
    return false;
  }
}

// Always returns false, so callers can return its result directly.
bool ExportFailed(const QString& FileName, const QString& Reason, QString* Why)
{
  if (Why)
    *Why = "Cannot write \"" + FileName + "\": " + Reason;
  return false;
}

}  // namespace

bool TChartView::SavePng(const QString& fileName, int width, int height, QString* Why)
{
  // The PNG is made in memory first, so a failed drawing never touches the file.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // toPixmap lays the chart out at the export size.
  const bool drawn = FPlot->toPixmap(width, height).save(&buffer, "PNG");
  // The screen layout is restored whether drawing worked or not.
  RestoreScreenLayout();
  // Two failures are told apart: drawing in memory, or writing the file.
  return drawn ? WriteExport(fileName, png, Why) : ExportFailed(fileName, "the chart could not be drawn", Why);
}

bool TChartView::SavePdf(const QString& fileName, int width, int height, QString* Why)
{
  // The chart library prints its PDF only into a named file: a private folder of its own holds it until
  // the finished document is put in place.
  QTemporaryDir folder;
  // The draft lives in the temporary folder, which QTemporaryDir removes when it goes out of
  // scope.
  const QString draft = folder.filePath("chart.pdf");
  // epNoCosmetic draws lines at their real widths instead of as one-pixel cosmetic lines, so they
  // scale with the page.
  const bool drawn = folder.isValid() && FPlot->savePdf(draft, width, height, QCP::epNoCosmetic, "Vemra");
  RestoreScreenLayout();
  // The draft is read back whole, so the target file is written only by the atomic writer.
  QFile file(draft);
  // The message names the temporary folder, where the draft could not be made or read.
  if (!drawn || !file.open(QIODevice::ReadOnly))
    return ExportFailed(fileName, "the PDF could not be made in " + QDir::tempPath(), Why);
  return WriteExport(fileName, file.readAll(), Why);
}

void TChartView::CopyToClipboard()
{
  // Uses the widget's current size, as no size is given.
  QApplication::clipboard()->setPixmap(FPlot->toPixmap());
  RestoreScreenLayout();
}

QImage TChartView::Render(int width, int height, double scale)
{
  // scale multiplies the pixel resolution at the same layout size.
  QImage image = FPlot->toPixmap(width, height, scale).toImage();
  RestoreScreenLayout();
  return image;
}

void TChartView::PrintPreview(QWidget* parent)
{
  // High-resolution printing with a landscape page.
  QPrinter printer(QPrinter::HighResolution);
  // Landscape suits the wide chart.
  printer.setPageOrientation(QPageLayout::Landscape);
  QPrintPreviewDialog dialog(&printer, parent);
  // The dialog can ask for the pages more than once, for example when its settings change; each
  // request draws the chart again.
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
    QCPPainter painter(p);
    const QRectF page = p->pageRect(QPrinter::DevicePixel);
    // A widget that was never laid out draws at 800 × 500.
    const int w = FPlot->width() > 0 ? FPlot->width() : 800;
    const int h = FPlot->height() > 0 ? FPlot->height() : 500;
    // Fits the chart's on-screen size to the page while keeping its proportions: a 9000 × 6000
    // page and a 900 × 500 chart give min(10, 12) = 10.
    const double scale = std::min(page.width() / w, page.height() / h);
    // Vector output with no cached pixmaps keeps text and lines sharp on the printer.
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    painter.scale(scale, scale);
    // The chart is laid out at its screen size and then scaled up by the painter, so fonts keep
    // their proportions.
    FPlot->toPainter(&painter, w, h);
    // Printing leaves the chart laid out for the page, so the screen layout is restored after
    // every request.
    RestoreScreenLayout();
  });
  // Runs modally; the printer lives until the dialog closes.
  dialog.exec();
}
