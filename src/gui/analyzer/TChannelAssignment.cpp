/*
 * Builds the channel section: four input boxes, one per analyzer channel, and the box of the
 * measured channel. Choosing an input in any box runs cbCHannelMEss1Change, which pushes every
 * box's input to the session, copies the session's routing into the settings, writes them and
 * emits the status text. Choosing the measured channel only emits MeasuredChannelChosen for the
 * window to handle. Legend texts are held twice: FLabels is what the chart shows, FSavedLabels
 * what a restore brings back.
 */
#include "analyzer/TChannelAssignment.h"

#include "analyzer/TAnalyzerDisplay.h"
#include "audio/TMeasurementSession.h"
#include "io/ini_data.h"
#include "widgets/ChartView.h"
#include "widgets/MessageService.h"
#include "widgets/TSection.h"
#include "widgets/TSettingsWriter.h"
#include "widgets/WindowLanguage.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>

TChannelAssignment::TChannelAssignment(TMeasurementSession& Session, TChartView& Chart, QWidget* Parent)
    : QObject(Parent), FSession(Session), FChart(Chart)
{
  QGridLayout* l = nullptr;
  QFrame* sec = TSection::Make(Parent, &l);
  Label5 = TSection::Heading("Assign channel 1..4 to input", "Label5", 146, sec);
  Label5->setWordWrap(true);
  Label5->setCursor(Qt::PointingHandCursor);
  Label5->setToolTip("Click to reset the measured channel");
  l->addWidget(Label5, 0, 0, 1, 4);
  for (int k = 0; k < 4; ++k) {
    auto* name = new QLabel(QString("Ch%1").arg(k + 1), sec);
    // The channel name is drawn in its series colour, so the box matches the bars of that channel.
    name->setStyleSheet(QString("QLabel { color: %1; background: #101010; padding: 1px 3px; border-radius: 2px; }")
                            .arg(TAnalyzerDisplay::SeriesColors[static_cast<size_t>(k)].name()));
    QComboBox* box = new QComboBox(sec);
    box->setObjectName(QString("cbCHannelMEss%1").arg(k + 1));
    // Two channels per row: Ch1 at row 1 columns 0/1, Ch2 at row 1 columns 2/3, Ch3 at row 2
    // columns 0/1, Ch4 at row 2 columns 2/3.
    l->addWidget(name, 1 + k / 2, (k % 2) * 2);
    l->addWidget(box, 1 + k / 2, (k % 2) * 2 + 1);
    // QComboBox::activated is emitted only for a user's choice, so programmatic setCurrentIndex
    // calls below do not run the handler.
    connect(box, qOverload<int>(&QComboBox::activated), this, [this](int) { cbCHannelMEss1Change(); });
    cbCHannelMEssIn[static_cast<size_t>(k)] = box;
  }
  // "Measure" shares its text id with the room window's label of the same caption.
  auto* measure = new QLabel("Measure", sec);
  measure->setObjectName("Label15");
  TWindowLanguage::SetTag(measure, 548);
  cbCHannelMEss = new QComboBox(sec);
  cbCHannelMEss->setObjectName("cbCHannelMEss");
  cbCHannelMEss->addItems(DefaultLabels);
  cbCHannelMEss->setToolTip("Channel measured live");
  l->addWidget(measure, 3, 0, 1, 2);
  l->addWidget(cbCHannelMEss, 3, 2, 1, 2);
  connect(cbCHannelMEss, qOverload<int>(&QComboBox::activated), this, [this](int) { emit MeasuredChannelChosen(); });
  FSection = sec;
}

void TChannelAssignment::InitChannelLists(int Inputs)
{
  cbCHannelMEss->clear();
  cbCHannelMEss->addItems(DefaultLabels);
  cbCHannelMEss->setCurrentIndex(0);
  QStringList inputs;
  for (int i = 1; i <= Inputs; ++i)
    inputs.push_back(QString("In%1").arg(i));
  for (int k = 0; k < 4; ++k) {
    QComboBox* box = cbCHannelMEssIn[static_cast<size_t>(k)];
    box->clear();
    box->addItems(inputs);
    // The stored input is kept only when the interface has it: with Inputs = 2 a stored 3 gives
    // input 0 and the setting becomes 0; with Inputs = 0 the session gets input 0, the box shows
    // nothing and the setting stays.
    const int stored = IniData.ASIO_ArrInSequence[static_cast<size_t>(k)];
    int input = 0;
    if (stored < Inputs)
      input = stored;
    else if (Inputs > 0)
      IniData.ASIO_ArrInSequence[static_cast<size_t>(k)] = 0;
    FSession.SetChannelInput(k, input);
    box->setCurrentIndex(Inputs > 0 ? input : -1);
  }
}

