#pragma once
// The room window as the tests see it: made by the program's window owner, opened by the analyzer's room
// module button, its controls used by name as a person uses them; its model and pages read through
// TRoomTestAccess, the one friend the window has.
#include "AnalyzerTestAccess.h"

#include "room/RT60_f.h"
#include "room/TRoomCompareTab.h"
#include "room/TRoomDecayTab.h"
#include "room/TRoomMeasureTab.h"
#include "room/TRoomRatingTab.h"
#include "room/TRoomReportTab.h"
#include "room/micposition_f.h"

#include <QTreeWidget>

#include <random>

class TRoomTestAccess
{
public:
  static TRT60Model& Model(TRT60f& w) { return w.FModel; }
  static TRT60Measurement& Run(TRT60f& w) { return w.FRun; }
  static TRoomMeasureTab& Measure(TRT60f& w) { return *w.TSMeasure; }
  static TRoomCompareTab& Compare(TRT60f& w) { return *w.TSProject; }
  static TRoomRatingTab& Rating(TRT60f& w) { return *w.TSAssessment; }
  static TRoomDecayTab& Decay(TRT60f& w) { return *w.TSDecay; }
  // Everything that shows the measurements, after a test changed the model itself.
  static void Refresh(TRT60f& w) { w.RefreshMeasurementList(true); }
  static QLabel* Result(Tmicpos& m) { return m.lbResult; }
};

namespace guitest {

using R = TRoomTestAccess;

// The texts of a list as shown: one row per entry, its caption and sub-items.
inline QStringList Row(QTreeWidget* List, int Row)
{
  QStringList texts;
  QTreeWidgetItem* item = List->topLevelItem(Row);
  for (int c = 0; item && c < List->columnCount(); ++c)
    texts << item->text(c);
  return texts;
}

// An impulse response whose energy falls by 60 dB in T seconds (white noise under an exponential
// envelope after a direct sound), 48 kHz.
inline std::vector<float> DecayingNoise(double T, unsigned Seed, double Seconds = 0.0)
{
  std::mt19937 gen(Seed);
  std::normal_distribution<float> n(0.0f, 1.0f);
  std::vector<float> ir(static_cast<std::size_t>((Seconds > 0 ? Seconds : 1.6 * T) * 48000.0));
  for (std::size_t i = 0; i < ir.size(); ++i)
    ir[i] = 0.05f * n(gen) * static_cast<float>(std::exp(-6.907755 * static_cast<double>(i) / 48000.0 / T));
  ir[0] = 1.0f;
  return ir;
}

}  // namespace guitest
