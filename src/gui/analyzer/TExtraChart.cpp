/*
 * Keeps the extra chart series (TAnalyzerDisplay::ExtraSeries) filled from the cursor channel:
 * FrameShown updates a running peak or takes a requested snapshot after each drawn frame, while
 * the button handlers choose the mode, set a two-channel difference on the chart, clear it, or
 * paste it into the cursor channel. The mode lives in FPeakMode and FSnapshotRequest, and each
 * handler resets both before setting its own so that only one effect feeds the series. Visibility
 * is the series' transparency, and a cursor-channel change from TViewTools resets the hold counts
 * and re-aims the legend or difference.
 */
#include "analyzer/TExtraChart.h"

#include "analyzer/TAnalyzerControl.h"
#include "analyzer/TAnalyzerDisplay.h"
#include "analyzer/TViewTools.h"
#include "io/ini_data.h"
#include "widgets/ChartView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

// One decay step multiplies the held dB value's distance from zero by about 0.955, i.e. removes
// about 4.5 % of it.
const float TExtraChart::DecayFactor = static_cast<float>(std::pow(10.0, -0.02));

namespace {

constexpr int kExtra = TAnalyzerDisplay::ExtraSeries;

}  // namespace

TExtraChart::TExtraChart(TAnalyzerDisplay& Display, TViewTools& View, TAnalyzerControl& Analyzer, QWidget* Parent)
    : QObject(Parent), FDisplay(Display), FView(View), FAnalyzer(Analyzer)
{
  FToolRow = new QHBoxLayout();
  FToolRow->setSpacing(3);
  auto* label = new QLabel("Extra chart", Parent);
  label->setObjectName("lbExtraChart");
  FToolRow->addWidget(label);
  sbShowFreezeSeriesPEakHold = MakeTool("Peak \u2198", "sbShowFreezeSeriesPEakHold", "Extra chart: Peak Hold + Decay", true);
  sbShowFreezeSeriesPEakAbsolut = MakeTool("Peak", "sbShowFreezeSeriesPEakAbsolut", "Extra chart: Peak Hold", true);
  sbShowFreezeSeriesCurrent = MakeTool("Snapshot", "sbShowFreezeSeriesCurrent", "Extra chart: Snapshop", true);
  sbCh1minusCh2 = MakeTool("Ch\u2212Ch", "sbCh1minusCh2", "Extra chart: Subtraction", true);
  sbFreezeSeriesHide = MakeTool("Clear", "sbFreezeSeriesHide", "Clear extra chart", false);
  sbCopyPeakToChannel = MakeTool("\u2192 Ch", "sbCopyPeakToChannel", "Copy extra bar chart to selected channel", false);
  // Both peak buttons share one handler, and the sender tells it which mode to start.
  for (QToolButton* b : {sbShowFreezeSeriesPEakHold, sbShowFreezeSeriesPEakAbsolut})
    connect(b, &QToolButton::clicked, this, [this, b](bool) { sbShowFreezeSeriesPEakHoldClick(b); });
  connect(sbShowFreezeSeriesCurrent, &QToolButton::clicked, this, [this](bool) { sbShowFreezeSeriesCurrentClick(); });
  connect(sbCh1minusCh2, &QToolButton::clicked, this, [this](bool) { sbCh1minusCh2Click(); });
  connect(sbFreezeSeriesHide, &QToolButton::clicked, this, [this](bool) { sbFreezeSeriesHideClick(); });
  connect(sbCopyPeakToChannel, &QToolButton::clicked, this, [this](bool) { sbCopyPeakToChannelClick(); });
  connect(&FView, &TViewTools::CursorChannelChanged, this, &TExtraChart::OnCursorChannelChanged);

  // Clear starts this timer; 500 ms later channel 1 is shown again if every channel is still
  // hidden.
  FClearTimer = new QTimer(this);
  FClearTimer->setObjectName("ExtraChartClearTimer");
  FClearTimer->setSingleShot(true);
  FClearTimer->setInterval(500);
  connect(FClearTimer, &QTimer::timeout, this, &TExtraChart::ShowChannelOneIfAllHidden);
}

QToolButton* TExtraChart::MakeTool(const QString& Text, const QString& Name, const QString& Hint, bool Toggle)
{
  // The buttons belong to the same parent widget as this object, which owns and deletes them.
  auto* b = new QToolButton(qobject_cast<QWidget*>(parent()));
  b->setText(Text);
  b->setObjectName(Name);
  b->setToolTip(Hint);
  b->setCheckable(Toggle);
  FToolRow->addWidget(b);
  return b;
}

