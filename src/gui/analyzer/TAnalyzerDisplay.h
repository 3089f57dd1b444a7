#pragma once
// TAnalyzerDisplay: the analyzer's live display. It owns the chart (the bar series of Ch1 ... Ch4 and the
// extra chart) and the four input level panels, and draws one frame of band levels: the panels coloured by
// the peaks of the channels' inputs, the broadband readout of the measured channel over the chart, and the
// bars of the channels being updated, in the level unit, with the band corrections and the channels'
// offsets applied. It also shows the cursor readout. What a frame needs of the window (measured channel,
// offsets, corrections) is handed in; the level arithmetic is the core's (TLevelUnit, TBroadbandReadout).
#include "dsp/TBroadbandReadout.h"
#include "dsp/TLevelUnit.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <array>
#include <optional>
#include <span>
#include <vector>

class QLabel;
class QWidget;
class TChartView;
class TMeasurementSession;

// What one frame is drawn with besides the band levels.
struct TFrameSettings
{
  int MeasuredChannel = 0;
  // Bit k: the bars of channel k are rewritten.
  int UpdateMask = 1;
  // Position of each channel's offset control (up is negative and raises the bars).
  std::array<int, 4> OffsetPositions{};
  std::span<const float> Correction;
  // The interface calibration runs: channel 1 shows its band levels as measured.
  bool CalibrationRunning = false;
};

class TAnalyzerDisplay : public QObject
{
  Q_OBJECT
public:
  static constexpr int ExtraSeries = 4;  // the extra chart follows the four bar series
  static const std::array<QColor, 4> SeriesColors;  // lime, yellow, light cyan, fuchsia

  TAnalyzerDisplay(TMeasurementSession& Session, QWidget* Parent);

  TChartView* Chart() const { return FChart; }
  // The four input level panels ("1" ... "4") under their heading; Heading is clickable.
  QWidget* LevelSection() const { return FLevelSection; }
  QLabel* LevelHeading() const { return FLevelHeading; }
  QLabel* LevelPanel(int Channel) const { return FPanels[static_cast<size_t>(Channel)]; }

  // ---- unit and bands ----
  // Unit offset, level-axis title and range of the unit (RTA_Unit index).
  void ApplyUnit(int Unit);
  const TLevelUnit& Unit() const { return FUnit; }
  // SPL offset of channel Channel: that of its assigned input.
  double SPLOffsetOfChannel(int Channel) const;
  // Every series gets one point per band at the unit's floor; the frequency axis its labels.
  void SetBands(const std::vector<float>& Frequencies, int BandsPerOctave);
  // The bars of the four channels back to the floor.
  void ResetBars();

  // ---- a frame ----
  // Colours the panels by the last block's peaks of the channels' inputs.
  void ShowInputLevels();
  // The level check's verdict for input 1 from the last panels shown: -1 too low, 0 in range, 1 too high.
  int InputOneVerdict() const { return FInputOneVerdict; }
  // The readout of the measured channel (when the engine gives it) and the bars; returns the readout's
  // levels.
  std::optional<TBroadbandLevels> UpdateDisplay(const TFrameSettings& Settings);
  QString Readout() const;

  // How the stream fares (the measured channel's unusable samples, the block handler's time since the
  // start). Live, while measuring: with the interface's overruns and underruns, and empty unless
  // something matters. Otherwise the figures of the last measurement.
  QString StreamHealthText(int MeasuredChannel, double SampleRate, bool Live) const;

  // The chart as a PDF file, without the extra chart; false when it cannot be written (Why then says
  // which file and why).
  bool SavePdf(const QString& FileName, QString* Why = nullptr);

  // ---- cursor ----
  // The chart's cursor at x (Hz) on the bar of index Index with the value y, of cursor channel Channel
  // (1 ... 4; 0: none).
  void ShowCursorValue(double x, double y, int Index, int Channel, int BandsPerOctave);
  // "Min/Max: " + lowest + "/" + highest bar of channel Channel (0 ... 3), or "Min/Max" without bars.
  QString ShowMinMax(int Channel) const;
  // 1000/2 -> "1.00kHz", 12500/2 -> "12.5kHz", 31.5 -> "31.5Hz", 500 -> "500Hz".
  static QString FormatFrequency(double f, bool withUnit, int decimals);

private:
  TMeasurementSession& FSession;
  TChartView* FChart = nullptr;
  QWidget* FLevelSection = nullptr;
  QLabel* FLevelHeading = nullptr;
  std::array<QLabel*, 4> FPanels{};
  TLevelUnit FUnit;
  int FInputOneVerdict = -1;
  std::vector<double> FBars;  // reused by every frame
};
