#pragma once
// TChannelAssignment: which interface input each analyzer channel Ch1 ... Ch4 takes its levels from, which
// channel is measured live, and the channels' legend texts. It holds the "Assign channel 1..4 to input"
// section of the analyzer window and keeps the session's routing and the settings in step with it.
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

class QComboBox;
class QLabel;
class QWidget;
class TChartView;
class TMeasurementSession;

class TChannelAssignment : public QObject
{
  Q_OBJECT
public:
  static inline const QStringList DefaultLabels{"Ch1", "Ch2", "Ch3", "Ch4"};

  TChannelAssignment(TMeasurementSession& Session, TChartView& Chart, QWidget* Parent);

  QWidget* Section() const { return FSection; }
  // The heading; a click on it restarts the measured channel's engine.
  QLabel* Heading() const { return Label5; }

  // The input boxes offer In1 ... In<Inputs>; every channel takes its stored input when the interface has
  // it, else input 1 (and the stored setting follows). Without an interface (Inputs = 0) the stored
  // assignment is kept for the next interface. The measured-channel box starts at Ch1.
  void InitChannelLists(int Inputs);
  // The boxes show the settings again (after a style change refilled them), without their handlers.
  void ReselectFromSettings();

  int MeasuredBoxIndex() const;
  // Measured-channel box := Channel (the window's handler is not run).
  void SelectMeasured(int Channel);
  // Input box of Channel := Input and its handler.
  void SetChannelInput(int Channel, int Input);
  // Status text "Ch<n> = In<m>" of the measured channel.
  void ShowChannelAssignment();

  // ---- legend texts ----
  // Restore: the saved texts become the current ones. The chart's legend shows the current texts.
  void ApplyChannelLabels(bool Restore);
  // Current and saved texts back to Ch1 ... Ch4.
  void ResetLabels();
  void SwapLabels(int First, int Second);
  // Current and saved text of Channel := Text, on the legend at once.
  void SetLabel(int Channel, const QString& Text);
  const QStringList& Labels() const { return FLabels; }

  // ---- handlers ----
  void cbCHannelMEss1Change();
  void CH11Click(int Channel);
  void Std1Click();

signals:
  // The user chose the measured channel in its box.
  void MeasuredChannelChosen();
  void StatusText(const QString& Text);

private:
  TMeasurementSession& FSession;
  TChartView& FChart;
  QWidget* FSection = nullptr;
  QLabel* Label5 = nullptr;
  std::array<QComboBox*, 4> cbCHannelMEssIn{};  // cbCHannelMEss1 ... cbCHannelMEss4
  QComboBox* cbCHannelMEss = nullptr;
  QStringList FLabels = DefaultLabels;       // ChannelLabels
  QStringList FSavedLabels = DefaultLabels;  // SavedChannelLabels
};
