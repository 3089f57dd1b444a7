/*
 * Runs the analyzer window's file menu: chart files, sound profiles for channel 1, PDF export,
 * printing and the clipboard. Each Click handler asks for a file name through SaveName or
 * OpenName, which remember the chosen folder in FFolder, and hands a non-empty name to a method
 * that returns false after reporting the failure through TMessageService. Changes to the chart go
 * through the analyzer control (resolution, unit, pasted curves), the channel assignment (legend
 * texts) and the view tools (curves, series shown); results are reported through StatusText.
 */
#include "analyzer/TChartFiles.h"

#include "analyzer/TAnalyzerControl.h"
#include "analyzer/TAnalyzerDisplay.h"
#include "analyzer/TAnalyzerForm.h"
#include "analyzer/TChannelAssignment.h"
#include "analyzer/TExtraChart.h"
#include "analyzer/TViewTools.h"
#include "calibration/SoundProfileCurve.h"
#include "io/ChartFile.h"
#include "io/SoundProfile.h"
#include "io/UILanguage.h"
#include "widgets/ChartView.h"
#include "widgets/MessageService.h"

#include <QAction>
#include <QFileInfo>

#include <algorithm>

namespace {

QString Tr(const char* english, int id) { return QString::fromStdString(Translate(english, id)); }

std::filesystem::path PathOf(const QString& FileName) { return std::filesystem::path(FileName.toStdString()); }

// The four bar series; the extra chart's series follows at this index.
constexpr int kBarSeries = 4;

}  // namespace

TChartFiles::TChartFiles(TAnalyzerControl& Analyzer, TAnalyzerDisplay& Display, TViewTools& View,
                         TChannelAssignment& Channels, TExtraChart& Extra, QWidget* Window)
    : QObject(Window), FAnalyzer(Analyzer), FDisplay(Display), FView(View), FChannels(Channels), FExtra(Extra),
      FWindow(Window)
{
}

void TChartFiles::ConnectMenu(const TAnalyzerForm& Form)
{
  connect(Form.Open1, &QAction::triggered, this, &TChartFiles::Open1Click);
  connect(Form.Save1, &QAction::triggered, this, &TChartFiles::Save1Click);
  connect(Form.Overlay1, &QAction::triggered, this, &TChartFiles::Overlay1Click);
  connect(Form.SaveassoundprofileCh11, &QAction::triggered, this, &TChartFiles::SaveassoundprofileCh11Click);
  connect(Form.SavePDF1, &QAction::triggered, this, &TChartFiles::SavePDF1Click);
  connect(Form.Print1, &QAction::triggered, this, &TChartFiles::Print1Click);
  for (QAction* a : {Form.Clipboard1, Form.Clipboard2})
    connect(a, &QAction::triggered, this, &TChartFiles::Clipboard1Click);
}

QString TChartFiles::SaveName(const QString& Caption, const QString& Filter, const QString& Extension)
{
  // An empty name means the dialog was cancelled and the remembered folder is kept.
  const QString name = TMessageService::SaveFileNameWithSuffix(Caption, FFolder, Filter, "." + Extension);
  if (name.isEmpty())
    return name;
  FFolder = QFileInfo(name).absolutePath();
  return name;
}

QString TChartFiles::OpenName(const QString& Caption, const QString& Filter)
{
  const QString name = TMessageService::Instance().OpenFileName(Caption, FFolder, Filter);
  if (!name.isEmpty())
    FFolder = QFileInfo(name).absolutePath();
  return name;
}

// =====================================================================================================
// Chart files
// =====================================================================================================

void TChartFiles::Save1Click()
{
  const QString name = SaveName("Save", "RTA chart (*.vmRB);;All (*.*)", "vmRB");
  if (!name.isEmpty())
    SaveChart(name);
}

bool TChartFiles::SaveChart(const QString& FileName)
{
  // Curve data comes from the analyzer and each title from the chart series of the same index.
  const TChartView* chart = FDisplay.Chart();
  TChartFileContent content;
  content.Unit = FAnalyzer.Unit().Index();
  content.ExtraShown = FExtra.Shown();
  const std::vector<TStoredSeries> curves = FAnalyzer.ChartCurves();
  for (size_t s = 0; s < curves.size(); ++s)
    content.Series.push_back({chart->SeriesTitle(static_cast<int>(s)).toStdString(), curves[s].X, curves[s].Y});
  try {
    // On a write error the data stays marked unsaved.
    WriteChartFile(PathOf(FileName), content);
  } catch (const TChartFileError& e) {
    TMessageService::Error(QString::fromStdString(e.what()));
    return false;
  }
  FAnalyzer.SetDataUnsaved(false);
  TMessageService::Information(Tr("Chart saved: ", 122) + FileName);
  return true;
}

void TChartFiles::Open1Click()
{
  const QString name = OpenName("Open", "RTA chart (*.vmRB)");
  if (!name.isEmpty())
    OpenChart(name);
}

