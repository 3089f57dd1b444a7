#pragma once
// TSetup: the setup window ("Setup"), a fixed-size dialog shown modally from the analyzer's "Setup" entry.
// Its five pages gather the calibration and report settings: the interface calibration ("Cal. system":
// level check, run, "Use calibration data"), the microphone correction files per input and their mode
// ("Mic. response"), the SPL offsets per input with the 94 dB calibration ("Mic SPL"), the Leq type and
// the running-Leq interval ("Leq "), and the report logo ("Your logo").
//
// The window edits working copies of the file names and the offsets, which reach the settings only with
// "Save"; "Cancel" drops them and the next opening shows the stored values again. Three things act at
// once, as a person doing them expects: a finished interface calibration (the file is written and
// switched on), "Use calibration data" ticked without a calibration file (switched off and stored), and
// the logo's "Delete". The two measurements run through the analyzer (TMicCalSPL, TSystemCalibration);
// closing the window ends them without a result.
#include <QDialog>
#include <QString>

#include <array>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTreeWidget;
class TAnalyzerControl;
class TAudioMessageRouter;
class TChartView;
class TMeasurementSession;
class TMicCalSPL;
class TSegmentMeter;
class TSystemCalibration;

class TSetup : public QDialog
{
  Q_OBJECT
public:
  static constexpr int Inputs = 10;

  // Parent: the analyzer's window, which the setup opens beside.
  TSetup(TMeasurementSession& Session, TAudioMessageRouter& Router, TAnalyzerControl& Analyzer,
         QWidget* Parent = nullptr);
  ~TSetup() override;

  // The "Setup" entry (the analyzer has stopped a running measurement already): the window is placed
  // beside the analyzer, translated, filled from the settings and shown modally.
  void Open();

public slots:
  void reject() override;

protected:
  void showEvent(QShowEvent* Event) override;

private:

  QWidget* BuildCalSystemPage();
  QWidget* BuildMicPage();
  QWidget* BuildSPLPage();
  QWidget* BuildLeqPage();
  QWidget* BuildLogoPage();
  // The size the pages need with their present captions, fixed.
  void FitSize();
  // Fitted and placed beside the analyzer, within the screen.
  void Place();

  // ---- filling ----
  void FormActivate();
  void FillMicFileList();
  void ShowMicCurves();
  void ShowSystemCurve();

  // ---- handlers ----
  int SelectedRow(const QTreeWidget* List) const;
  void popChangeClick(int Kind);  // 0: 0°, 1: >0°
  void popDelClick(int Kind);
  void cbSysCalAktiveClick();
  void ListViewSPLOffsetClick();
  void sbMicSPLCal0Click();
  void OnSPLFinished(std::optional<double> Level);
  void sbMicSPLCalUpdateClick();
  void sbCheckLevelCh1Click(bool Down);
  void sbSystemCalStartClick();
  void OnSystemCalibrationEnded(bool Written);
  void UpdateCalibrationControls();
  void tbLeqRunningMinChange();
  void sbLogoDateiClick();
  void sbLogoLoeschenClick();
  void ShowLogo(const QString& FileName);
  void sbSaveClick();
  // Ends a running measurement of the window without a result.
  void EndProcedures();

  TAnalyzerControl& FAnalyzer;
  TMicCalSPL* FSPL = nullptr;
  TSystemCalibration* FSystem = nullptr;

  // Working copies (index = input - 1).
  std::array<QString, Inputs> SetupMicFiles0;
  std::array<QString, Inputs> SetupMicFiles90;
  std::array<double, Inputs> SetupSPLOffsets{};
  bool bofirststart = true;
  bool FLevelChecked = false;  // a level check has ended since the window was filled

  // ---- components ----
  QTabWidget* PageControl = nullptr;
  QWidget* tsAudioInterface = nullptr;
  QWidget* tsMic = nullptr;
  QWidget* tsMicSPL = nullptr;
  QWidget* tsSPLSliding = nullptr;
  QWidget* tsLogo = nullptr;
  // Cal. system
  QPushButton* sbCheckLevelCh1 = nullptr;
  QGroupBox* gbCalCh1Level = nullptr;
  TSegmentMeter* RzCh1LEvel = nullptr;
  QSlider* trSetupCalSoundkartePegel = nullptr;
  QLabel* lbCalLevel = nullptr;
  QPushButton* sbSystemCalStart = nullptr;
  QProgressBar* pbSystemCal = nullptr;
  QCheckBox* cbSysCalAktive = nullptr;
  TChartView* chSystemCurve = nullptr;
  // Mic. response
  std::array<QRadioButton*, 3> rgMikCorrMode{};
  TChartView* chMicCurves = nullptr;
  QTreeWidget* ListViewMicFiles = nullptr;
  QMenu* PopupMicFiles = nullptr;
  // Mic SPL
  QTreeWidget* ListViewSPLOffset = nullptr;
  QPushButton* sbMicSPLCal1 = nullptr;
  QLineEdit* edMicSPLOffset = nullptr;
  QPushButton* sbMicSPLCalUpdate = nullptr;
  // Leq
  QComboBox* cbLeqMode = nullptr;
  QSlider* tbLeqRunningMin = nullptr;
  QLabel* lbLeqRunningMin = nullptr;
  // Your logo
  QLabel* lbIMageFile = nullptr;
  QLabel* imagelogo = nullptr;
  QString FLogoFolder;
  QString FMicFileFolder;
};
