#pragma once
// TChartFiles: the analyzer's File menu. The chart is saved to and opened from a chart file (.vmRB), channel
// 1's spectrum is saved as a sound profile (.vmo) and a profile is loaded as channel 1's bars for a live
// channel to be compared with it; the chart is exported as PDF, printed and copied. The file formats are
// the core's (io/ChartFile, io/SoundProfile); here the files are chosen and the results shown.
#include <QObject>
#include <QString>

class QWidget;
class TAnalyzerControl;
class TAnalyzerDisplay;
class TAnalyzerForm;
class TChannelAssignment;
class TExtraChart;
class TViewTools;

class TChartFiles : public QObject
{
  Q_OBJECT
public:
  TChartFiles(TAnalyzerControl& Analyzer, TAnalyzerDisplay& Display, TViewTools& View, TChannelAssignment& Channels,
              TExtraChart& Extra, QWidget* Window);

  // The File menu's entries and the chart popup's "Clipboard" run the handlers below.
  void ConnectMenu(const TAnalyzerForm& Form);
  // The folder the file dialogs open in until a file was chosen.
  void SetFolder(const QString& Folder) { FFolder = Folder; }

  // ---- handlers ----
  void Save1Click();
  void Open1Click();
  void SaveassoundprofileCh11Click();
  void Overlay1Click();
  void SavePDF1Click();
  void Print1Click();
  void Clipboard1Click();

  // The same without the dialogs (the name chosen); false when nothing was done. A failure has been told.
  bool SaveChart(const QString& FileName);
  bool OpenChart(const QString& FileName);
  bool SaveSoundProfile(const QString& FileName);
  bool LoadSoundProfile(const QString& FileName);

signals:
  // A message for the analyzer's status bar.
  void StatusText(const QString& Text);

private:
  // A name from the save dialog, with Extension added when it has none; empty when cancelled.
  QString SaveName(const QString& Caption, const QString& Filter, const QString& Extension);
  QString OpenName(const QString& Caption, const QString& Filter);

  TAnalyzerControl& FAnalyzer;
  TAnalyzerDisplay& FDisplay;
  TViewTools& FView;
  TChannelAssignment& FChannels;
  TExtraChart& FExtra;
  QWidget* FWindow;
  QString FFolder;
};
