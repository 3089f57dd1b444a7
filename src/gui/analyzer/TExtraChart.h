#pragma once
// TExtraChart: the extra chart, a red dash-dot line over the analyzer's bars that works on the cursor
// channel's bars: a peak hold that decays after a while, an absolute peak hold, a snapshot of one frame, or the
// difference of two channels that follows them until it is removed. It can be cleared, and copied into the
// cursor channel's bars (which stops the measurement). Its buttons stand in a row of their own.
#include <QObject>
#include <QString>

#include <vector>

class QHBoxLayout;
class QTimer;
class QToolButton;
class QWidget;
class TAnalyzerControl;
class TAnalyzerDisplay;
class TViewTools;

class TExtraChart : public QObject
{
  Q_OBJECT
public:
  // byPeakMode: what the extra chart does at every frame.
  enum class TPeakMode { None, Decay, Absolute };
  // Updates without a new maximum before a held value decays one step, and the step's factor.
  static constexpr int HoldUpdates = 20;
  static const float DecayFactor;  // 10^(-0.02)

  TExtraChart(TAnalyzerDisplay& Display, TViewTools& View, TAnalyzerControl& Analyzer, QWidget* Parent);

  QHBoxLayout* ToolRow() const { return FToolRow; }

  // Decay factor and hold counts afresh, the extra chart at the floor of the unit (at every measurement
  // preparation and every change of the cursor channel).
  void PeakReset();
  // After the bars of a frame were drawn: the peak hold follows the cursor channel, a requested snapshot
  // is taken.
  void FrameShown();
  TPeakMode PeakMode() const { return FPeakMode; }
  bool SnapshotRequested() const { return FSnapshotRequest; }
  // The extra chart is in view (transparency 50 % or less).
  bool Shown() const;
  // A curve put into the extra chart from outside (an opened chart file): shown frozen with its title,
  // every mode ended.
  void ShowFrozen(const QString& Title);

  // ---- handlers ----
  void sbShowFreezeSeriesPEakHoldClick(QToolButton* Sender);
  void sbShowFreezeSeriesCurrentClick();
  void sbCh1minusCh2Click();
  void sbFreezeSeriesHideClick();
  void sbCopyPeakToChannelClick();

signals:
  // A message for the analyzer's status bar.
  void StatusText(const QString& Text);

private:
  QToolButton* MakeTool(const QString& Text, const QString& Name, const QString& Hint, bool Toggle);
  // The mode buttons are one group that may be released entirely: pressing one releases the others.
  void ReleaseOthers(QToolButton* Pressed);
  void OnCursorChannelChanged();
  void Show(bool On);
  void SetLegend(const QString& Text);
  // Clear's follow-up: when every channel is hidden and no peak mode runs, channel 1 is shown again.
  void ShowChannelOneIfAllHidden();

  TAnalyzerDisplay& FDisplay;
  TViewTools& FView;
  TAnalyzerControl& FAnalyzer;
  QHBoxLayout* FToolRow = nullptr;
  QToolButton* sbShowFreezeSeriesPEakHold = nullptr;
  QToolButton* sbShowFreezeSeriesPEakAbsolut = nullptr;
  QToolButton* sbShowFreezeSeriesCurrent = nullptr;
  QToolButton* sbCh1minusCh2 = nullptr;
  QToolButton* sbFreezeSeriesHide = nullptr;
  QToolButton* sbCopyPeakToChannel = nullptr;
  QTimer* FClearTimer = nullptr;

  TPeakMode FPeakMode = TPeakMode::None;  // byPeakMode
  bool FSnapshotRequest = false;          // boSnapshotRequest
  float FPeakDecayFactor = DecayFactor;   // siPeakDecayFactor
  std::vector<int> FPeakHoldCount;        // iPeakHoldCount
};
