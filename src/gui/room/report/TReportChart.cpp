/*
 * Renders report series into a chart image for print by building a throwaway TChartView and
 * configuring its QCustomPlot. Render sets fonts, grids and a logarithmic frequency axis that uses
 * TFrequencyTicker. It derives the value axis from the finite values of all series, then adds one
 * coloured line with disc markers per series. Last, it moves the legend into its own row above the
 * plot before rendering at the requested scale.
 */
#include "room/report/TReportChart.h"

#include "widgets/ChartView.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {

// Frequency ticks for paper: labels at 1, 2 and 5 times each power of ten ("20" ... "20k"), the other
// whole multiples as minor ticks.
class TFrequencyTicker : public QCPAxisTicker
{
protected:
  int getSubTickCount(double) override { return 1; }
  // The labelled ticks for the axis range, for example 20, 50, 100, 200, 500, 1k, 2k, 5k, 10k and
  // 20k for 20 to 20000 Hz.
  QVector<double> createTickVector(double, const QCPRange& Range) override { return Multiples(Range, true); }
  // The sub-ticks ignore the tick list they are given and reuse the range that createTickVector
  // stored, so they depend on that call having come first.
  QVector<double> createSubTickVector(int, const QVector<double>&) override { return Multiples(FRange, false); }
  QString getTickLabel(double Tick, const QLocale&, QChar, int) override
  {
    // For example, 2000 becomes "2k" and 500 stays "500"; only 1, 2 and 5 times a power of ten
    // reach this as labels.
    return Tick >= 1000 ? QString::number(Tick / 1000) + "k" : QString::number(Tick);
  }

private:
  QVector<double> Multiples(const QCPRange& Range, bool Labelled)
  {
    FRange = Range;
    QVector<double> ticks;
    // Decades run from 1 to 1e5, so frequencies up to 900000 can appear. The 0.1% slack on both
    // range ends keeps end ticks such as 20 and 20000 despite floating rounding of the range.
    for (double decade = 1; decade <= 1e5; decade *= 10)
      for (int m = 1; m <= 9; ++m) {
        const bool labelled = m == 1 || m == 2 || m == 5;
        const double f = m * decade;
        if (labelled == Labelled && f >= Range.lower * 0.999 && f <= Range.upper * 1.001)
          ticks.push_back(f);
      }
    return ticks;
  }
  QCPRange FRange;
};

// Colours of the lines, one after the other.
const QColor kLineColours[] = {QColor(0x1F, 0x4E, 0x79), QColor(0xE0, 0x7B, 0x00), QColor(0x2E, 0x8B, 0x57),
                               QColor(0xC0, 0x39, 0x2B), QColor(0x7D, 0x3C, 0x98), QColor(0x8C, 0x56, 0x4B),
                               QColor(0x17, 0xA2, 0xB8), QColor(0xD6, 0x33, 0x84), QColor(0x55, 0x55, 0x55)};

}  // namespace

QImage TReportChart::Render(const std::vector<TRoomReportSeries>& Series, int Width, int Height, double Scale)
{
  TChartView chart;
  chart.resize(Width, Height);
  chart.Set3D(false);
  chart.SetBackgroundColor(Qt::white);
  chart.SetForegroundColors(Qt::black, Qt::black);
  QCustomPlot* plot = chart.Plot();
  const QFont font("DejaVu Sans", 8);
  plot->setFont(font);
  plot->setAntialiasedElements(QCP::aeAll);

  QCPAxis* x = plot->xAxis;
  x->setScaleType(QCPAxis::stLogarithmic);
  x->setTicker(QSharedPointer<TFrequencyTicker>::create());
  x->setRange(20.0, 20000.0);
  x->setLabel("f(Hz)");
  // The sub grid is switched on for both axes here and then off again for the value axis below, so
  // only the frequency axis gets minor lines.
  for (QCPAxis* axis : {plot->xAxis, plot->yAxis}) {
    axis->setTickLabelFont(font);
    axis->setLabelFont(font);
    axis->grid()->setSubGridVisible(true);
    axis->grid()->setSubGridPen(QPen(QColor(0xC0, 0xC0, 0xC0), 0, Qt::SolidLine));
    axis->grid()->setPen(QPen(Qt::black, 0, Qt::DotLine));
    axis->grid()->setZeroLinePen(Qt::NoPen);
  }
  plot->yAxis->grid()->setSubGridVisible(false);

  // Value axis from whole numbers around the values, steps of at least 0.1.
  double lo = 0, hi = 0;
  bool any = false;
  for (const TRoomReportSeries& s : Series)
    for (double v : s.Y) {
      if (!std::isfinite(v))
        continue;
      // The first finite value seeds both bounds; NaN and infinite values are skipped, so they
      // never stretch the axis.
      lo = any ? std::min(lo, v) : v;
      hi = any ? std::max(hi, v) : v;
      any = true;
    }
  const double bottom = any ? std::floor(lo) : 0.0;
  // Values from 3.2 to 7.8 give an axis from 3 to 8. A maximum of exactly 7 still gives 8, so the
  // top is always above the largest value. With no finite values the axis runs from 0 to 1.
  const double top = any ? std::floor(hi) + 1.0 : 1.0;
  chart.SetLevelAxis(bottom, top, 0.1, QString());

  int colour = 0;
  for (const TRoomReportSeries& s : Series) {
    // The index wraps, so a series past the end of the colour list reuses the colours from the
    // start.
    const QColor c = kLineColours[colour++ % std::size(kLineColours)];
    const int line = chart.AddLineSeries(QString::fromStdString(s.Title), c, Qt::SolidLine, 2);
    chart.SetSeriesData(line, QVector<double>(s.X.begin(), s.X.end()), QVector<double>(s.Y.begin(), s.Y.end()));
    // Assumes AddLineSeries appended the graph as the last plottable; if that plottable is not a
    // QCPGraph, the markers are skipped.
    if (auto* graph = qobject_cast<QCPGraph*>(plot->plottable(plot->plottableCount() - 1))) {
      graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, c, c, 5));
      graph->setAntialiased(true);
    }
  }

  // The legend above the plot, its entries side by side, plain text without a frame.
  QCPLegend* legend = plot->legend;
  legend->setVisible(!Series.empty());
  // Returning before the layout changes keeps an empty legend row from taking space above the
  // plot.
  if (Series.empty())
    return chart.Render(Width, Height, Scale);
  legend->setBrush(Qt::NoBrush);
  legend->setBorderPen(Qt::NoPen);
  legend->setTextColor(Qt::black);
  legend->setFont(font);
  legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
  // With columns filled first, five entries share one line and a sixth starts the next.
  legend->setWrap(5);
  plot->plotLayout()->insertRow(0);
  plot->plotLayout()->addElement(0, 0, legend);
  // The tiny stretch factor keeps the legend row at the height of its entries, which leaves the
  // rest to the axis rect.
  plot->plotLayout()->setRowStretchFactor(0, 0.001);
  legend->setMargins(QMargins(4, 2, 4, 0));

  return chart.Render(Width, Height, Scale);
}
