#pragma once
// TRoomCompareTab: the room window's "Compare" page. Averages kept by the "Compare" button (the model's
// compare items) side by side: a list with their single values, chart name and source, and a chart with
// one line per item (the measure chart as it was). Checked items are shown, unchecked ones hidden.
#include "room/TRT60Model.h"

#include <QWidget>

#include <vector>

class QCPItemText;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TChartView;

class TRoomCompareTab : public QWidget
{
  Q_OBJECT
public:
  TRoomCompareTab(TRT60Model& Model, QWidget* Parent);

  // The "Compare" button: an input box for the note of the new item (Proposal's note as default); on OK
  // the current average becomes a compare item. False when the user cancels.
  bool AddCompareItem(const TCompareFields& Proposal);
  // List and chart anew from the model's compare items.
  void Rebuild();

  // ---- commands of the list's and the chart's popups ----
  void EditNotes();
  void DeleteItems();
  void ClearAll();
  void ShowSelected();
  void ShowAll();
  void ToggleMarks();
  void AutoYRange();
  // The spin buttons: the maximum (or minimum) one step up (+1) or down (-1) to the next whole number.
  void StepY(bool Maximum, int Direction);

  QTreeWidget* List() const { return lvProject; }
  TChartView* Chart() const { return ChartProject; }

private:
  void BuildPopups();
  void FillList();
  void ItemChanged(QTreeWidgetItem* Item, int Column);
  // The y range takes in series Series: the maximum raised to the next whole number above its values,
  // the minimum lowered to the whole part of its smallest (the first series sets both).
  void GrowYRange(int Series);
  void DrawMarks();

  TRT60Model& FModel;
  QTreeWidget* lvProject = nullptr;
  TChartView* ChartProject = nullptr;
  QMenu* FListPopup = nullptr;
  QMenu* FChartPopup = nullptr;
  bool FFilling = false;
  bool FMarks = false;
  std::vector<QCPItemText*> FMarkItems;
};
