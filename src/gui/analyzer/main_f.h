#pragma once
// TFMAnalyzer: the main window of Vemra, a real-time analyzer. The window is the shell: menus, module
// buttons, Start/Stop, the analyzer's settings (resolution, speed, weighting), its start-up and closing.
// Its parts do the rest: the interface choice (TInterfaceSelection), the channels and their inputs
// (TChannelAssignment), the live display (TAnalyzerDisplay), the view tools (TViewTools), the extra chart
// (TExtraChart) and the File menu's chart files, sound profiles and exports (TChartFiles).
//
// Audio goes through the measurement session, which the window is given; the messages of the audio
// callback reach it as signals of the message router. Other windows see the analyzer only through
// TAnalyzerControl and take part in its measurements as TAnalyzerModule.
#include "analyzer/TAnalyzerControl.h"
#include "calibration/TDatentyp.h"
#include "widgets/TComboCache.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class TAnalyzerDisplay;
class TAnalyzerForm;
class TAudioMessageRouter;
class TChannelAssignment;
class TChartFiles;
class TExtraChart;
class TInterfaceSelection;
class TMeasurementSession;
class TViewTools;
struct TAnalyzerSettings;
struct TFrameSettings;

class TFMAnalyzer : public QMainWindow, public TAnalyzerControl
{
  Q_OBJECT
public:
  // Arguments: the command line after the program name ("/EN" first keeps the English texts; "--start"
  // presses Start once the window has been activated for the first time).
  TFMAnalyzer(TMeasurementSession& Session, TAudioMessageRouter& Router, const QStringList& Arguments = {},
              QWidget* Parent = nullptr);
  ~TFMAnalyzer() override;

  // True when creation found a reason to end the program (a second instance, no audio driver).
  bool TerminateRequested() const { return FTerminate; }

  // ---- TAnalyzerControl ----
  bool Measuring() const override;
  bool InterfaceReady() const override;
  void PressStart(bool Down) override;
  void Attach(TAnalyzerModule& Module) override;
  void Detach(TAnalyzerModule& Module) override;
  void SetDataUnsaved(bool Unsaved) override { boRTAMessdatenNichtGespeichert = Unsaved; }
  bool DataUnsaved() const override { return boRTAMessdatenNichtGespeichert; }
  void ResetMeasurement() override { Reset2Click(); }
  void SetFrameCountdown(int Frames) override;
  int ChannelCountIn() const override;
  int ChannelInput(int Channel) const override;
  void SetChannelInput(int Channel, int Input) override;
  int MeasuredChannel() const override { return byASIOMesskanalStart; }
  void SetMeasuredChannel(int Channel) override;
  int Resolution() const override;
  void SetResolution(int Index) override;
  int SpeedIndex() const override;
  void SetSpeedIndex(int Index) override;
  int WeightingIndex() const override;
  void SetWeightingIndex(int Index) override;
  int BandsPerOctave() const override;
  double SampleRate() const override;
  const std::vector<float>& BandFrequencies() const override { return FBandFrequencies; }
  std::span<const float> BandCorrection() const override;
  void CorrectionsChanged() override;
  TLevelUnit Unit() const override;
  void SetUnit(int Unit, bool Silent) override;
  float LevelOffset(int Channel) const override;
  QString Readout() const override;
  double Bar(int Channel, int Band) const override;
  std::vector<TStoredSeries> ChartCurves() const override;
  QStringList BandLabels() const override;
  void ShowChannel(int Channel) override;
  void PasteCurve(int Channel, const TStoredSeries& Curve) override;
  void PasteChart(const std::vector<TStoredSeries>& Curves, const QStringList& Labels) override;
  int InputOneLevelVerdict() const override;

  // Status bar, message panel.
  void ShowStatusText(const QString& Text);

