#pragma once
// TRoomMeasureTab: the room window's "Measure" page. The measurement list in its three views ("Meas.":
// every measurement and the average with check boxes; "Type(f)": the average per band; "Meas(f)": one
// measure per band for the average and each selected measurement), the measure chart (the average per
// band of the measure of the pressed chart button, over the room type's target range), and the buttons
// beside them. Lists and chart are built from the model's tables, as the report and the CSV export are.
//
// The page changes the model's selection, notes and measurements as the user asks and then tells the
// window (Changed), which refreshes everything that shows the average: this page, the ratings, the decay
// view. Clicks on check boxes are coalesced: the average is recomputed 500 ms after the last one.
#include "room/TRT60Model.h"

#include <QString>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TChartView;

class TRoomMeasureTab : public QWidget
{
  Q_OBJECT
public:
  enum class TView { Measurements, AverageBands, MeasurementBands };

  TRoomMeasureTab(TRT60Model& Model, QWidget* Parent);

  // ---- what the window calls ----
  // The list (all rows, or only the average row when not Full) and the chart, from the model.
  void Refresh(bool Full);
  // "Meas." pressed and its handler run.
  void ShowMeasurementsView();
  TView View() const { return FView; }
  // The view and chart buttons back to their start: "Meas." and "RT60".
  void ResetButtons();
  void UpdateMeasureChart();
  // The measurement whose row was hit last (1 ... N), 0 for the average row, -1 for none.
  int CurrentMeasurement() const { return FCurrentRow; }
  QString RoomName() const;
  // Presses the chart button of a measure and runs its handler.
  void PressChartButton(TChartMeasure Measure);

  // ---- the list's popup commands ----
  void SelectAll(bool Selected);
  void EditNotes();
  void DeleteSelected();
  // "CSV Export" of the list as shown.
  void ExportCsv();

  // The averaging failed: the internal error box.
  static void ShowAverageStatus(TAverageStatus Status);

  QTreeWidget* List() const { return lvmessdata; }
  TChartView* Chart() const { return ChartMeasure; }
  QTimer* RefreshTimer() const { return Timerlistview; }

signals:
  // The model's selection, notes or measurements changed: everything that shows the average must follow
  // (only the average row of the list when not Full).
  void Changed(bool Full);
  void CompareClicked();
  void AssessmentClicked();
  // Another row of the list was hit (CurrentMeasurement).
  void CurrentChanged();

private:
  void BuildList();
  void FillList(const TListTable& Table, bool Full);
  void ShowRow(QTreeWidgetItem* Item, const TListRow& Row, int Index);
  void ShowTable(TView View);
  void ViewButtonClicked(int View);
  void ChartButtonClicked(TChartMeasure Measure);
  void ItemChanged(QTreeWidgetItem* Item, int Column);
  void RowHit(QTreeWidgetItem* Item);
  void TimerlistviewTimer();
  void AutoYRange();
  void ShowCursor(double x, double y);
  char DecimalSeparator() const;

  TRT60Model& FModel;
  TView FView = TView::Measurements;
  int FCurrentRow = -1;
  bool FFilling = false;
  bool FRefreshing = false;  // the refresh timer's handler runs

  QTreeWidget* lvmessdata = nullptr;
  TChartView* ChartMeasure = nullptr;
  QButtonGroup* FViewButtons = nullptr;
  QButtonGroup* FChartButtons = nullptr;
  QLineEdit* edRoomName = nullptr;
  QMenu* FListPopup = nullptr;
  QMenu* FChartPopup = nullptr;
  QTimer* Timerlistview = nullptr;
  int FSeries = -1;
  int FBand = -1;
};
