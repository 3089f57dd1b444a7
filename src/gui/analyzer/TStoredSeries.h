#pragma once

#include <vector>

// The x and y values of one series of the analyzer's chart as they were taken (x: band centres in Hz, y:
// levels as drawn). The stored chart data and the memories A, B, C are lists of these, one per series: the
// bar series of Ch1 ... Ch4, then the extra chart.
struct TStoredSeries
{
  std::vector<float> X;
  std::vector<float> Y;
};