  // The windows the module buttons and the "Setup" entry open. The window owner gives each its opener;
  // until then the button stays disabled. Before Open runs, the analyzer does its own part: the room and
  // the logger need a usable interface ("Audio interface not connected! " and nothing else otherwise), and
  // a running measurement stops before the room, the logger or the setup opens.
  enum class TModule { Setup, Generator, Room, Logger };
  void SetModuleOpener(TModule Which, std::function<void()> Open);
  // The copy & paste manager, which the window owner gives the analyzer: Open(0 ... 2) stores the chart
  // into memory A ... C and shows it, Open(-1) only shows the manager. Until then the memory buttons stay
  // disabled.
  void SetMemoryOpener(std::function<void(int Slot)> Open);

protected:
  void closeEvent(QCloseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  friend class TAnalyzerTestAccess;

  // ---- creation, activation, style ----
  void FormCreate();
  void BuildComponents();
  void FormActivate();
  bool AlreadyRunning();
  void ApplyStyle();
  void FitControlColumn();
  void Style1Click();
  void TimerStyleTimer();
  void OnInterfaceChosen(bool Usable);

  // ---- measurement control ----
  void CHangeOktave();
  void PrepareMeasurement();
  void ShowMicSystemStatus();
  void SetSpeed(int Index);
  void cbSetSmoothChange();
  void cbACZ_GewichtungChange();
  void cbCHannelMEssChange();
  void CH1CH21Click(int First, int Second);
  void BT_Analyse1Click();
  void StartMeasurement();
  // The button released: the outputs fall silent now, the stream stops half a second later.
  void StopMeasurement();
  // The stream stops now (also ending the half-second wait of a stop on its way).
  void FinishStop();
  void OnStreamLost(const QString& Reason);
  void UpdateControlsForMeasuring();
  void Reset2Click();
  void Label5Click();
  TAnalyzerSettings AnalyzerSettings() const;

  // ---- display ----
  void DisplayFrame();
  // What a frame is drawn with: measured channel, channels to update, offsets, corrections.
  TFrameSettings FrameSettings() const;
  void ShowCursorValue(double x, double y, int Index);

  void ModuleClick(TModule Which);

  // ---- closing ----
  void FormCloseQuery(bool& CanClose);
  void FormDestroy();

  TMeasurementSession& FSession;
  TAudioMessageRouter& FRouter;
  TAnalyzerDisplay* FDisplay = nullptr;
  TInterfaceSelection* FInterface = nullptr;
  TChannelAssignment* FChannels = nullptr;
  TViewTools* FViewTools = nullptr;
  TExtraChart* FExtraChart = nullptr;
  TChartFiles* FFiles = nullptr;
  std::vector<TAnalyzerModule*> FModules;
  std::array<std::function<void()>, 4> FModuleOpeners;
  std::function<void(int)> FMemoryOpener;

  TComboCache FComboCache;
  int byASIOMesskanalStart = 0;
  int byASIOMesskanalStopp = 0;
  QString stSetOpenFileDialogInitialDir;
  bool boRTAMessdatenNichtGespeichert = false;
  bool PrepareNeeded = true;
  static bool BufferAdviceDue;  // once per program run
  bool ActivatedOnce = false;
  int ChannelUpdateMask = 15;
  std::vector<float> FBandFrequencies;  // BandFrequencies
  TDatentyp FBandCorrection;            // BandCorrection
  TDatentyp MicBandCorrection;
  bool InterfaceCalibrationRunning = false;
  int FrameCount = 0;
  int FramesShown = 0;  // frames drawn since the window was made (FrameCount wraps at 100)
  int CalibrationFramesLeft = 0;
  int FCountdownFrames = 1;  // what CalibrationFramesLeft counts down from

  // ---- components ----
  std::unique_ptr<TAnalyzerForm> FForm;
  QTimer* TimerStyle = nullptr;
  QTimer* FStopTimer = nullptr;
  QTimer* FGeometryTimer = nullptr;

  QStringList FArguments;
  bool FTerminate = false;
  bool FInActivate = false;
  bool FOwnsInstanceLock = false;
  bool FAutoStart = false;
  bool FDestroyed = false;
  bool FStopping = false;
  QElapsedTimer FMessageClosed;
  QElapsedTimer FHealthShown;  // when the stream's health was last looked at
  bool FMeasuredOnce = false;
};
