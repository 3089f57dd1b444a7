#pragma once
// The logger window as the tests see it: its chart, timer and state read through TLoggerTestAccess, the
// one friend the window has.
#include "AnalyzerTestAccess.h"

#include "logger/yt_f.h"
#include "widgets/ChartView.h"
#include "widgets/TChartPager.h"

class TLoggerTestAccess
{
public:
  static TChartView& Chart(Tytmess& l) { return *l.Chartyt; }
  static TChartPager& Pager(Tytmess& l) { return *l.ChartTool1; }
  static QTimer* Timer(Tytmess& l) { return l.Timeryt; }
  static void Tick(Tytmess& l) { l.TimerytTimer(); }
  static bool Unsaved(const Tytmess& l) { return l.boYtMessdatenNichtGespeichert; }
  static double Start(const Tytmess& l) { return l.FLog.StartTime(); }
  static QLabel* Cursor(Tytmess& l) { return l.lbCursor; }
};
