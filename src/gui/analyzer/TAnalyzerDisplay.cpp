/*
 * Draws the analyzer window's chart and its channel-level panels from the measurement session's
 * shared state. The constructor builds four bar series, one extra line series and a section of
 * four level panels. ApplyUnit sets the level axis and SetBands lays out the band x values and
 * axis labels. UpdateDisplay runs each frame: it writes the broadband readout and turns the
 * dispatcher's band levels into bars through the current unit. ShowInputLevels colours each panel
 * by its input's peak and keeps the verdict for input 1, while the cursor, min/max, stream-health
 * and PDF helpers read back what the chart shows.
 */
#include "analyzer/TAnalyzerDisplay.h"

#include "audio/StreamHealth.h"
#include "audio/TMeasurementSession.h"
#include "dsp/InputPeakClass.h"
#include "io/ini_data.h"
#include "widgets/ChartView.h"
#include "widgets/DisplayFormat.h"
#include "widgets/TSection.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>

// Colours of the bar series Ch1 ... Ch4, in series order.
const std::array<QColor, 4> TAnalyzerDisplay::SeriesColors{QColor(0x00, 0xFF, 0x00), QColor(0xFF, 0xFF, 0x00),
                                                            QColor(0xA6, 0xF0, 0xFF), QColor(0xFF, 0x00, 0xFF)};

TAnalyzerDisplay::TAnalyzerDisplay(TMeasurementSession& Session, QWidget* Parent)
    : QObject(Parent), FSession(Session)
{
  FChart = new TChartView(Parent);
  FChart->setObjectName("AnalyserChart1");
  FChart->setMinimumSize(300, 200);
  for (int k = 0; k < 4; ++k)
    FChart->AddBarSeries(QString("Ch%1").arg(k + 1), SeriesColors[static_cast<size_t>(k)]);
  // The extra line series comes after the four bar series and starts at transparency 100, which
  // SavePdf treats as hidden.
  FChart->AddLineSeries("-", Qt::red, Qt::DashDotLine, 3);
  FChart->SetTransparency(ExtraSeries, 100);
  FChart->SetFrequencyAxis(20.0, 20000.0, "f(Hz)");
  FChart->SetLevelAxis(-120.0, 0.0, 5.0, "dBFS");
  FChart->SetCursorPen(QColor(0xFF, 0xFB, 0xF0), Qt::DashDotLine, 3);
  FChart->SetZoomEnabled(true);
  QFont readoutFont = FChart->font();
  readoutFont.setPointSize(readoutFont.pointSize() + 3);
  readoutFont.setBold(true);
  FChart->SetAnnotationStyle(TChartView::TCorner::BottomRight, readoutFont, QColor(0, 0, 0, 200));
  QFont cursorFont = FChart->font();
  cursorFont.setBold(true);
  FChart->SetAnnotationStyle(TChartView::TCorner::BottomLeft, cursorFont, QColor(0, 0, 0, 200));

  QGridLayout* l = nullptr;
  QFrame* sec = TSection::Make(Parent, &l);
  FLevelHeading = TSection::Heading("Channel level", "Label3", 111, sec);
  FLevelHeading->setCursor(Qt::PointingHandCursor);
  l->addWidget(FLevelHeading, 0, 0, 1, 4);
  for (int k = 0; k < 4; ++k) {
    QLabel* p = new QLabel(QString::number(k + 1), sec);
    p->setObjectName(QString("paK%1").arg(k + 1));
    p->setAlignment(Qt::AlignCenter);
    p->setMinimumHeight(22);
    p->setAutoFillBackground(true);
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Sunken);
    p->setStyleSheet("QLabel { background: #C0C0C0; color: black; }");
    l->addWidget(p, 1, k);
    FPanels[static_cast<size_t>(k)] = p;
  }
  FLevelSection = sec;
}

void TAnalyzerDisplay::ApplyUnit(int Unit)
{
  FUnit = TLevelUnit(Unit);
  FChart->SetLevelTitle(QString::fromStdString(FUnit.Title()));
  FChart->SetLevelRange(FUnit.Floor(), FUnit.Top());
}