void TExtraChart::ReleaseOthers(QToolButton* Pressed)
{
  // Others are released only when Pressed ended up checked; releasing a button leaves the rest as
  // they are.
  for (QToolButton* b : {sbShowFreezeSeriesPEakHold, sbShowFreezeSeriesPEakAbsolut, sbShowFreezeSeriesCurrent, sbCh1minusCh2})
    if (b != Pressed && Pressed->isChecked())
      b->setChecked(false);
}

// Show writes 0 or 100, so the 50 threshold splits those two cases and any value set elsewhere.
bool TExtraChart::Shown() const { return FDisplay.Chart()->Transparency(kExtra) <= 50; }

void TExtraChart::Show(bool On) { FDisplay.Chart()->SetTransparency(kExtra, On ? 0 : 100); }

void TExtraChart::SetLegend(const QString& Text) { FDisplay.Chart()->SetSeriesTitle(kExtra, Text); }

void TExtraChart::PeakReset()
{
  FPeakDecayFactor = DecayFactor;
  TChartView* chart = FDisplay.Chart();
  // Growing the vector adds zero counts for new points; existing points keep their counts.
  FPeakHoldCount.resize(static_cast<size_t>(chart->PointCount(kExtra)), 0);
  // A difference is computed again at the next drawing.
  chart->FillY(kExtra, FDisplay.Unit().Floor());
}

void TExtraChart::FrameShown()
{
  TChartView* chart = FDisplay.Chart();
  // Cursor channel c (1 to 4) is chart series c − 1; any other value leaves the extra chart
  // untouched.
  const int c = FView.CursorChannel();
  if (c < 1 || c > 4)
    return;
  if (FPeakMode != TPeakMode::None) {
    const double floor = FDisplay.Unit().Floor();
    // Only points present in both series are compared, but the count vector follows the extra
    // series' length so indexing stays in range.
    const int n = std::min(chart->PointCount(c - 1), chart->PointCount(kExtra));
    FPeakHoldCount.resize(static_cast<size_t>(chart->PointCount(kExtra)), 0);
    for (int i = 0; i < n; ++i) {
      const float v = static_cast<float>(chart->Y(c - 1, i));
      float h = static_cast<float>(chart->Y(kExtra, i));
      int& count = FPeakHoldCount[static_cast<size_t>(i)];
      // A new maximum replaces the held value and restarts its hold count; in Absolute mode
      // nothing else ever changes it.
      if (v > h) {
        h = v;
        count = 0;
      } else if (FPeakMode == TPeakMode::Decay && ++count > HoldUpdates) {
        // One step scales the dB number: towards 0 dB in SPL dB, towards more negative values in the dBFS
        // units. A held value above 0 dBFS goes down by the same share instead of rising.
        h -= std::fabs(h) * (1.0f - FPeakDecayFactor);
        // Example with the floor at −100: −40 becomes about −41.8 after more than 20 frames
        // without a new maximum, and repeated steps stop at −100.
        h = std::max(h, static_cast<float>(floor));
        count = 0;
      }
      chart->SetY(kExtra, i, h);
    }
  }
  // The snapshot is taken after the peak update, but every handler that sets the request also sets
  // the mode to None, so only the copy acts.
  if (FSnapshotRequest) {
    FSnapshotRequest = false;
    chart->SetYValues(kExtra, chart->YValues(c - 1));
  }
}

void TExtraChart::sbShowFreezeSeriesPEakHoldClick(QToolButton* Sender)
{
  ReleaseOthers(Sender);
  FPeakMode = TPeakMode::None;
  FSnapshotRequest = false;
  FDisplay.Chart()->ClearDifference(kExtra);
  if (Sender->isChecked()) {
    // The legend's "RUN" or "stop" follows whether a peak mode was started; releasing the button
    // leaves the mode at None.
    FPeakMode = Sender == sbShowFreezeSeriesPEakHold ? TPeakMode::Decay : TPeakMode::Absolute;
    PeakReset();
  }
  emit StatusText("Peak shown for selected cursor channel.");
  Show(true);
  SetLegend(QString("Peak Ch%1").arg(FView.CursorChannel()) + (FPeakMode != TPeakMode::None ? " RUN" : " stop"));
  FDisplay.Chart()->Redraw();
}

void TExtraChart::sbShowFreezeSeriesCurrentClick()
{
  // Every press takes a snapshot; the button stays down while the extra chart shows one.
  sbShowFreezeSeriesCurrent->setChecked(true);
  ReleaseOthers(sbShowFreezeSeriesCurrent);
  FDisplay.Chart()->ClearDifference(kExtra);
  FSnapshotRequest = true;
  FPeakMode = TPeakMode::None;
  Show(true);
  SetLegend(QString("Snapshot Ch%1").arg(FView.CursorChannel()));
  FDisplay.Chart()->Redraw();
}