bool TChartFiles::OpenChart(const QString& FileName)
{
  // Everything is read and checked before anything on the chart changes.
  TChartFileContent content;
  try {
    ReadChartFile(PathOf(FileName), content);
  } catch (const TChartFileError& e) {
    TMessageService::Error(QString::fromStdString(e.what()));
    return false;
  }
  // A file with more series than the chart holds is refused before anything changes.
  if (static_cast<int>(content.Series.size()) > FDisplay.Chart()->SeriesCount()) {
    TMessageService::Warning("To many channels! ");
    return false;
  }
  // What was measured and not saved is not replaced without asking.
  if (FAnalyzer.DataUnsaved() && !TMessageService::Confirm(Tr("Clear data?", 157)))
    return false;

  // The resolution of the file's bands; this stops a running measurement and clears the bars.
  FAnalyzer.SetResolution(ChartResolutionIndex(content.Series[0].X.size()));
  std::vector<TStoredSeries> curves;
  for (const TChartFileSeries& s : content.Series)
    curves.push_back({s.X, s.Y});
  FAnalyzer.PasteChart(curves, {});
  // Only the four bar series give legend texts; a fifth series' title goes to the extra chart
  // below.
  for (int k = 0; k < kBarSeries && k < static_cast<int>(content.Series.size()); ++k)
    FChannels.SetLabel(k, QString::fromStdString(content.Series[static_cast<size_t>(k)].Title));
  FAnalyzer.SetUnit(ChartUnit(content), true);
  // Each bar series is put in view after the paste.
  for (int k = 0; k < kBarSeries; ++k)
    FView.ShowSeries(k);
  // An extra chart that was in view comes back as it was, frozen.
  if (content.ExtraShown && content.Series.size() > kBarSeries &&
      content.Series[kBarSeries].X.size() == content.Series[0].X.size()) {
    FView.PasteCurve(TAnalyzerDisplay::ExtraSeries, curves[kBarSeries]);
    FExtra.ShowFrozen(QString::fromStdString(content.Series[kBarSeries].Title));
  }
  // The unsaved flag is cleared at the end, after the pasting and unit change.
  FAnalyzer.SetDataUnsaved(false);
  FDisplay.Chart()->Redraw();
  emit StatusText("Chart opened: " + QFileInfo(FileName).fileName());
  return true;
}

// =====================================================================================================
// Sound profiles
// =====================================================================================================

void TChartFiles::SaveassoundprofileCh11Click()
{
  const QString name = SaveName("Save as Vemra sound profile", "Vemra Sound Profile (*.vmo);;All (*.*)", "vmo");
  if (!name.isEmpty())
    SaveSoundProfile(name);
}

bool TChartFiles::SaveSoundProfile(const QString& FileName)
{
  // Channel 1's curve is paired with the current band frequencies; the profile's name is the file
  // name with its extension.
  const std::vector<float>& bands = FAnalyzer.BandFrequencies();
  const std::vector<TStoredSeries> curves = FAnalyzer.ChartCurves();
  TSoundProfil profile;
  if (curves.empty() ||
      !MakeSoundProfile(bands, curves[0].Y, QFileInfo(FileName).fileName().toStdString(), profile)) {
    TMessageService::Error("Channel 1 shows no spectrum of the analyzer's bands to save as a sound profile.");
    return false;
  }
  try {
    WriteSoundProfile(PathOf(FileName), profile);
  } catch (const TSoundProfileError& e) {
    TMessageService::Error(QString::fromStdString(e.what()));
    return false;
  }
  emit StatusText("Sound profile saved: " + QFileInfo(FileName).fileName());
  return true;
}

void TChartFiles::Overlay1Click()
{
  const QString name = OpenName("Load sound profile (Ch1)", "Sound profiles (*.vmo)");
  if (!name.isEmpty())
    LoadSoundProfile(name);
}

bool TChartFiles::LoadSoundProfile(const QString& FileName)
{
  TSoundProfil profile;
  try {
    ReadSoundProfile(PathOf(FileName), profile);
  } catch (const TSoundProfileError& e) {
    TMessageService::Error(QString::fromStdString(e.what()));
    // Why a file is no profile stays in the status bar.
    if (!e.Detail().empty())
      emit StatusText(QFileInfo(FileName).fileName() + ": " + QString::fromStdString(e.Detail()));
    return false;
  }
  // The profile is checked against the current bands before the unit or the chart changes.
  if (SoundProfileOverlay(profile, FAnalyzer.BandFrequencies()).empty()) {
    TMessageService::Error("The sound profile " + FileName + " holds fewer than two points.");
    return false;
  }
  // A unit other than index 0 is switched to index 0 before the profile is drawn.
  if (FAnalyzer.Unit().Index() != 0)
    FAnalyzer.SetUnit(0, false);
  // The profile is drawn on the bands of the current resolution, 60 dB below full scale at 1 kHz.
  const std::vector<float>& bands = FAnalyzer.BandFrequencies();
  const TStoredSeries curve{bands, SoundProfileOverlay(profile, bands)};
  const QString title = QString::fromStdString(profile.stName);
  // The profile's name becomes channel 1's legend text, both current and saved.
  FChannels.SetLabel(0, title);
  FView.PasteCurve(0, curve);
  FView.StoreChartData();
  // Live channel 2 is drawn over the profile.
  FAnalyzer.SetMeasuredChannel(1);
  FView.ransparancy1Click();
  FView.SelectCursorChannel(0);
  return true;
}

// =====================================================================================================
// PDF, print, clipboard
// =====================================================================================================

void TChartFiles::SavePDF1Click()
{
  // Cancelling the dialog writes nothing and reports nothing.
  const QString name = SaveName("PDF Export", "PDF (*.pdf);;All (*.*)", "pdf");
  if (name.isEmpty())
    return;
  QString why;
  // SavePdf fills why only on failure, and that text is shown as the error.
  if (!FDisplay.SavePdf(name, &why))
    TMessageService::Error(why);
  else
    TMessageService::Information(Tr("Chart saved as PDF: ", 123) + name);
}

// The preview opens with the window as its parent.
void TChartFiles::Print1Click() { FDisplay.Chart()->PrintPreview(FWindow); }

void TChartFiles::Clipboard1Click()
{
  FDisplay.Chart()->CopyToClipboard();
  TMessageService::Information(Tr("Chart copied to clipboard.", 126));
}