double TAnalyzerDisplay::SPLOffsetOfChannel(int Channel) const
{
  // The SPL offset is measured per interface input; a channel takes that of its input.
  const int input = FSession.ChannelInput(std::clamp(Channel, 0, 3));
  // Both indices are clamped, so an out-of-range channel reads channel 0 or 3 and an input beyond
  // the table reads its last entry.
  return IniData.MikKorr_SPLOffset[static_cast<size_t>(std::clamp(input, 0, MikKorrInputs - 1))];
}

void TAnalyzerDisplay::SetBands(const std::vector<float>& Frequencies, int BandsPerOctave)
{
  QVector<double> x(static_cast<int>(Frequencies.size()));
  for (size_t j = 0; j < Frequencies.size(); ++j)
    x[static_cast<int>(j)] = Frequencies[j];
  // Every series, the extra one included, gets the new x values with every bar at the unit's
  // floor, so no levels from an earlier resolution stay on the new bands.
  const QVector<double> y(x.size(), FUnit.Floor());
  for (int s = 0; s <= ExtraSeries; ++s)
    FChart->SetSeriesData(s, x, y);
  // The axis labels are octave centres for octave bands and a denser set for every other
  // resolution.
  const QVector<double> at = BandsPerOctave == 1
                                 ? QVector<double>{31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000}
                                 : QVector<double>{20, 31.5, 50, 80, 125, 200, 315, 500, 1000, 2000, 4000, 8000, 16000};
  QStringList texts;
  for (double f : at)
    texts.push_back(FormatFrequency(f, true, 0));
  FChart->SetFrequencyLabels(at, texts);
}

void TAnalyzerDisplay::ResetBars()
{
  // Only the four bar series are reset; the extra line series keeps its data.
  for (int k = 0; k < 4; ++k)
    FChart->FillY(k, FUnit.Floor());
}

void TAnalyzerDisplay::ShowInputLevels()
{
  // Indexed by the TInputPeakClass value, one colour per class.
  static const char* const colours[] = {"#C0C0C0", "#008000", "#00FF00", "#FF0000"};
  const TAudioDispatcher& d = FSession.Dispatcher();
  for (int k = 0; k < 4; ++k) {
    const int input = FSession.ChannelInput(k);
    // An input beyond the dispatcher's peak table reads as peak 0.
    const float peak = input < TAudioDispatcher::MaxInputs ? d.InputPeaks[static_cast<size_t>(input)].load() : 0.0f;
    const TInputPeakClass c = ClassifyInputPeak(peak);
    // Only input 1 reports to the interface calibration's level check.
    if (input == 0)
      FInputOneVerdict = InputLevelVerdict(c);
    const QString sheet = QString("QLabel { background: %1; color: black; }").arg(colours[static_cast<int>(c)]);
    QLabel* panel = FPanels[static_cast<size_t>(k)];
    // The style sheet is set only when it differs, so unchanged panels are not restyled on every
    // frame.
    if (panel->styleSheet() != sheet)
      panel->setStyleSheet(sheet);
  }
}

std::optional<TBroadbandLevels> TAnalyzerDisplay::UpdateDisplay(const TFrameSettings& Settings)
{
  // Broadband readout of the measured channel.
  const int c = std::clamp(Settings.MeasuredChannel, 0, 3);
  std::optional<TBroadbandLevels> levels;
  if (TRTAEngineIEC1* engine = FSession.Engine(c)) {
    levels = TBroadbandReadout::Read(*engine, FUnit.LevelOffset(SPLOffsetOfChannel(c)), Settings.Correction);
    if (levels) {
      const char separator = TDisplayFormat::DecimalSeparator().toLatin1();
      const std::string text = TBroadbandReadout::Text(c, FUnit, IniData.RTA_ACZ_Bewertung, IniData.RTA_LeqMode == 1,
                                                       IniData.RTA_LeqSlidingSecWindow, *levels, separator);
      FChart->SetAnnotation(TChartView::TCorner::BottomRight, QString::fromStdString(text));
    }
  }

  // Bars. Only the measured channel's band levels change between frames; the others change through the
  // corrections, the offsets or the unit.
  const auto& bandLevels = FSession.Dispatcher().BandLevels;
  // During a calibration only series 0 changes, showing the dispatcher's first band levels as they
  // are, without unit, correction or offset; the readout is still returned.
  if (Settings.CalibrationRunning) {
    if (!bandLevels.empty()) {
      FBars.assign(bandLevels[0].begin(), bandLevels[0].end());
      FChart->SetYValues(0, QVector<double>(FBars.begin(), FBars.end()));
    }
    return levels;
  }
  for (int k = 0; k < 4 && k < static_cast<int>(bandLevels.size()); ++k) {
    // Bit k of UpdateMask selects channel k; for example, mask 0b0101 redraws Ch1 and Ch3 and
    // leaves the others as drawn.
    if (!(Settings.UpdateMask & (1 << k)))
      continue;
    // FBars is reused as the output buffer for each channel in turn and copied into the chart
    // straight after.
    FUnit.BarLevels(bandLevels[static_cast<size_t>(k)], Settings.Correction,
                    Settings.OffsetPositions[static_cast<size_t>(k)], SPLOffsetOfChannel(k), FBars);
    FChart->SetYValues(k, QVector<double>(FBars.begin(), FBars.end()));
  }
  return levels;
}

