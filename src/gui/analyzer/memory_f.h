#pragma once
// TMemoryForm: the copy & paste manager ("Vemra - Copy & Paste Manager") and the memories A, B and C it
// keeps. The analyzer's buttons A, B, C store its whole chart (the bars of Ch1 ... Ch4 and the extra chart)
// into a memory and open the manager, which shows a memory's bars in a small chart of its own and pastes the
// whole memory, or one channel of it, into a channel of the analyzer's chart. This is how curves of earlier
// measurements are compared with a live channel. The memories live while the program runs; they are not
// written to any file.
//
// The manager is made by the window owner after the analyzer and sees it only through TAnalyzerControl;
// it opens beside the analyzer's window, without blocking it.
#include "analyzer/TStoredSeries.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <vector>

class QAbstractButton;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;
class TAnalyzerControl;
class TChartView;

class TMemoryForm : public QWidget
{
  Q_OBJECT
public:
  // One entry per series of the analyzer's chart at the time of storing (an entry of a series without
  // points stays empty).
  using TMemory = std::vector<TStoredSeries>;
  static constexpr int Slots = 3;

  // Analyzer: what is stored and pasted; AnalyzerWindow: where the manager opens (10 pixels right of and
  // below it).
  TMemoryForm(TAnalyzerControl& Analyzer, QWidget& AnalyzerWindow);

  // ---- the analyzer's side ----
  // Buttons A, B, C (Slot 0, 1, 2): the analyzer's chart into that memory, shown and selected in the
  // manager, which opens.
  void sbMemoryAClick(int Slot);
  // The paste button: the manager opens.
  void sbMemoryPasteClick();

  const TMemory& Memory(int Slot) const { return FMemories[static_cast<size_t>(Slot)]; }
  int SelectedMemory() const { return byMemorySelect; }
  int Source() const { return byMemorySource; }  // 0 ... 3: channel 1 ... 4; -1: all
  int Target() const { return byMemoryTarget; }  // 0 ... 3
  TChartView* Chart() const { return Chart1; }

  // ---- handlers ----
  void sbMemAClick(int Slot);
  void sbSourceAllClick(int Tag);
  void sbTarget1Click(int Tag);
  void sbPasteClick();
  void sbHideCh1Click();
  void Timer1Timer();
  void yAutp1Click();

private:
  void BuildComponents();
  // The memory holds curves (its first entry has more than two points).
  bool Usable(int Slot) const;

  TAnalyzerControl& FAnalyzer;
  QWidget& FAnalyzerWindow;
  std::array<TMemory, Slots> FMemories;          // arrMemoryA, arrMemoryB, arrMemoryC
  std::array<bool, Slots> FStored{};             // the memory has been stored into
  QStringList arrMemoryLabels;
  int byMemorySelect = 0;
  int byMemorySource = 0;
  int byMemoryTarget = 0;
  int iInputChannels = 0;

  TChartView* Chart1 = nullptr;
  std::array<QToolButton*, Slots> sbMem{};       // sbMemA, sbMemB, sbMemC
  std::array<QAbstractButton*, 5> sbSource{};    // sbSourceAll, sbSource1 ... sbSource4
  std::array<QAbstractButton*, 4> sbTarget{};    // sbTarget1 ... sbTarget4
  std::array<QToolButton*, 4> sbHideCh{};        // sbHideCh1 ... sbHideCh4
  QToolButton* sbPaste = nullptr;
  QLabel* lbNote = nullptr;
  QLabel* lbOctave = nullptr;
  QMenu* FPopup = nullptr;
  QTimer* Timer1 = nullptr;
};
