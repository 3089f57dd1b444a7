#pragma once
// TRT60f: the room window ("Room acoustic analysis"). The user sets up a room measurement (room type,
// measuring range, decay basis, input, sweep level), starts it, collects several measurements (one per
// microphone position), chooses which of them form the average, and reads values, tables, charts,
// ratings and decay curves; projects are opened and saved here, lists exported.
//
// The window shows a TRT60Model and runs its sweeps with a TRT60Measurement on the program's measurement
// session, exactly as `vemra-cli room measure` does. It takes part in the analyzer's starts as a module:
// Start here presses the analyzer's Start, whose handler asks this window (PrepareStart) to set Z
// weighting, the input on channel 1 and channel 1 measured, and to describe the room sweep. The level
// meter and the end of the recording come from the message router. The pages are parts of their own:
// measure list and chart, compare list, report fields, ratings, decay curves.
#include "analyzer/TAnalyzerModule.h"
#include "room/TRT60Measurement.h"
#include "room/TRT60Model.h"
#include "room/TRoomRecovery.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QTabWidget;
class TAnalyzerControl;
class TAudioMessageRouter;
class TMeasurementSession;
class TRoomCompareTab;
class TRoomDecayTab;
class TRoomMeasureTab;
class TRoomRatingTab;
class TRoomReportTab;
class TSegmentMeter;

class TRT60f : public QMainWindow, public TAnalyzerModule
{
  Q_OBJECT
public:
  TRT60f(TMeasurementSession& Session, TAudioMessageRouter& Router, TAnalyzerControl& Analyzer, TRTPipeline& RT,
         QWidget* Parent = nullptr);
  ~TRT60f() override;

  // The analyzer's room module button: remembers the analyzer's channel selections (restored when the
  // window closes), limits the analyzer to 1/6 octave, takes the stored geometry and the interface
  // language, and shows the window modal.
  void Open();
  // What the "Mic-Position" menu entry opens (the window owner gives it).
  void SetMicPositionOpener(std::function<void()> Open) { FMicPositionOpener = std::move(Open); }

  // ---- for the microphone-position window ----
  // The average T20 of the measurements (0 without any).
  double AverageT20() const;
  // The report page's room dimensions.
  void SetReportRoomSize(const QString& Text);

  // Opens a room project: every stored impulse response is analysed again with the current settings
  // (a progress window meanwhile). A file that cannot be read leaves the open project as it was and says
  // why. False when nothing was opened.
  bool OpenRT60File(const QString& FileName);

  // At the program's start: measurements kept for recovery (a session that ended without saving or
  // closing this window) are offered with "Restore the room measurements of <date>?". Yes opens the
  // window with them, not saved; No removes them.
  void OfferRecovery();

  // ---- TAnalyzerModule ----
  bool PrepareStart(TMeasurementRequest& Request) override;
  void MeasurementStopped() override;

signals:
  // The window was closed (the microphone-position window closes with it).
  void Closed();

protected:
  void closeEvent(QCloseEvent* Event) override;

private:
  friend class TRoomTestAccess;

  void BuildComponents();
  QWidget* BuildParameters();
  QWidget* BuildMeasureGroup();
  void BuildMenus();
  void FormActivate();

  // ---- parameters ----
  void cbRaumtypChange();
  void cbFrequenzBEreichChange();
  void cbRT60_BasisChange();
  void cbSelectInputChange();
  void trSweepdbChange();
  void SetLevelMeterGroups();
  // "Sweep 7 s, 80 ... 6000 Hz": the sweep the room type and the measuring range ask for.
  QString SweepText() const;

  // ---- measuring ----
  void sbRT60MessenStartClick();
  void OnRoomLevel();
  void OnRoomRecordingDone();
  // Back to idle after a measurement ended, was refused or stopped.
  void MeasurementEnded();
  void SetBusyCursor(bool Busy);

  // ---- lists, ratings ----
  void RefreshMeasurementList(bool Full);
  void ClearMeasurements();
  void CompareClick();

  // ---- files ----
  void Open1Click();
  void Save1Click(bool AskName);
  void ExportImpulseResponse();
  // Shows the project of a file in the window (every response analysed again); false when nothing was
  // read, after saying why.
  bool LoadProject(const QString& FileName);

  // ---- crash recovery ----
  // The measurements into the recovery file, after each one that is added.
  void StoreRecovery();

  bool FormCloseQuery();
  void FormClose();

  TMeasurementSession& FSession;
  TAudioMessageRouter& FRouter;
  TAnalyzerControl& FAnalyzer;
  TRT60Model FModel;
  TRT60Measurement FRun;
  TRoomRecovery FRecovery;
  bool FRecoveryFailing = false;  // the last write of the recovery file failed (said once)
  std::function<void()> FMicPositionOpener;

  bool RT60FirstActivation = true;
  int FSavedMeasuredChannel = 0;  // the analyzer's, when the window opened
  int FSavedCh1Input = 0;
  bool FStarting = false;  // Start of this window is pressing the analyzer's Start
  bool FCancelling = false;  // Stop was pressed: the recording that may still end is not analysed
  bool FBusyCursor = false;
  QString FProjectFile;  // the project last opened or saved ("Save" writes there again)
  QElapsedTimer FSweepClock;

  // ---- components ----
  QComboBox* cbRaumtyp = nullptr;
  QComboBox* cbFrequenzBEreich = nullptr;
  QComboBox* cbRT60_Basis = nullptr;
  QComboBox* cbSelectInput = nullptr;
  QSlider* trSweepdb = nullptr;
  QLabel* lbSweepdb = nullptr;
  QPushButton* sbRT60MessenStart = nullptr;
  TSegmentMeter* RzMeterRT60Level = nullptr;
  QProgressBar* FSweepProgress = nullptr;
  QLabel* FStatus = nullptr;
  QTabWidget* RzPageControl1 = nullptr;
  TRoomMeasureTab* TSMeasure = nullptr;
  TRoomCompareTab* TSProject = nullptr;
  TRoomReportTab* TSREport = nullptr;
  TRoomRatingTab* TSAssessment = nullptr;
  TRoomDecayTab* TSDecay = nullptr;
};