void TChannelAssignment::ReselectFromSettings()
{
  // With an empty box count() - 1 is -1, so any index selects nothing instead of going out of
  // range.
  auto select = [](QComboBox* box, int index) { box->setCurrentIndex(std::clamp(index, -1, box->count() - 1)); };
  for (int k = 0; k < 4; ++k)
    select(cbCHannelMEssIn[static_cast<size_t>(k)], IniData.ASIO_ArrInSequence[static_cast<size_t>(k)]);
  select(cbCHannelMEss, IniData.ASIO_Messkanalkombi);
}

int TChannelAssignment::MeasuredBoxIndex() const { return cbCHannelMEss->currentIndex(); }

void TChannelAssignment::SelectMeasured(int Channel) { cbCHannelMEss->setCurrentIndex(Channel); }

void TChannelAssignment::SetChannelInput(int Channel, int Input)
{
  if (Channel < 0 || Channel > 3)
    return;
  // setCurrentIndex does not emit activated, so the handler is called explicitly.
  cbCHannelMEssIn[static_cast<size_t>(Channel)]->setCurrentIndex(Input);
  cbCHannelMEss1Change();
}

void TChannelAssignment::cbCHannelMEss1Change()
{
  for (int k = 0; k < 4; ++k) {
    // A box showing nothing (index -1) leaves that channel's routing in the session as it was.
    const int i = cbCHannelMEssIn[static_cast<size_t>(k)]->currentIndex();
    if (i >= 0)
      FSession.SetChannelInput(k, i);
  }
  // The settings are copied from the session rather than from the boxes, so they hold the routing
  // actually in use.
  for (int k = 0; k < 4; ++k)
    IniData.ASIO_ArrInSequence[static_cast<size_t>(k)] = FSession.ChannelInput(k);
  TSettingsWriter::Write();
  ShowChannelAssignment();
}

void TChannelAssignment::ShowChannelAssignment()
{
  // The stored measured channel is clamped to 0 ... 3; e.g. a stored 5 reports Ch4, with its input
  // shown 1-based.
  const int c = std::clamp(IniData.ASIO_Messkanalkombi, 0, 3);
  emit StatusText(QString("Ch%1 = In%2").arg(c + 1).arg(FSession.ChannelInput(c) + 1));
}

void TChannelAssignment::ApplyChannelLabels(bool Restore)
{
  if (Restore)
    FLabels = FSavedLabels;
  FChart.SetLegendVisible(true);
  for (int k = 0; k < 4; ++k)
    FChart.SetSeriesTitle(k, FLabels[k]);
  FChart.Redraw();
}

void TChannelAssignment::ResetLabels()
{
  FLabels = FSavedLabels = DefaultLabels;
  ApplyChannelLabels(false);
}

void TChannelAssignment::SwapLabels(int First, int Second)
{
  // Only the current texts are swapped; a later restore brings back the saved order.
  FLabels.swapItemsAt(First, Second);
  ApplyChannelLabels(false);
}

void TChannelAssignment::SetLabel(int Channel, const QString& Text)
{
  FLabels[Channel] = FSavedLabels[Channel] = Text;
  ApplyChannelLabels(false);
}

void TChannelAssignment::CH11Click(int Channel)
{
  if (Channel < 0 || Channel > 3)
    return;
  // The query starts with the current text; on cancel nothing changes.
  QString value = FLabels[Channel];
  if (TMessageService::Instance().InputQuery(QString("Text CH%1").arg(Channel + 1), QString(), value))
    SetLabel(Channel, value);
}

void TChannelAssignment::Std1Click()
{
  FSavedLabels = DefaultLabels;
  ApplyChannelLabels(true);
}