void TExtraChart::sbCh1minusCh2Click()
{
  TChartView* chart = FDisplay.Chart();
  if (!sbCh1minusCh2->isChecked()) {
    chart->ClearDifference(kExtra);
    return;
  }
  ReleaseOthers(sbCh1minusCh2);
  // The peak buttons are released with the group, and their mode ends with them.
  FPeakMode = TPeakMode::None;
  FSnapshotRequest = false;
  emit StatusText("Change cursor channel to modify subtraction: Ch1-Ch2, Ch2-Ch3...  ");
  // Example: cursor on 2 gives Ch2 − Ch3, while cursor 4 wraps to Ch1 − Ch4 because no fifth
  // channel exists.
  const int c = std::clamp(FView.CursorChannel(), 1, 4);
  const int first = c == 4 ? 1 : c;
  const int second = c == 4 ? 4 : c + 1;
  chart->SetDifference(kExtra, first - 1, second - 1);
  SetLegend(QString("Ch%1 - Ch%2").arg(first).arg(second));
  Show(true);
  chart->RecalculateFunctions();
  // The level axis takes the range of what is shown once, and keeps it.
  double lo = 0, hi = 0;
  if (chart->VisibleValueRange(lo, hi))
    chart->SetLevelRange(std::floor(lo), std::max(std::ceil(hi), std::floor(lo) + 1.0));
  chart->Redraw();
}

void TExtraChart::sbFreezeSeriesHideClick()
{
  TChartView* chart = FDisplay.Chart();
  chart->ClearDifference(kExtra);
  chart->FillY(kExtra, FDisplay.Unit().Floor());
  FPeakMode = TPeakMode::None;
  FSnapshotRequest = false;
  Show(false);
  for (QToolButton* b : {sbShowFreezeSeriesPEakHold, sbShowFreezeSeriesPEakAbsolut, sbShowFreezeSeriesCurrent, sbCh1minusCh2})
    b->setChecked(false);
  SetLegend("-");
  chart->Redraw();
  // The timer lets this handler, and the copy handler that calls it, finish before channel
  // visibility is checked.
  FClearTimer->start();
}

void TExtraChart::ShowChannelOneIfAllHidden()
{
  // A running peak hold still uses the hidden channels, so they are left hidden.
  if (sbShowFreezeSeriesPEakHold->isChecked() || sbShowFreezeSeriesPEakAbsolut->isChecked())
    return;
  for (int k = 0; k < 4; ++k)
    if (!FView.Hidden(k))
      return;
  FView.ShowSeries(0);
  FDisplay.Chart()->Redraw();
}

void TExtraChart::sbCopyPeakToChannelClick()
{
  const int c = FView.CursorChannel();
  if (c < 1 || c > 4)
    return;
  // The measurement stops first: no frame draws over the copied curve.
  FAnalyzer.PressStart(false);
  TChartView* chart = FDisplay.Chart();
  // The difference values are brought up to date before they are copied.
  chart->RecalculateFunctions();
  TStoredSeries curve;
  for (double x : chart->XValues(kExtra))
    curve.X.push_back(static_cast<float>(x));
  for (double y : chart->YValues(kExtra))
    curve.Y.push_back(static_cast<float>(y));
  FView.PasteCurve(c - 1, curve);
  // After the copy the extra chart is cleared and every mode ends, so the pasted curve is not
  // drawn twice.
  sbFreezeSeriesHideClick();
  emit StatusText("Copy Peak/Snapshot/Sub chart to RTA cursor ch");
}

void TExtraChart::ShowFrozen(const QString& Title)
{
  FDisplay.Chart()->ClearDifference(kExtra);
  FPeakMode = TPeakMode::None;
  FSnapshotRequest = false;
  // Unchecking the buttons programmatically does not run their handlers, because only clicked is
  // connected.
  for (QToolButton* b : {sbShowFreezeSeriesPEakHold, sbShowFreezeSeriesPEakAbsolut, sbShowFreezeSeriesCurrent, sbCh1minusCh2})
    b->setChecked(false);
  SetLegend(Title);
  Show(true);
}

void TExtraChart::OnCursorChannelChanged()
{
  PeakReset();
  // Re-running the handler recalculates the difference for the new cursor channel and moves the
  // level axis again.
  if (sbCh1minusCh2->isChecked())
    sbCh1minusCh2Click();
  else if (FPeakMode != TPeakMode::None)
    SetLegend(QString("Peak Ch%1 RUN").arg(FView.CursorChannel()));
}
