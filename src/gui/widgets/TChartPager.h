#pragma once
// TChartPager: an overview under a chart with a time (or other linear) x axis. While active, a smaller plot
// below the chart shows one of its line series over the whole range of the recording, with a band that
// marks the part the chart shows. Dragging the band scrolls the chart, dragging either edge of the band
// widens or narrows it, a click beside the band centres it there; zooming the chart itself (wheel,
// rectangle) moves the band along. While inactive the overview is hidden and the chart keeps its x range.
#include <QObject>
#include <QPointer>

class QCPAxisRect;
class QCPGraph;
class QCPItemRect;
class QCPRange;
class QCustomPlot;
class QMouseEvent;
class TChartView;

class TChartPager : public QObject
{
  Q_OBJECT
public:
  // Tracked: the chart's line series the overview shows (it shares the series' points, so it needs no
  // copy and follows every new point). The overview takes a quarter of the height (the chart three).
  TChartPager(TChartView& Chart, int Tracked);
  // Takes the overview out of the chart again; the owner deletes the pager before the chart.
  ~TChartPager() override;

  void SetActive(bool On);
  bool Active() const { return FActive; }
  // The whole range the overview spans (from the start of the recording to its newest point).
  void SetOverview(double From, double To);
  // The band; the chart's x axis takes its span.
  void SetBand(double From, double To);
  double BandFrom() const;
  double BandTo() const;
  QCPAxisRect* OverviewRect() const { return FRect; }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  enum class TDrag { None, Move, From, To };
  void ChartRangeChanged(const QCPRange& Range);
  void FitOverviewLevels();
  bool Press(QMouseEvent* Event);
  bool Move(QMouseEvent* Event);

  TChartView& FChart;
  QPointer<QCustomPlot> FPlot;
  QCPAxisRect* FRect = nullptr;
  QCPGraph* FGraph = nullptr;
  QCPItemRect* FBand = nullptr;
  bool FActive = false;
  bool FSettingBand = false;
  TDrag FDrag = TDrag::None;
  double FGrabKey = 0.0;  // where in the band the mouse took hold of it
};
