#pragma once
// TRoomChart: how the room window's charts of values per band look: a logarithmic frequency axis from
// 20 Hz to 20 kHz with octave labels, the room type's target range of a measure as a band behind the
// series, and the value axis a measure asks for.
#include "room/TRT60Model.h"

#include <QString>
#include <QVector>

class TChartView;

class TRoomChart
{
public:
  // Frequency axis, a value axis titled Title, the light look.
  static void SetUp(TChartView& Chart, const QString& Title);
  // White background, black axes, silver grid, a light legend: the room window's charts print as they show.
  static void SetLight(TChartView& Chart);
  // The selected room type's range of the measure as a green band on the value axis; its id, -1 for a
  // room type without ranges.
  static int AddTargetBand(TChartView& Chart, TChartMeasure Measure, int RoomType);
  // Decay times whose largest value stays below 1 s: 0 ... 1 s; otherwise, and for the clarity measures,
  // a rounded range around the values.
  static void SetMeasureRange(TChartView& Chart, TChartMeasure Measure, const QVector<double>& Values);
  // A rounded range around Lowest ... Highest with a tick step that gives a handful of ticks.
  static void SetRoundedRange(TChartView& Chart, double Lowest, double Highest);
  // Lowest ... Highest as they are, with a tick step that gives a handful of ticks.
  static void SetRange(TChartView& Chart, double Lowest, double Highest);
};
