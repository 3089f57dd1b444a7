#pragma once
// TSine1: the generator window ("Generator"). It plays pink noise, a logarithmic sweep or a sine tone on
// every output of the audio interface at a level from 0 to -60 dB while the analyzer measures. It holds no
// audio itself: it chooses what the measurement session puts out (signal state and output factor), at
// once while a measurement runs and again at every start, when it takes part as a TAnalyzerModule. A
// generator sweep is played once per start; when it has ended the analyzer stops and the sweep is armed
// again for the next start.
#include "analyzer/TAnalyzerModule.h"

#include <QWidget>

class QButtonGroup;
class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTimer;
class QToolButton;
class TAnalyzerControl;
class TAudioMessageRouter;
class TLedDisplay;
class TMeasurementSession;

class TSine1 : public QWidget, public TAnalyzerModule
{
  Q_OBJECT
public:
  TSine1(TMeasurementSession& Session, TAudioMessageRouter& Router, TAnalyzerControl& Analyzer,
         QWidget* Parent = nullptr);
  ~TSine1() override;

  // The analyzer's "Generator module" button: the window's texts in the interface language, the window 10
  // pixels right of and below AnalyzerPosition, shown beside the analyzer (not modal).
  void Open(const QPoint& AnalyzerPosition);

  // ---- TAnalyzerModule ----
  bool PrepareStart(TMeasurementRequest& Request) override;
  void MeasurementStopped() override;

protected:
  void changeEvent(QEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;

private:
  friend class TGeneratorTestAccess;
  enum TPage { PagePink = 0, PageSweep = 1, PageSine = 2 };

  void BuildComponents();
  QWidget* BuildSweepPage();
  QWidget* BuildSinePage();
  void FormActivate();
  // Applies the generator: the signal of the page while "On" is down, else silence. At a start
  // (Request given) a sweep becomes the start's procedure instead of being played at once.
  void tbNoiseVolChange(TMeasurementRequest* Request = nullptr);
  void ShowPage(int Page);
  void RzPageSignalTabClick(int Page);
  void tbGenerfatorSweepDauerChange();
  void sbSweepMaxClick();
  void RzSpinButtons1DownLeftClick();
  void RzSpinButtons1UpRightClick();
  void sbSineDoppeltClick();
  void sbSineHälfteClick();
  void rzLEDFrequenzClick(TLedDisplay* Display);
  void FormKeyUp(int Key);
  void EnterFrequency(TLedDisplay* Display);
  // The tone plays F Hz and the display shows it; StoreSetting also keeps it as the sine frequency.
  void SetSineFrequency(int F, bool StoreSetting);
  void SweepEnded();
  int CurrentPage() const;
  int ShownFrequency() const;

  TMeasurementSession& FSession;
  TAnalyzerControl& FAnalyzer;
  int iGeneratorSamplerate = 48000;
  bool FInActivate = false;
  bool FRearmSweep = false;

  // ---- components ----
  QButtonGroup* FTabs = nullptr;
  QToolButton* tsNoise = nullptr;
  QToolButton* tsSweep = nullptr;
  QToolButton* tsSine = nullptr;
  QStackedWidget* RzPageSignal = nullptr;
  QSlider* tbNoiseVol = nullptr;
  QPushButton* buStart = nullptr;
  TLedDisplay* RzLEDDisplaySweepStart = nullptr;
  TLedDisplay* RzLEDDisplaySweepStop = nullptr;
  QSlider* tbGenerfatorSweepDauer = nullptr;
  QPushButton* sbSweepMax = nullptr;
  TLedDisplay* rzLEDFrequenz = nullptr;
  QToolButton* FSpinDown = nullptr;
  QToolButton* FSpinUp = nullptr;
  QPushButton* sbSineHälfte = nullptr;
  QPushButton* sbSineDoppelt = nullptr;
  // The analyzer stops half a second after a generator sweep has ended.
  QTimer* FSweepEndTimer = nullptr;
};
