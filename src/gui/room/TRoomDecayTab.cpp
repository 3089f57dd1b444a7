/*
 * Builds the Decay page: measurement and band combo boxes with a value label above a chart holding
 * five line series, which are the curve, the EDT, T20 and T30 fit lines, and the noise floor.
 * ShowMeasurement refills both combos with FFilling set, so their index signals stay quiet, and
 * then calls Update once. Update only marks the page dirty unless it is visible, and showEvent
 * draws a dirty page when it appears, so changes made while the page is hidden cost no drawing.
 * Draw asks the pipeline for the decay curve of the chosen measurement and band, plots a thinned
 * curve, draws each found fit from time zero down to -65 dB and draws the noise floor.
 */
#include "room/TRoomDecayTab.h"

#include "room/TRT60Model.h"
#include "room/TRoomChart.h"
#include "room/uRT60Complete.h"
#include "widgets/ChartView.h"
#include "widgets/DisplayFormat.h"
#include "widgets/WindowLanguage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace {

// The plot keeps at most this many points of the curve (it falls smoothly, so nothing is lost to the eye).
constexpr std::size_t kCurvePoints = 4000;
// The fitted lines run down to this level.
constexpr double kLineFloor = -65.0;

QString Seconds(double s) { return TDisplayFormat::Fixed(s, 4, 2) + " s"; }

}  // namespace

TRoomDecayTab::TRoomDecayTab(TRT60Model& Model, QWidget* Parent) : QWidget(Parent), FModel(Model)
{
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 4, 4, 4);
  auto* measurement = new QLabel("Measurement", this);
  measurement->setObjectName("lbDecayMeasurement");
  TWindowLanguage::SetTag(measurement, 621);
  cbDecayMeasurement = new QComboBox(this);
  cbDecayMeasurement->setObjectName("cbDecayMeasurement");
  cbDecayMeasurement->setMinimumContentsLength(24);
  auto* band = new QLabel("Band", this);
  band->setObjectName("lbDecayBand");
  TWindowLanguage::SetTag(band, 622);
  cbDecayBand = new QComboBox(this);
  cbDecayBand->setObjectName("cbDecayBand");
  lbDecayValues = new QLabel(this);
  lbDecayValues->setObjectName("lbDecayValues");
  lbDecayValues->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(measurement, 0, 0);
  grid->addWidget(cbDecayMeasurement, 0, 1);
  grid->addWidget(band, 0, 2);
  grid->addWidget(cbDecayBand, 0, 3);
  grid->addWidget(lbDecayValues, 0, 4);
  grid->setColumnStretch(4, 1);

  ChartDecay = new TChartView(this);
  ChartDecay->setObjectName("ChartDecay");
  TRoomChart::SetLight(*ChartDecay);
  ChartDecay->SetLinearXAxis(0.0, 1.0, "t(s)");
  ChartDecay->SetLevelAxis(-80.0, 5.0, 10.0, "dB");
  ChartDecay->AddLineSeries(TWindowLanguage::Text("Decay curve", 631), QColor(0, 60, 160), Qt::SolidLine, 2);
  ChartDecay->AddLineSeries("EDT", QColor(230, 120, 0), Qt::DashLine, 2);
  ChartDecay->AddLineSeries("T20", QColor(0, 160, 60), Qt::DashLine, 2);
  ChartDecay->AddLineSeries("T30", QColor(200, 0, 0), Qt::DashLine, 2);
  ChartDecay->AddLineSeries("Noise", QColor(90, 90, 90), Qt::DashDotLine, 1);
  grid->addWidget(ChartDecay, 1, 0, 1, 5);
  grid->setRowStretch(1, 1);

  // Clearing and refilling the combos in ShowMeasurement fires this signal many times. The guard
  // stops each of those from drawing against half-filled lists.
  connect(cbDecayMeasurement, &QComboBox::currentIndexChanged, this, [this] {
    if (!FFilling)
      Update();
  });
  connect(cbDecayBand, &QComboBox::currentIndexChanged, this, [this] {
    if (!FFilling)
      Update();
  });
}

// Combo index 0 is measurement 1. An empty combo has index -1, which gives 0, meaning none.
int TRoomDecayTab::Measurement() const { return cbDecayMeasurement->currentIndex() + 1; }

// The first entry is "Broadband", so index 0 gives -1. An empty combo gives -2.
int TRoomDecayTab::Band() const { return cbDecayBand->currentIndex() - 1; }

void TRoomDecayTab::SetBand(int Band) { cbDecayBand->setCurrentIndex(Band + 1); }

void TRoomDecayTab::ShowMeasurement(int Index)
{
  const int count = FModel.MeasurementCount();
  // Keeps Index when it is valid, otherwise the measurement now shown. For example, with 3
  // measurements, Index 0 and measurement 5 shown before a deletion, the result is 5; that is out
  // of range, so it becomes 3. With no measurements it ends at 0, and setCurrentIndex(-1) leaves
  // the combo empty.
  int shown = Index >= 1 && Index <= count ? Index : Measurement();
  if (shown < 1 || shown > count)
    shown = count;
  FFilling = true;
  cbDecayMeasurement->clear();
  for (int i = 1; i <= count; ++i)
    cbDecayMeasurement->addItem(QString::number(i) + ": " +
                                QString::fromStdString(FModel.Messdaten()[static_cast<std::size_t>(i)].stTExt));
  cbDecayMeasurement->setCurrentIndex(shown - 1);
  // The bands of the range in force: the stored responses are analysed with them.
  const int band = std::max(Band(), -1);
  const std::vector<float>& centres = FModel.Pipeline().BandCenters();
  cbDecayBand->clear();
  cbDecayBand->addItem(TWindowLanguage::Text("Broadband", 630));
  for (float f : centres)
    cbDecayBand->addItem(TDisplayFormat::Frequency(f, true, 1));
  // If the band list is now shorter, falls back to broadband. For example, band 30 with 10 centres
  // gives 11 entries; 31 is not below 11, so index 0 is chosen.
  cbDecayBand->setCurrentIndex(band + 1 < cbDecayBand->count() ? band + 1 : 0);
  FFilling = false;
  Update();
}

