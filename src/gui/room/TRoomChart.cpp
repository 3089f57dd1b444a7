/*
 * Sets up the room window's charts of values per frequency band and fits their value axes. SetUp
 * gives a chart its fixed octave-labelled frequency axis, a default 0 … 1 value axis and the light
 * look. The other functions then change the axis or add a band once values are known. Every
 * value-axis change keeps the chart's current axis title. The tick step always comes from
 * NiceStep, so each axis gets about ten ticks or fewer.
 */
#include "room/TRoomChart.h"

#include "room/TRoomRating.h"
#include "widgets/ChartView.h"
#include "widgets/DisplayFormat.h"

#include <qcustomplot.h>

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Criterion of the rating for a chart measure.
int Criterion(TChartMeasure Measure)
{
  // Maps a chart measure to the criterion number TRoomRating::RoomRange takes; any measure not
  // listed, RT60 included, uses criterion 1.
  switch (Measure) {
    case TChartMeasure::EDT: return 2;
    case TChartMeasure::C50: return 3;
    case TChartMeasure::C80: return 4;
    default: return 1;
  }
}

double NiceStep(double Span)
{
  // Returns the first step that splits Span into ten or fewer ticks: a span of 2.53 gives 0.5,
  // since 0.1 and 0.2 would give 25 and 13 ticks; spans above 500 get 100.
  for (double step : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0})
    if (Span / step <= 10.0)
      return step;
  return 100.0;
}

}  // namespace

void TRoomChart::SetUp(TChartView& Chart, const QString& Title)
{
  QVector<double> at;
  QStringList texts;
  // Octave labels from 31.5 Hz to 16 kHz, placed on a frequency axis that runs from 20 Hz to 20
  // kHz.
  for (double f : {31.5, 63.0, 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0, 16000.0}) {
    at << f;
    texts << TDisplayFormat::Frequency(f, true, 0);
  }
  Chart.SetFrequencyLabels(at, texts);
  Chart.SetFrequencyAxis(20.0, 20000.0, "f(Hz)");
  Chart.SetLevelAxis(0.0, 1.0, 0.1, Title);
  SetLight(Chart);
}

void TRoomChart::SetLight(TChartView& Chart)
{
  Chart.SetBackgroundColor(Qt::white);
  Chart.SetForegroundColors(Qt::black, QColor(0xC0, 0xC0, 0xC0));
  Chart.SetLegendVisible(true);
  Chart.Plot()->legend->setBrush(QColor(255, 255, 255, 230));
}

int TRoomChart::AddTargetBand(TChartView& Chart, TChartMeasure Measure, int RoomType)
{
  float lo = 0, hi = 0;
  // A room type with no range for this criterion adds no band, and the caller gets -1.
  if (!TRoomRating::RoomRange(Criterion(Measure), RoomType, lo, hi))
    return -1;
  return Chart.AddColorBand(TChartView::TBandAxis::Value, lo, hi, QColor(0, 200, 0, 45));
}

void TRoomChart::SetMeasureRange(TChartView& Chart, TChartMeasure Measure, const QVector<double>& Values)
{
  if (Values.isEmpty())
    return;
  const auto [lo, hi] = std::minmax_element(Values.begin(), Values.end());
  const bool decay = Measure == TChartMeasure::RT60 || Measure == TChartMeasure::EDT;
  // Decay times are always drawn from 0 s, and a chart whose largest decay stays under 1 s keeps
  // the fixed 0 … 1 s axis.
  if (decay && *hi < 1.0) {
    Chart.SetLevelAxis(0.0, 1.0, 0.1, Chart.LevelTitle());
    return;
  }
  SetRoundedRange(Chart, decay ? 0.0 : *lo, *hi);
}

void TRoomChart::SetRoundedRange(TChartView& Chart, double Lowest, double Highest)
{
  // Equal or reversed limits become a span of 1 so the padding and the step stay positive.
  if (!(Highest > Lowest))
    Highest = Lowest + 1.0;
  const double pad = 0.05 * (Highest - Lowest);
  const double step = NiceStep(Highest - Lowest + 2 * pad);
  // A lower limit of exactly 0 gets no padding, so decay charts start at 0: Lowest 0 and Highest
  // 2.3 give pad 0.115, step 0.5, and so an axis from 0 to 2.5.
  const double lo = std::floor((Lowest - (Lowest == 0.0 ? 0.0 : pad)) / step) * step;
  const double hi = std::ceil((Highest + pad) / step) * step;
  Chart.SetLevelAxis(lo, hi, step, Chart.LevelTitle());
}

void TRoomChart::SetRange(TChartView& Chart, double Lowest, double Highest)
{
  if (!(Highest > Lowest))
    Highest = Lowest + 1.0;
  Chart.SetLevelAxis(Lowest, Highest, NiceStep(Highest - Lowest), Chart.LevelTitle());
}
