#pragma once
// TRoomDecayTab: the room window's "Decay" page. The energy decay curve of one measurement, broadband or
// in one band, with the lines the decay analysis fitted for EDT, T20 and T30: what a person looks at to
// judge whether a decay time can be trusted (a bent curve, a fit into the noise). The curve and the lines
// come from the room analysis itself (TRTPipeline::DecayCurve), so they are what the values were
// computed from.
#include <QWidget>

class QComboBox;
class QLabel;
class TChartView;
class TRT60Model;

class TRoomDecayTab : public QWidget
{
  Q_OBJECT
public:
  TRoomDecayTab(TRT60Model& Model, QWidget* Parent);

  // Offers the current measurements and shows measurement Index (1 ... N); another value keeps the one
  // shown while it is still there (else the last measurement).
  void ShowMeasurement(int Index);
  // The measurement shown (0: none) and the band (-1: broadband).
  int Measurement() const;
  int Band() const;
  void SetBand(int Band);

  TChartView* Chart() const { return ChartDecay; }

protected:
  void showEvent(QShowEvent* Event) override;

private:
  // Draws when the page is seen, otherwise when it is shown next.
  void Update();
  void Draw();

  TRT60Model& FModel;
  QComboBox* cbDecayMeasurement = nullptr;
  QComboBox* cbDecayBand = nullptr;
  QLabel* lbDecayValues = nullptr;
  TChartView* ChartDecay = nullptr;
  bool FDirty = true;
  bool FFilling = false;
};