void TRoomDecayTab::showEvent(QShowEvent* Event)
{
  QWidget::showEvent(Event);
  if (FDirty)
    Draw();
}

void TRoomDecayTab::Update()
{
  FDirty = true;
  if (isVisible())
    Draw();
}

void TRoomDecayTab::Draw()
{
  // Every series is emptied first, so each early return leaves a blank chart rather than the lines
  // of the previous measurement.
  FDirty = false;
  for (int s = 0; s < ChartDecay->SeriesCount(); ++s)
    ChartDecay->ClearSeries(s);
  lbDecayValues->clear();
  const int index = Measurement();
  if (index < 1 || index > FModel.MeasurementCount()) {
    ChartDecay->Redraw();
    return;
  }
  const TRTPipeline& rt = FModel.Pipeline();
  const TDecayCurve c =
      rt.DecayCurve(FModel.Messdaten()[static_cast<std::size_t>(index)].SweepIRBand, rt.SampleRate(), Band());
  // Written as !(> 0) so that a NaN sample rate is rejected as well.
  if (c.Level.empty() || !(c.SampleRate > 0)) {
    ChartDecay->Redraw();
    return;
  }
  const double duration = static_cast<double>(c.Level.size()) / c.SampleRate;
  // Thins the curve to about kCurvePoints. For example, 96000 samples / 4000 gives a step of 24;
  // 3000 samples gives 0, which is raised to 1 so the loop advances.
  const std::size_t step = std::max<std::size_t>(1, c.Level.size() / kCurvePoints);
  QVector<double> x, y;
  // Starts at 0, so the lower axis end computed below never lies above 0 dB.
  double lowest = 0.0;
  for (std::size_t i = 0; i < c.Level.size(); i += step) {
    x << static_cast<double>(i) / c.SampleRate;
    y << c.Level[i];
    lowest = std::min(lowest, static_cast<double>(c.Level[i]));
  }
  ChartDecay->SetSeriesData(0, x, y);

  // Fit is a reference into c, which outlives the array built from it.
  struct TLine
  {
    const TDecayFit& Fit;
    float Time, R2;
    bool Valid;
    const char* Name;
  };
  const TRTResult& r = c.Result;
  const std::array<TLine, 3> lines{{{c.EDT, r.EDT, r.R2_EDT, r.ValidEDT, "EDT"},
                                    {c.T20, r.T20, r.R2_T20, r.ValidT20, "T20"},
                                    {c.T30, r.T30, r.R2_T30, r.ValidT30, "T30"}}};
  QStringList values;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const TLine& l = lines[k];
    // Series 1 to 3 follow the AddLineSeries order EDT, T20, T30. Series 0 is the curve and series
    // 4 is the noise floor.
    const int s = static_cast<int>(k) + 1;
    QString title = l.Name;
    // Only a falling fit can reach the floor; a slope of zero would also divide by zero below.
    if (l.Fit.Found && l.Fit.Slope < 0) {
      // From the start of the response down to the line's floor.
      const double end = std::min(duration, (kLineFloor - l.Fit.Intercept) / l.Fit.Slope);
      ChartDecay->SetSeriesData(s, {0.0, end}, {l.Fit.Intercept, l.Fit.Intercept + l.Fit.Slope * end});
      title += " " + Seconds(l.Time) + QString::fromUtf8(" (R\xC2\xB2 ") + TDisplayFormat::Fixed(l.R2, 4, 3) + ")";
      if (!l.Valid)
        title += " !";
    } else {
      title += ": -";
    }
    ChartDecay->SetSeriesTitle(s, title);
    values << title;
  }
  // A flat line at the noise level across the whole response.
  ChartDecay->SetSeriesData(4, {0.0, duration}, {r.NoiseFloor_dB, r.NoiseFloor_dB});
  ChartDecay->SetSeriesTitle(4, TWindowLanguage::Text("Noise", 632) + " " + TDisplayFormat::Fixed(r.NoiseFloor_dB, 4, 1) + " dB");
  lbDecayValues->setText(values.join("   "));
  lbDecayValues->setToolTip("\"!\": the fit was not accepted (R\xC2\xB2 below 0.9 or too little decay range)");
  ChartDecay->SetLinearXAxis(0.0, duration, "t(s)");
  // The lower end is the lower of the curve and the noise floor, floored to a multiple of 10 and
  // never below -150. For example, -87.3 gives floor(-8.73) × 10 = -90.
  ChartDecay->SetLevelAxis(std::max(std::floor(std::min(lowest, static_cast<double>(r.NoiseFloor_dB)) / 10.0) * 10.0, -150.0),
                           5.0, 10.0, "dB");
  ChartDecay->Redraw();
}