QString TAnalyzerDisplay::Readout() const { return FChart->Annotation(TChartView::TCorner::BottomRight); }

QString TAnalyzerDisplay::StreamHealthText(int MeasuredChannel, double SampleRate, bool Live) const
{
  TStreamHealth health;
  if (TRTAEngineIEC1* engine = FSession.Engine(std::clamp(MeasuredChannel, 0, 3)))
    health.UnusableSamples = engine->UnusableSamples();
  health.CallbackTime = FSession.Dispatcher().CallbackTime.Stats();
  // The block period comes from the host's buffer size: 512 samples at 48000 Hz gives about 10667
  // µs. The max keeps a zero rate from dividing by zero.
  health.BlockPeriodUs = 1e6 * FSession.Host().BufferSize() / std::max(SampleRate, 1.0);
  // Only a live stream counts xruns, and only then is an empty text returned when nothing matters;
  // otherwise the text always comes back.
  if (Live) {
    health.XRuns = FSession.Host().XRunCount();
    if (!health.Matters())
      return QString();
  }
  return QString::fromStdString(health.Text());
}

bool TAnalyzerDisplay::SavePdf(const QString& FileName, QString* Why)
{
  // The extra series counts as shown at transparency 50 or less; it is hidden for the export and
  // set to transparency 0 afterwards.
  const bool extraShown = FChart->Transparency(ExtraSeries) <= 50;
  if (extraShown)
    FChart->SetTransparency(ExtraSeries, 100);
  const bool ok = FChart->SavePdf(FileName, 0, 0, Why);
  if (extraShown)
    FChart->SetTransparency(ExtraSeries, 0);
  return ok;
}

QString TAnalyzerDisplay::FormatFrequency(double f, bool withUnit, int decimals)
{
  return TDisplayFormat::Frequency(f, withUnit, decimals);
}

void TAnalyzerDisplay::ShowCursorValue(double x, double y, int Index, int Channel, int BandsPerOctave)
{
  // Channel is 1-based here (Ch1 ... Ch4) and x is in Hz; positions outside 19 ... 21500 Hz are
  // ignored.
  if (x < 19.0 || x > 21500.0 || Channel < 1 || Channel > 4)
    return;
  float f = static_cast<float>(x);
  // When engine 0 exists, the shown frequency is that engine's rounded band frequency for Index
  // rather than the raw cursor x.
  if (TRTAEngineIEC1* e = FSession.Engine(0))
    f = e->IEC_RoundFreqCursorAnzeige(Index, BandsPerOctave);
  const QString text = QString("Ch%1").arg(Channel) + ":" + FormatFrequency(f, true, 2) + "/" +
                       TDisplayFormat::Fixed(y, 5, 1) + "dB";
  // The min/max part follows the configured measured channel, not the channel under the cursor.
  FChart->SetAnnotation(TChartView::TCorner::BottomLeft, text + " " + ShowMinMax(IniData.ASIO_Messkanalkombi));
}

QString TAnalyzerDisplay::ShowMinMax(int Channel) const
{
  // Channel is 0-based here; an unknown or empty series shows only the label.
  if (Channel < 0 || Channel > 3 || FChart->PointCount(Channel) == 0)
    return "Min/Max";
  const QVector<double> y = FChart->YValues(Channel);
  const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
  return "Min/Max: " + TDisplayFormat::Fixed(*lo, 5, 1) + "/" + TDisplayFormat::Fixed(*hi, 5, 1);
}
