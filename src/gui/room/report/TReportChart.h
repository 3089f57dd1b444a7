#pragma once
// The chart picture of a room report: a chart of its own, set up for paper whatever the room window's
// charts look like: white background, logarithmic frequency axis fixed from 20 Hz to 20 kHz with a black
// grid at its labels and a silver minor grid between them, a value axis from the whole number at or below
// the smallest value to the whole number above the largest (steps of 0.1 and more), the legend of the
// lines in plain text above the plot, and one line of width 2 per series.
#include "room/TRoomReportInput.h"

#include <QImage>

#include <vector>

class TReportChart
{
public:
  // The chart drawn at Width x Height pixels (its client size), with Scale times as many pixels in each
  // direction for print.
  static QImage Render(const std::vector<TRoomReportSeries>& Series, int Width, int Height, double Scale);
};
