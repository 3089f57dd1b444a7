#pragma once
// The analyzer window as the tests see it: the program's window owner makes it as the program does, the
// controls are found by their names and used as a person uses them (a box's choice, a button's click, a
// menu entry), and the window's inner state is read through TAnalyzerTestAccess, the one friend the window
// has.
#include "GuiTestSupport.h"

#include "analyzer/TAnalyzerDisplay.h"
#include "analyzer/TAnalyzerForm.h"
#include "analyzer/TChannelAssignment.h"
#include "analyzer/TChartFiles.h"
#include "analyzer/TExtraChart.h"
#include "analyzer/TInterfaceSelection.h"
#include "analyzer/TViewTools.h"
#include "analyzer/main_f.h"
#include "app/TProgramWindows.h"
#include "generator/sine_f.h"
#include "audio/TMeasurementSession.h"
#include "widgets/ChartView.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>

#include <memory>

class TAnalyzerTestAccess
{
public:
  static TMeasurementSession& Session(TFMAnalyzer& w) { return w.FSession; }
  static TAudioDispatcher& Dispatcher(TFMAnalyzer& w) { return w.FSession.Dispatcher(); }
  static TChartView& Chart(TFMAnalyzer& w) { return *w.FDisplay->Chart(); }
  static TAnalyzerDisplay& Display(TFMAnalyzer& w) { return *w.FDisplay; }
  static TViewTools& View(TFMAnalyzer& w) { return *w.FViewTools; }
  static TExtraChart& Extra(TFMAnalyzer& w) { return *w.FExtraChart; }
  static TChartFiles& Files(TFMAnalyzer& w) { return *w.FFiles; }
  static TAnalyzerForm& Form(TFMAnalyzer& w) { return *w.FForm; }
  static TInterfaceSelection& Interface(TFMAnalyzer& w) { return *w.FInterface; }

  static void Activate(TFMAnalyzer& w) { w.FormActivate(); }
  static bool ActivatedOnce(const TFMAnalyzer& w) { return w.ActivatedOnce; }
  static bool Stopping(const TFMAnalyzer& w) { return w.FStopping; }
  static int FramesShown(const TFMAnalyzer& w) { return w.FramesShown; }
  static int FrameCount(const TFMAnalyzer& w) { return w.FrameCount; }
  static int ChannelUpdateMask(const TFMAnalyzer& w) { return w.ChannelUpdateMask; }
  static bool DataUnsaved(const TFMAnalyzer& w) { return w.boRTAMessdatenNichtGespeichert; }
  static TDatentyp& BandCorrection(TFMAnalyzer& w) { return w.FBandCorrection; }
  static QStringList Labels(const TFMAnalyzer& w) { return w.FChannels->Labels(); }
  static QLabel* Status(TFMAnalyzer& w, int Panel) { return w.FForm->StatusPanels[static_cast<size_t>(Panel)]; }
  static QPushButton* Start(TFMAnalyzer& w) { return w.FForm->BT_Analyse1; }
  static QTimer* StyleTimer(TFMAnalyzer& w) { return w.TimerStyle; }
  static QTimer* GeometryTimer(TFMAnalyzer& w) { return w.FGeometryTimer; }
  static void ResetBufferAdvice() { TFMAnalyzer::BufferAdviceDue = true; }
  // The frame the display would draw now from the band levels in the dispatcher.
  static void UpdateDisplay(TFMAnalyzer& w) { w.FDisplay->UpdateDisplay(w.FrameSettings()); }
  static void ShowCursorValue(TFMAnalyzer& w, double x, double y, int Index) { w.ShowCursorValue(x, y, Index); }
};

namespace guitest {

using A = TAnalyzerTestAccess;

// A control of the window by its name.
template <typename T>
T* Find(QObject& Window, const QString& Name)
{
  T* o = Window.findChild<T*>(Name);
  if (!o)
    qFatal("no control %s", qPrintable(Name));
  return o;
}

// A person's choice in a list box: its handler runs.
inline void Choose(QObject& Window, const QString& Box, int Index)
{
  QComboBox* b = Find<QComboBox>(Window, Box);
  b->setCurrentIndex(Index);
  emit b->activated(Index);
}

inline void Click(QObject& Window, const QString& Button) { Find<QAbstractButton>(Window, Button)->click(); }

inline void Trigger(QObject& Window, const QString& Action) { Find<QAction>(Window, Action)->trigger(); }

// Releases Start and waits until the stream has stopped (the outputs play silence for a moment first).
inline bool StopAndWait(TFMAnalyzer& w)
{
  w.PressStart(false);
  return WaitFor([&] { return !w.Measuring() && !A::Stopping(w); }, 5000);
}

// Waits until the window has drawn that many further frames (generous: a loaded machine is slow).
inline bool WaitFrames(TFMAnalyzer& w, int Frames)
{
  const int target = A::FramesShown(w) + Frames;
  return WaitFor([&] { return A::FramesShown(w) >= target; }, 30000);
}

// The program's windows made as the program makes them, and the analyzer among them.
struct TProgram
{
  std::unique_ptr<TProgramWindows> Windows;
  explicit TProgram(const QStringList& Arguments = {}) : Windows(std::make_unique<TProgramWindows>(Arguments)) {}
  TFMAnalyzer& W() const { return Windows->Analyzer(); }
};

// The generator plays a sine of Hz at LevelDb (0 ... -60) on every output from the next start on (at once
// while measuring), switched on as a person does: its page, level and "On" in the generator window.
inline void GeneratorSine(TProgram& Program, int Hz, int LevelDb)
{
  IniData.PNoise_LastSignal = 2;
  IniData.Pnoise_Sinus_Freq = Hz;
  IniData.PNoise_iLevel = LevelDb;
  Click(Program.W(), "sbModul_Generator");
  TSine1& generator = Program.Windows->Generator();
  Find<QSlider>(generator, "tbNoiseVol")->setValue(-LevelDb);
  auto* on = Find<QPushButton>(generator, "buStart");
  if (!on->isChecked())
    on->click();
}

}  // namespace guitest
