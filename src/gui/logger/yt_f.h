#pragma once
// Tytmess: the level logger ("Vemra - Logger"). While it records, the analyzer measures as usual and
// hands the logger the measured channel's broadband levels after every frame it draws; the logger's
// sampling (TLevelLogger) makes one point per curve every sampling interval: the RMS level, the peak level
// and, by mode, the Leq, the running Leq or Lex,8h, against the time of day. The chart shows the whole
// recording or, with "Zoom", a part of it chosen in an overview below; a cursor reads single points.
// Recordings are saved to and opened from logger files (".vmRY") and exported as CSV.
#include "analyzer/TAnalyzerModule.h"
#include "dsp/TLevelLogger.h"

#include <QMainWindow>

#include <optional>
#include <utility>

class QAction;
class QButtonGroup;
class QFrame;
class QLabel;
class QMenu;
class QSlider;
class QTimer;
class QToolButton;
class TAnalyzerControl;
class TChartPager;
class TChartView;
class TMeasurementSession;

class Tytmess : public QMainWindow, public TAnalyzerModule
{
  Q_OBJECT
public:
  Tytmess(TMeasurementSession& Session, TAnalyzerControl& Analyzer, QWidget* Parent = nullptr);
  ~Tytmess() override;

  // The analyzer's "YT module" button (after the analyzer stopped a running measurement): the window's
  // texts in the interface language, its stored place and size, the engines' RMS, peak and sliding Leq
  // afresh; shown modally.
  void Open();

  // ---- what the analyzer tells its modules ----
  void FrameShown(const std::optional<TBroadbandLevels>& Readout) override;
  void MeasurementStopped() override;
  void UnitChanged() override { yAchseSetzeBeschriftungNeu(); }

  bool fboCaptureData = false;  // true while recording

protected:
  void closeEvent(QCloseEvent* Event) override;
  void changeEvent(QEvent* Event) override;

private:
  friend class TLoggerTestAccess;

  void BuildComponents();
  QWidget* BuildSidePanel();
  void FormActivate();
  // Messdaten_add and its lamp.
  void Messdaten_add(const TBroadbandLevels& Levels);
  void TimerytTimer();
  void sbStartStopClick();
  // The recording stops: by the button, by closing, or because the analyzer stopped measuring.
  void StopRecording(bool StopAnalyzer);
  void sbClearClick();
  void sbSetLeqClick(int Tag);
  void TbLeqSlidingMinChange(int Position);
  void sbSubChartClick(bool Down);
  void SpeedButton1Click();
  void yAuto1Click();
  void xAuto1Click();
  void dBrmsPeakClick();
  void Save1Click();
  void Open1Click();
  void ExportCsvClick();
  void ShowCursorValue(int Index);
  void yAchseSetzeBeschriftungNeu();
  void ApplySeriesTitles();
  void ApplyYAxisRule(const TLoggerTick& Tick);
  void FitLevelAxis();
  // The whole recording from its start to its newest point (or the last 10 s before the start).
  void ShowWholeRecording(double To);
  void AppendTick(const TLoggerTick& Tick);
  TLoggerRecording Recording() const;
  void ShowRecording(const TLoggerRecording& Recording);
  bool FormCloseQuery();
  // Asked before unsaved points are replaced (true: go on).
  bool MayReplaceUnsaved();
  static double Now();

  TMeasurementSession& FSession;
  TAnalyzerControl& FAnalyzer;
  TLevelLogger FLog;
  bool boYtMessdatenNichtGespeichert = false;
  float siYtAchseReferenz = -999.0f;
  bool FLevelAxisAutomatic = true;
  std::optional<std::pair<double, double>> FFittedLevels;  // lowest and highest level the axis was fitted to
  bool FLampOn = false;
  QString FFileFolder;

  // ---- components ----
  TChartView* Chartyt = nullptr;
  TChartPager* ChartTool1 = nullptr;
  QToolButton* sbStartStop = nullptr;
  QToolButton* sbSubChart = nullptr;
  QToolButton* sbClear = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QLabel* lbCursor = nullptr;
  QFrame* paDataIn = nullptr;
  QWidget* paZeit = nullptr;
  QButtonGroup* FModeButtons = nullptr;
  QSlider* TbLeqSlidingMin = nullptr;
  QLabel* lbLeqSMin = nullptr;
  QMenu* FChartPopup = nullptr;
  QAction* dBrmsPeak = nullptr;
  QTimer* Timeryt = nullptr;
};
