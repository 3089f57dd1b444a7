#pragma once
// TViewTools: how the analyzer's chart is looked at. The tool row above the chart (bar layouts "Std",
// "Side", "3D", the hide buttons of the four channels, the cursor and its channel), the offset controls
// beside it with their popup, the view entries of the chart popup (transparency, y/2, y*2, y-Auto,
// xy Default), and the stored chart data that offsets and channel swaps start from. The extra chart's modes
// are TExtraChart's; it follows the cursor channel chosen here.
#include "analyzer/TStoredSeries.h"

#include <QHBoxLayout>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QComboBox;
class QLayout;
class QMenu;
class QSlider;
class QToolButton;
class QWidget;
class TAnalyzerControl;
class TAnalyzerDisplay;

class TViewTools : public QObject
{
  Q_OBJECT
public:
  // The tools act on Display's chart; Analyzer tells whether a channel is measured live.
  TViewTools(TAnalyzerDisplay& Display, const TAnalyzerControl& Analyzer, QWidget* Parent);

  // The row above the chart and the offset controls beside it, for the window to place.
  QLayout* ToolRow() const { return FToolRow; }
  QLayout* OffsetColumn() const { return FOffsetColumn; }
  // Adds the view entries to the chart's popup menu.
  void AddChartActions(QMenu& Popup);

  // ---- settings ----
  // Layout from RTA_BarType and hidden channels from RTA_Hide.
  void RestoreFromSettings();
  // RTA_Hide := the hide buttons that are down.
  void SaveHideFlags() const;

  // ---- what the analyzer uses ----
  int OffsetPosition(int Channel) const;
  std::array<int, 4> OffsetPositions() const;
  void ResetOffsets();
  // The offset controls' range (-25 ... 25 after the first activation).
  void SetOffsetRange(int Minimum, int Maximum);
  int CursorChannel() const { return FCursorChannel; }
  // Cursor channel box := Channel (0 ... 3) and its handler.
  void SelectCursorChannel(int Channel);
  bool CursorOn() const;
  // Channel's hide button released and its bars visible.
  void ShowSeries(int Channel);
  bool Hidden(int Channel) const;
  // arrStoredChartData := what every series of the chart shows.
  void StoreChartData();
  const std::vector<TStoredSeries>& StoredChartData() const { return FStored; }
  // What every series of the chart shows now.
  std::vector<TStoredSeries> ChartCurves() const;
  // Series' points and its stored data := Curve.
  void PasteCurve(int Series, const TStoredSeries& Curve);
  // The stored data := Curves; the bar series of Ch1 ... Ch4 := Curves 0 ... 3 when the first has more
  // than two points; channel 1's band labels := Labels (as far as it has points). False, and nothing
  // changed, when Curves holds more series than the chart.
  bool PasteChart(const std::vector<TStoredSeries>& Curves, const QStringList& Labels);
  // Two channels change places: their bars and stored data (the offsets go back to 0).
  void SwapSeries(int First, int Second);

  // ---- handlers ----
  void sbChartSetStdClick(QToolButton* Sender);
  void sbRTA1HideClick(int Channel);
  void trOffsetChange(int Channel);
  void sbCursorOnOffClick();
  void cbCursorChannelChange();
  void ransparancy1Click();
  void ransparancyoff1Click();
  void y21Click();
  void y22Click();
  void yAuto1Click();
  void yStd1Click();

signals:
  // The cursor channel was chosen (by the user or the program); the extra chart follows it.
  void CursorChannelChanged();

private:
  QToolButton* MakeTool(const QString& Text, const QString& Name, const QString& Hint, QWidget* Parent);
  // Transparency of a channel's bars while its hide button is up (channel 1 is always opaque).
  int VisibleTransparency(int Channel) const;
  void ApplyVisibleTransparency();

  TAnalyzerDisplay& FDisplay;
  const TAnalyzerControl& FAnalyzer;
  QHBoxLayout* FToolRow = nullptr;
  QLayout* FOffsetColumn = nullptr;
  QToolButton* sbChartSetStd = nullptr;
  QToolButton* sbChartSetSide = nullptr;
  QToolButton* sbChartSet3D = nullptr;
  std::array<QToolButton*, 4> sbRTAHide{};
  QToolButton* sbCursorOnOff = nullptr;
  QComboBox* cbCursorChannel = nullptr;
  std::array<QSlider*, 4> trOffset{};
  QMenu* FOffsetPopup = nullptr;

  std::vector<TStoredSeries> FStored;  // arrStoredChartData
  int FSeriesTransparency = 0;         // iSeriesTransparency
  int FCursorChannel = 1;              // byCursorChannel
};
