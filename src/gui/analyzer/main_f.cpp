/*
 * TFMAnalyzer is the analyzer's main window: it builds the display, interface selection, channel
 * assignment, view tools, extra chart, file handling and form, and wires their signals to its
 * handlers. Creation reads the settings and restores the controls. The first activation with a
 * connected interface finishes the set-up, once only. A measurement starts through the session
 * after every attached module agrees. A stop is two-step: silence first, then FinishStop when the
 * stop timer fires. Band frames from the router are drawn only while the callback waits, using the
 * BandDataRequested flag. PrepareNeeded marks when band corrections must be rebuilt before the
 * next measurement. Other windows use the TAnalyzerControl methods at the end. Closing asks about
 * unsaved data, and destruction writes the settings.
 */
#include "analyzer/main_f.h"

#include "analyzer/TAnalyzerDisplay.h"
#include "analyzer/TAnalyzerForm.h"
#include "analyzer/TAnalyzerModule.h"
#include "analyzer/TChannelAssignment.h"
#include "analyzer/TChartFiles.h"
#include "analyzer/TExtraChart.h"
#include "analyzer/TInterfaceSelection.h"
#include "analyzer/TViewTools.h"
#include "app/TAudioMessageRouter.h"
#include "audio/TMeasurementSession.h"
#include "calibration/BandCorrectionBuild.h"
#include "io/ChartFile.h"
#include "io/ProgramFolder.h"
#include "io/UILanguage.h"
#include "io/UserManual.h"
#include "io/VersionInfo.h"
#include "io/ini_data.h"
#include "widgets/ChartView.h"
#include "widgets/MessageService.h"
#include "widgets/TSelfTestDialog.h"
#include "widgets/TSettingsWriter.h"
#include "widgets/VisualStyle.h"
#include "widgets/WindowLanguage.h"

#include <qcustomplot.h>

#include <QGuiApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLockFile>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

// Static, so it is shared by every window in the process and the buffer-size advice appears at
// most once per run.
bool TFMAnalyzer::BufferAdviceDue = true;

namespace {

// Turns the translated std::string for this English text and id into a QString.
QString Tr(const char* english, int id) { return QString::fromStdString(Translate(english, id)); }

// The instance lock lives as long as the window that took it.
std::unique_ptr<QLockFile>& InstanceLock()
{
  // Stays empty until AlreadyRunning takes the lock; FormDestroy releases it.
  static std::unique_ptr<QLockFile> lock;
  return lock;
}

TRTATimeWeight TimeWeightOfIndex(int index)
{
  // Same order as the speed box's items; an index outside 0 ... 4 falls back to impulse.
  static const TRTATimeWeight weights[] = {twImpulse, twFast, twSlow, twRSE_Slow100, twRSE_UltraSlow20Hz};
  return index >= 0 && index < 5 ? weights[index] : twImpulse;
}

// Index 1 is A, 2 is C, and any other index, including -1 for an empty box, is Z.
TFreqWeighting WeightingOfIndex(int index) { return index == 1 ? fwA : index == 2 ? fwC : fwZ; }

// How long the outputs play silence before a stopped stream ends, and how long resizing must rest before
// the window's size is written.
constexpr int kStopSilenceMs = 500;
// Used for the stop timer and the geometry timer respectively.
constexpr int kGeometrySettleMs = 400;

}  // namespace

// =====================================================================================================
// Creation
// =====================================================================================================

TFMAnalyzer::TFMAnalyzer(TMeasurementSession& Session, TAudioMessageRouter& Router, const QStringList& Arguments,
                         QWidget* Parent)
    : QMainWindow(Parent), FSession(Session), FRouter(Router), FArguments(Arguments)
{
  setObjectName("FMAnalyzer");
  // With --start, FormActivate starts a measurement by itself once the start button is enabled.
  FAutoStart = Arguments.contains("--start");
  // Runs before the connections and FormCreate, because both use the components it creates.
  BuildComponents();
  connect(&FRouter, &TAudioMessageRouter::BandLevelsReady, this, &TFMAnalyzer::DisplayFrame);
  connect(&FRouter, &TAudioMessageRouter::StreamLost, this, &TFMAnalyzer::OnStreamLost);
  FormCreate();
}

TFMAnalyzer::~TFMAnalyzer() { FormDestroy(); }

bool TFMAnalyzer::AlreadyRunning()
{
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty())
    folder = QDir::tempPath();
  QDir().mkpath(folder);
  // Uses the runtime folder, or the temp folder when there is none. tryLock(0) fails at once when
  // another running process holds the file, which makes this return true.
  auto lock = std::make_unique<QLockFile>(QDir(folder).filePath("Vemra__Inst"));
  // Held for the whole run, so never stale by age; a lock whose program has ended is taken over.
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0))
    return true;
  // Kept in the static holder so the lock stays held after this function returns.
  InstanceLock() = std::move(lock);
  return false;
}

void TFMAnalyzer::FormCreate()
{
  // A second instance still builds and shows its window, but FTerminate keeps it from writing the
  // settings. A failed driver list sets FTerminate as well.
  if (AlreadyRunning()) {
    TMessageService::Instance().Show(TMsgKind::Error, "Program already running!", TMsgButtons::Cancel);
    FTerminate = true;
  } else {
    FOwnsInstanceLock = true;
  }
  if (!FInterface->FillDriverList())
    FTerminate = true;

  ReadIniData();

  // Interface language.
  std::vector<std::string> args;
  for (const QString& a : FArguments)
    args.push_back(a.toStdString());
  // Texts are loaded only when the arguments and the user's locale ask for German. A load failure
  // that names missing texts shows them in a message.
  if (UseGermanTexts(args, IsGermanUser())) {
    std::string notFound;
    if (LoadLanguageFile(ResourceFolder() + kLanguageFileName, true, &notFound))
      TWindowLanguage::Apply(this);
    else if (!notFound.empty())
      TMessageService::Instance().Show(TMsgKind::Plain, QString::fromStdString(notFound), TMsgButtons::Ok);
  }

  // Remembered interface; why it could not be loaded stays in the status bar.
  stSetOpenFileDialogInitialDir.clear();
  if (IniData.ASIO_interface.empty())
    stSetOpenFileDialogInitialDir = QString::fromStdString(ProgramFolder());
  // Empty on success. The text is written to panel 2 only at the end, after the channel set-up
  // below has had its chance to write there too.
  const QString driverFailure = FInterface->SelectRemembered();
  FChannels->InitChannelLists(FInterface->ChannelCountIn());

  FViewTools->RestoreFromSettings();
  // The clamp keeps a bad setting from selecting a channel other than 0 ... 3.
  FChannels->SelectMeasured(std::clamp(IniData.ASIO_Messkanalkombi, 0, 3));
  cbCHannelMEssChange();
  // byASIOMesskanalStart has just been set by cbCHannelMEssChange, so the cursor starts on the
  // measured channel.
  FViewTools->SelectCursorChannel(byASIOMesskanalStart);
  // setCurrentIndex does not emit activated, so the speed and octave handlers do not run here.
  FForm->cbSetSmooth->setCurrentIndex(std::clamp(IniData.RTA_Speed, 0, FForm->cbSetSmooth->count() - 1));
  FForm->cbOktave->setCurrentIndex(std::clamp(IniData.RTA_Octave, 0, FForm->cbOktave->count() - 1));
  ShowMicSystemStatus();

  // Window geometry against the real screen.
  QRect screen(0, 0, 1920, 1080);
  if (QScreen* s = QGuiApplication::primaryScreen())
    screen = s->geometry();
  MakeGeometryPlausible(IniData, screen.width(), screen.height());
  move(IniData.screen_left, IniData.screen_top);
  resize(IniData.screen_width, IniData.screen_height);

  // A second instance that is about to end leaves the settings of the running one alone.
  if (!FTerminate)
    TSettingsWriter::Write();
  FForm->cbACZ_Gewichtung->setCurrentIndex(std::clamp(IniData.RTA_ACZ_Bewertung, 0, 2));
  ApplyStyle();
  setWindowTitle("Vemra");
  if (!driverFailure.isEmpty())
    FForm->StatusPanels[2]->setText(driverFailure);
}

void TFMAnalyzer::BuildComponents()
{
  // Created in dependency order: the display first, since the others take its chart; the view
  // tools before the extra chart and the file handling; the form last, since it takes all of them.
  // The window passes itself as their TAnalyzerControl.
  auto* central = new QWidget(this);
  setCentralWidget(central);
  FDisplay = new TAnalyzerDisplay(FSession, central);
  FInterface = new TInterfaceSelection(FSession, central);
  FChannels = new TChannelAssignment(FSession, *FDisplay->Chart(), central);
  FViewTools = new TViewTools(*FDisplay, *this, central);
  FExtraChart = new TExtraChart(*FDisplay, *FViewTools, *this, central);
  FFiles = new TChartFiles(*this, *FDisplay, *FViewTools, *FChannels, *FExtraChart, this);
  FForm = std::make_unique<TAnalyzerForm>(*this, *FDisplay, *FInterface, *FChannels, *FViewTools, *FExtraChart);
  const TAnalyzerForm& f = *FForm;

  connect(FInterface, &TInterfaceSelection::InterfaceChosen, this, &TFMAnalyzer::OnInterfaceChosen);
  connect(FInterface, &TInterfaceSelection::PrepareNeeded, this, [this] {
    PrepareNeeded = true;
    ShowMicSystemStatus();
  });
  // The interface selection enables or disables the start button directly.
  connect(FInterface, &TInterfaceSelection::StartAllowed, f.BT_Analyse1, &QWidget::setEnabled);
  connect(FInterface, &TInterfaceSelection::StatusText, f.StatusPanels[2], &QLabel::setText);
  connect(FChannels, &TChannelAssignment::StatusText, f.StatusPanels[2], &QLabel::setText);
  connect(FExtraChart, &TExtraChart::StatusText, this, &TFMAnalyzer::ShowStatusText);
  connect(FFiles, &TChartFiles::StatusText, this, &TFMAnalyzer::ShowStatusText);
  connect(FChannels, &TChannelAssignment::MeasuredChannelChosen, this, &TFMAnalyzer::cbCHannelMEssChange);
  // A release on either heading restarts the engines through Label5Click and is consumed.
  FChannels->Heading()->installEventFilter(this);
  FDisplay->LevelHeading()->installEventFilter(this);
  TChartView* chart = FDisplay->Chart();
  connect(chart, &TChartView::CursorMoved, this, &TFMAnalyzer::ShowCursorValue);
  connect(chart->Plot(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // The right button began a zoom rectangle that the popup would leave behind as a dot.
    QCustomPlot* plot = FDisplay->Chart()->Plot();
    plot->selectionRect()->cancel();
    FForm->ChartPopup->exec(plot->mapToGlobal(pos));
  });

  // Only a person's choice runs a handler, never an item the program selects itself.
  connect(f.cbOktave, qOverload<int>(&QComboBox::activated), this, [this](int) { CHangeOktave(); });
  connect(f.cbSetSmooth, qOverload<int>(&QComboBox::activated), this, [this](int) { cbSetSmoothChange(); });
  connect(f.cbACZ_Gewichtung, qOverload<int>(&QComboBox::activated), this, [this](int) { cbACZ_GewichtungChange(); });
  connect(f.BT_Analyse1, &QPushButton::clicked, this, [this](bool) { BT_Analyse1Click(); });
  FFiles->ConnectMenu(f);
  // m = -1 connects the paste button and 0 ... 2 the three memory buttons; each click passes its
  // slot to FMemoryOpener.
  for (int m = -1; m < 3; ++m)
    connect(m < 0 ? f.sbMemoryPaste : f.sbMemory[static_cast<size_t>(m)], &QToolButton::clicked, this,
            [this, m] { FMemoryOpener(m); });
  connect(f.Quit1, &QAction::triggered, this, &QWidget::close);
  connect(f.dBFs1, &QAction::triggered, this, [this] { SetUnit(0, false); });
  connect(f.dBFSRMS1, &QAction::triggered, this, [this] { SetUnit(1, false); });
  connect(f.dB1, &QAction::triggered, this, [this] { SetUnit(2, false); });
  for (int k = 0; k < 4; ++k)
    connect(f.CHText[static_cast<size_t>(k)], &QAction::triggered, this, [this, k] { FChannels->CH11Click(k); });
  connect(f.Std1, &QAction::triggered, FChannels, &TChannelAssignment::Std1Click);
  connect(f.Style1, &QAction::triggered, this, &TFMAnalyzer::Style1Click);
  connect(f.Help2, &QAction::triggered, this, [] {
    // The manual installed with the program, in the user's language; the web address without it.
    const std::filesystem::path local = LocalManualFile(IsGermanUser());
    QDesktopServices::openUrl(local.empty() ? QUrl(QString::fromLatin1(ManualAddress(IsGermanUser())))
                                            : QUrl::fromLocalFile(QString::fromStdString(local.string())));
  });
  connect(f.Settings1, &QAction::triggered, this, [this] { ModuleClick(TModule::Setup); });
  connect(f.sbModul_Generator, &QToolButton::clicked, this, [this] { ModuleClick(TModule::Generator); });
  connect(f.sbModul_RoomAnalyzer, &QToolButton::clicked, this, [this] { ModuleClick(TModule::Room); });
  connect(f.sbModul_yt, &QToolButton::clicked, this, [this] { ModuleClick(TModule::Logger); });
  connect(f.Info1, &QAction::triggered, this,
          [this] {
            // The info text is followed by the last measurement's stream health, but only after a
            // measurement has run and when there is health text.
            const QString health = FDisplay->StreamHealthText(byASIOMesskanalStart, FInterface->SampleRate(), false);
            TMessageService::Information(QString::fromStdString(InfoText()) +
                                         (FMeasuredOnce && !health.isEmpty() ? "\nLast measurement: " + health : ""));
          });
  connect(f.SelfTest1, &QAction::triggered, this, [this] { TSelfTestDialog(this).exec(); });
  connect(f.ClearRTA, &QAction::triggered, this, &TFMAnalyzer::Reset2Click);
  for (size_t i = 0; i < f.Swaps.size(); ++i) {
    const auto pair = TAnalyzerForm::SwapPairs[i];
    // Each swap action exchanges the two channels of its entry in SwapPairs.
    connect(f.Swaps[i], &QAction::triggered, this, [this, pair] { CH1CH21Click(pair[0], pair[1]); });
  }

  // Single-shot timers. start() on a running timer restarts the countdown, so repeated resizes
  // keep pushing the geometry write later until they stop for 400 ms.
  auto oneShot = [this](const char* name, int ms) {
    auto* t = new QTimer(this);
    t->setObjectName(name);
    t->setInterval(ms);
    t->setSingleShot(true);
    return t;
  };
  TimerStyle = oneShot("TimerStyle", 500);
  connect(TimerStyle, &QTimer::timeout, this, &TFMAnalyzer::TimerStyleTimer);
  FStopTimer = oneShot("StopTimer", kStopSilenceMs);
  connect(FStopTimer, &QTimer::timeout, this, &TFMAnalyzer::FinishStop);
  FGeometryTimer = oneShot("GeometryTimer", kGeometrySettleMs);
  connect(FGeometryTimer, &QTimer::timeout, this, [] { TSettingsWriter::Write(); });
}

// =====================================================================================================
// Activation, style, interface
// =====================================================================================================

void TFMAnalyzer::showEvent(QShowEvent* Event)
{
  QMainWindow::showEvent(Event);
  // Some platforms (offscreen, X servers without a window manager) never activate a window; the first
  // showing stands in for the first activation there.
  if (!ActivatedOnce)
    QTimer::singleShot(0, this, [this] {
      if (!ActivatedOnce)
        FormActivate();
    });
}

void TFMAnalyzer::changeEvent(QEvent* Event)
{
  QMainWindow::changeEvent(Event);
  // Every activation calls FormActivate, which returns at once after the first complete set-up.
  if (Event->type() == QEvent::ActivationChange && isActiveWindow()) {
    // The activation that follows our own message box is not a new one.
    if (FMessageClosed.isValid() && FMessageClosed.elapsed() < 400)
      return;
    FormActivate();
  }
}

void TFMAnalyzer::FormActivate()
{
  // FInActivate stops a re-entry, for example from the activation a warning box causes while the
  // set-up runs.
  if (ActivatedOnce || FInActivate || FDestroyed)
    return;
  FInActivate = true;
  // The extra chart's series starts out fully transparent.
  FDisplay->Chart()->SetTransparency(TAnalyzerDisplay::ExtraSeries, 100);
  boRTAMessdatenNichtGespeichert = false;
  // With no inputs, ActivatedOnce stays false, so the next activation tries the set-up again.
  if (FInterface->ChannelCountIn() == 0) {
    FForm->BT_Analyse1->setEnabled(false);
    if (!IniData.ASIO_interface.empty()) {
      TMessageService::Warning(Tr("Audio interface not connected! ", 329) +
                               QString::fromStdString(IniData.ASIO_interface));
      // changeEvent ignores the activation caused by closing this warning if it comes within 400
      // ms.
      FMessageClosed.start();
    }
    FInActivate = false;
    return;
  }
  TSettingsWriter::Write();
  if (!stSetOpenFileDialogInitialDir.isEmpty())
    FFiles->SetFolder(stSetOpenFileDialogInitialDir);
  setWindowTitle("Vemra");
  SetUnit(IniData.RTA_Unit, false);
  CHangeOktave();
  FChannels->ResetLabels();
  // Keeps the combo boxes' items for TimerStyleTimer to restore after a style change.
  FComboCache.Save(*this);
  ActivatedOnce = true;
  // The offset sliders widen from -20 ... 20 to -25 ... 25 only once the set-up is complete.
  FViewTools->SetOffsetRange(-25, 25);
  FInActivate = false;
  if (FAutoStart && FForm->BT_Analyse1->isEnabled()) {
    FAutoStart = false;
    // Queued so the start runs after the activation handling has returned.
    QTimer::singleShot(0, this, [this] { PressStart(true); });
  }
}

void TFMAnalyzer::OnInterfaceChosen(bool Usable)
{
  // The start button stays disabled while the channels and engines are rebuilt, and for good when
  // the interface is unusable.
  FForm->BT_Analyse1->setEnabled(false);
  if (!Usable)
    return;
  FChannels->InitChannelLists(FInterface->ChannelCountIn());
  CHangeOktave();
  // The channel lists start again at Ch1: the measurement follows the box, so that the readout, the live
  // bars and the stored setting name the same channel.
  cbCHannelMEssChange();
  SetUnit(IniData.RTA_Unit, true);
  FChannels->ResetLabels();
  FForm->BT_Analyse1->setEnabled(FInterface->ChannelCountIn() > 0);
  PrepareNeeded = true;
  // An interface chosen before the first activation finishes the set-up now.
  if (!ActivatedOnce && isVisible())
    FormActivate();
}

void TFMAnalyzer::ApplyStyle()
{
  // Any screen_style above 0 selects Glow; 0 or less selects Silver.
  TVisualStyle::Apply(IniData.screen_style > 0 ? "Glow" : "Silver");
  FitControlColumn();
}

void TFMAnalyzer::FitControlColumn()
{
  // Room for the widest section and for the scroll bar, which appears when the window is low.
  QScrollArea* scroll = FForm->ControlScroll;
  QWidget* panel = scroll->widget();
  panel->ensurePolished();
  const int scrollBar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
  // At least 236 pixels. For example, a panel hint of 250 with a 16-pixel scroll bar gives 250 +
  // 16 + 2 = 268.
  const int width = std::max(236, panel->minimumSizeHint().width() + scrollBar + 2);
  scroll->parentWidget()->setFixedWidth(width);
}

void TFMAnalyzer::Style1Click()
{
  // Toggles between 1 and 0; any other stored value becomes 1.
  IniData.screen_style = IniData.screen_style == 1 ? 0 : 1;
  // The items are saved before the style changes; TimerStyle restores them 500 ms later.
  FComboCache.Save(*this);
  ApplyStyle();
  TimerStyle->start();
}

void TFMAnalyzer::TimerStyleTimer()
{
  // After a style change: the boxes get their items back and show the settings, without their handlers.
  TimerStyle->stop();
  FComboCache.Restore();
  // A clamp to -1 lets an empty box be cleared instead of indexed past its end.
  auto select = [](QComboBox* box, int index) { box->setCurrentIndex(std::clamp(index, -1, box->count() - 1)); };
  select(FForm->cbOktave, IniData.RTA_Octave);
  select(FForm->cbSetSmooth, IniData.RTA_Speed);
  FChannels->ReselectFromSettings();
  select(FForm->cbACZ_Gewichtung, IniData.RTA_ACZ_Bewertung);
}

// =====================================================================================================
// Measurement control
// =====================================================================================================

int TFMAnalyzer::BandsPerOctave() const
{
  // Octave-box index 0 ... 4 gives 1, 3, 6, 9 or 12 bands per octave; any other index gives 3.
  static const int bands[5] = {1, 3, 6, 9, 12};
  const int i = FForm->cbOktave->currentIndex();
  return (i >= 0 && i < 5) ? bands[i] : 3;
}

void TFMAnalyzer::CHangeOktave()
{
  if (FInterface->ChannelCountIn() == 0)
    return;
  // Engines and buffers are replaced only while no audio block can run.
  if (Measuring() || FStopping) {
    FForm->BT_Analyse1->setChecked(false);
    FinishStop();
  }
  PrepareNeeded = true;
  IniData.RTA_Octave = FForm->cbOktave->currentIndex();
  // New engines for the current rate, resolution and speed. Their centre frequencies, taken from
  // engine 0, define the display's bands and the band corrections.
  FSession.CreateEngines(FInterface->SampleRate(), BandsPerOctave(), TimeWeightOfIndex(IniData.RTA_Speed));
  const auto centres = FSession.Engine(0)->CenterFreqs();
  FBandFrequencies.assign(centres.begin(), centres.end());
  FDisplay->SetBands(FBandFrequencies, BandsPerOctave());
  PrepareMeasurement();
  FDisplay->Chart()->Redraw();
}

void TFMAnalyzer::PrepareMeasurement()
{
  // The buffer size is shown on every call; the rest runs only when marked as needed and once
  // engines exist.
  FInterface->ShowBufferSize();
  if (!PrepareNeeded || !FSession.HasEngines())
    return;
  SetSpeed(IniData.RTA_Speed);
  FSession.SetSineFrequency(IniData.Pnoise_Sinus_Freq);
  FChannels->ApplyChannelLabels(false);

  // Band corrections: interface calibration plus the microphone curve of the measured channel's input.
  TBandCorrectionInput in = TBandCorrectionInput::FromSettings(IniData);
  in.InputCount = FInterface->ChannelCountIn();
  std::array<int, 4> map{};
  for (int k = 0; k < 4; ++k)
    map[k] = FSession.ChannelInput(k);
  // The measured channel of the stored combination is mapped, through the four channel inputs, to
  // the input whose microphone curve is applied.
  in.MeasuredInput = MeasuredChannelInput(IniData.ASIO_Messkanalkombi, map);
  in.BandFrequencies = FBandFrequencies;
  in.InterfaceCalibrationRunning = InterfaceCalibrationRunning;
  TBandCorrectionBuild build = BuildBandCorrection(in);
  // Error messages and warnings are shown as separate boxes, one per message.
  for (const TCalibrationMessage& m : build.Messages) {
    const QString text = QString::fromStdString(m.Text());
    if (m.Kind == TCalibrationMessage::TKind::Error)
      TMessageService::Error(text);
    else
      TMessageService::Warning(text);
  }
  IniData.MikKorrType = build.MikKorrType;
  MicBandCorrection = std::move(build.MicBandCorrection);
  FBandCorrection = std::move(build.BandCorrection);
  ShowMicSystemStatus();
  FExtraChart->PeakReset();
  // Cleared only after corrections are built, so a return above leaves the rebuild pending.
  PrepareNeeded = false;
}

void TFMAnalyzer::ShowMicSystemStatus()
{
  const TMicSystemStatus status = MicSystemStatus(IniData.MikKorrType, IniData.SysCalAktiv, CalibrationFileLocation());
  FForm->StatusPanels[0]->setText(QString::fromStdString(status.SystemText));
  FForm->StatusPanels[1]->setText(QString::fromStdString(status.MicText));
}

void TFMAnalyzer::SetSpeed(int Index) { FSession.SetTimeWeight(TimeWeightOfIndex(Index)); }

void TFMAnalyzer::cbSetSmoothChange()
{
  IniData.RTA_Speed = FForm->cbSetSmooth->currentIndex();
  SetSpeed(IniData.RTA_Speed);
}

void TFMAnalyzer::cbACZ_GewichtungChange()
{
  if (FForm->cbACZ_Gewichtung->currentIndex() < 0)
    FForm->cbACZ_Gewichtung->setCurrentIndex(0);
  IniData.RTA_ACZ_Bewertung = FForm->cbACZ_Gewichtung->currentIndex();
  FSession.SetWeighting(WeightingOfIndex(IniData.RTA_ACZ_Bewertung));
}

void TFMAnalyzer::cbCHannelMEssChange()
{
  const int k = std::clamp(FChannels->MeasuredBoxIndex(), 0, 3);
  // Stored before switching, so offsets move the bars the previous channel left on the chart.
  FViewTools->StoreChartData();
  byASIOMesskanalStart = byASIOMesskanalStopp = k;
  // One bit per channel. For example, channel 2 gives mask 4.
  ChannelUpdateMask = 1 << k;
  // The measured channel's bars are unhidden, and the cursor moves to it.
  FViewTools->ShowSeries(k);
  FViewTools->SelectCursorChannel(k);
  IniData.ASIO_Messkanalkombi = k;
  // Every engine restarts; the chosen weighting stays in force.
  FSession.SetMeasuredChannel(k);
  FSession.RestartEngines(WeightingOfIndex(FForm->cbACZ_Gewichtung->currentIndex()));
  FChannels->ShowChannelAssignment();
  FDisplay->Chart()->Redraw();
}

void TFMAnalyzer::CH1CH21Click(int First, int Second)
{
  // Swaps are refused during a measurement. The labels are swapped along with the bars.
  if (Measuring()) {
    TMessageService::Warning("Not during measurement!");
    return;
  }
  FViewTools->SwapSeries(First, Second);
  FChannels->SwapLabels(First, Second);
}

void TFMAnalyzer::BT_Analyse1Click()
{
  // The button has already toggled, so its new checked state decides between start and stop.
  if (FForm->BT_Analyse1->isChecked())
    StartMeasurement();
  else
    StopMeasurement();
}

TAnalyzerSettings TFMAnalyzer::AnalyzerSettings() const
{
  TAnalyzerSettings a;
  a.Weighting = WeightingOfIndex(IniData.RTA_ACZ_Bewertung);
  a.TimeWeight = TimeWeightOfIndex(IniData.RTA_Speed);
  a.LeqWindowSec = IniData.RTA_LeqSlidingSecWindow;
  for (int k = 0; k < 4; ++k)
    a.ChannelInputMap[static_cast<size_t>(k)] = FSession.ChannelInput(k);
  // Uses the channel last set by cbCHannelMEssChange.
  a.MeasuredChannel = byASIOMesskanalStart;
  a.SkipBlocks = IniData.ASIO_SkipStartBuffer;
  // The unit's floor, as float.
  a.FloorLevel = static_cast<float>(FDisplay->Unit().Floor());
  return a;
}

void TFMAnalyzer::StartMeasurement()
{
  // A start while a stop waits for its silence lets that stop end first.
  if (FStopping)
    FinishStop();
  if (Measuring())
    return;
  // A refused start leaves the signal as it was and the interface closed.
  auto refuse = [this](const QString& error) {
    FSession.Host().CloseDriver();
    if (!error.isEmpty())
      TMessageService::Error(error);
    FForm->BT_Analyse1->setChecked(false);
    InterfaceCalibrationRunning = false;
    UpdateControlsForMeasuring();
  };
  if (!FSession.HasEngines()) {
    refuse(QString());  // no engines before a usable interface was set up
    return;
  }
  if (FChannels->MeasuredBoxIndex() < 0)
    FChannels->SelectMeasured(0);
  FChannels->ApplyChannelLabels(true);
  FChannels->ShowChannelAssignment();
  TMeasurementRequest request;
  // Every attached module may fill the request or refuse; the first refusal ends the start.
  for (TAnalyzerModule* m : FModules) {
    if (!m->PrepareStart(request)) {
      refuse(QString());
      return;
    }
  }
  // Reapplies the weighting box to the session, setting an empty box to A/C/Z index 0 first.
  cbACZ_GewichtungChange();
  // Set before PrepareMeasurement below, which passes it into the band-correction build.
  InterfaceCalibrationRunning = request.Kind == TMeasurementKind::InterfaceCalibration;

  const QString interfaceIssue = Tr("Audio interface issue! Please check connection.", 141);
  try {
    FSession.Open(FInterface->SampleRate());
  } catch (const std::exception&) {
    refuse(interfaceIssue);
    return;
  }
  // Not shown for room sweeps, and only once per process.
  if (request.Kind != TMeasurementKind::RoomSweep && FSession.Host().BufferSize() != 1024 && BufferAdviceDue) {
    TMessageService::Warning(Tr("For best performace set ASIO buffer to ", 140) + "1024" + "!");
    BufferAdviceDue = false;
  }
  // A nonzero result from the rate check refuses the start after the driver was opened; refuse
  // closes it again.
  if (FInterface->CheckSampleRate(FInterface->ChosenRate()) != 0) {
    refuse(Tr("Select another audio interface. Sample rate 48kHz not supported!", 125));
    return;
  }
  // Forced so the corrections are rebuilt with this start's calibration flag and channel inputs.
  PrepareNeeded = true;
  PrepareMeasurement();
  FSession.Dispatcher().CallbackTime.Reset();
  request.SampleRate = FInterface->SampleRate();
  request.Analyzer = AnalyzerSettings();
  try {
    FSession.Prepare(request);
    FSession.Start();
  } catch (const TASIOHostError&) {
    refuse(interfaceIssue);
    return;
  }
  // Restarts the progress counter and the one-second health timer, and marks the data as unsaved.
  FrameCount = 0;
  FMeasuredOnce = true;
  FHealthShown.start();
  FForm->BT_Analyse1->setText("Stop");
  boRTAMessdatenNichtGespeichert = true;
  UpdateControlsForMeasuring();
}

void TFMAnalyzer::StopMeasurement()
{
  // When nothing runs, FinishStop still resets the button and state. A second stop while the
  // silence plays is ignored.
  if (!Measuring()) {
    FinishStop();
    return;
  }
  if (FStopping)
    return;
  // The outputs fall silent at the next block; the stream plays that silence for a moment before it
  // stops, while the window stays responsive.
  FSession.Silence();
  FStopping = true;
  FStopTimer->start();
}

void TFMAnalyzer::FinishStop()
{
  // Read before Stop, so only a stream that was running notifies the modules.
  const bool ran = Measuring();
  // Stopping the timer keeps a direct call, from a start or an octave change, from being followed
  // by a second FinishStop.
  FStopTimer->stop();
  FStopping = false;
  FSession.Stop();
  FForm->BT_Analyse1->setText("Start");
  FForm->BT_Analyse1->setChecked(false);
  // The final bars become the stored data that later offsets work from.
  FViewTools->StoreChartData();
  InterfaceCalibrationRunning = false;
  UpdateControlsForMeasuring();
  if (ran)
    for (TAnalyzerModule* m : FModules)
      m->MeasurementStopped();
}

void TFMAnalyzer::OnStreamLost(const QString& Reason)
{
  if (!Measuring())
    return;
  // The stream has gone: nothing to wait for. What was measured stays on the chart.
  FinishStop();
  TMessageService::Error(Tr("Audio interface issue! Please check connection.", 141) + "\n" + Reason);
}

void TFMAnalyzer::UpdateControlsForMeasuring()
{
  const bool idle = !Measuring();
  // The interface choice and the octave box are locked while a measurement runs.
  FInterface->SetMeasuring(!idle);
  FForm->cbOktave->setEnabled(idle);
  FForm->ProgressBar1->setValue(0);
}

void TFMAnalyzer::Reset2Click()
{
  FDisplay->ResetBars();
  // Clears the bars and restarts the engines with the weighting in the box.
  FSession.RestartEngines(WeightingOfIndex(FForm->cbACZ_Gewichtung->currentIndex()));
  FDisplay->Chart()->Redraw();
}

void TFMAnalyzer::Label5Click()
{
  // Passes the measured channel, clamped to 0 ... 3, along with the weighting.
  FSession.RestartEngines(WeightingOfIndex(FForm->cbACZ_Gewichtung->currentIndex()),
                          std::clamp(byASIOMesskanalStart, 0, 3));
}

bool TFMAnalyzer::eventFilter(QObject* Watched, QEvent* Event)
{
  if ((Watched == FChannels->Heading() || Watched == FDisplay->LevelHeading()) &&
      Event->type() == QEvent::MouseButtonRelease) {
    Label5Click();
    return true;
  }
  return QMainWindow::eventFilter(Watched, Event);
}

// =====================================================================================================
// Display
// =====================================================================================================

void TFMAnalyzer::DisplayFrame()
{
  // During a countdown the bar shows the share left. For example, 50 frames show 100, 98, ... 2.
  // Otherwise FrameCount cycles through 1 ... 100 and then 0.
  if (CalibrationFramesLeft > 0) {
    FForm->ProgressBar1->setValue(static_cast<int>(std::lround(100.0 * CalibrationFramesLeft / FCountdownFrames)));
    --CalibrationFramesLeft;
  } else {
    if (++FrameCount > 100)
      FrameCount = 0;
    FForm->ProgressBar1->setValue(FrameCount);
  }
  // While a stop plays its silence the chart keeps what was measured.
  if (!Measuring() || FStopping)
    return;
  TAudioDispatcher& d = FSession.Dispatcher();
  // A frame belongs to the display only while the callback waits for the next request.
  if (d.BandDataRequested.load(std::memory_order_acquire))
    return;
  FDisplay->ShowInputLevels();
  const std::optional<TBroadbandLevels> readout = FDisplay->UpdateDisplay(FrameSettings());
  FExtraChart->FrameShown();
  FDisplay->Chart()->RedrawData();
  // Unusable samples and a block handler short of time are told while they occur.
  if (FHealthShown.elapsed() >= 1000) {
    FHealthShown.restart();
    const QString health = FDisplay->StreamHealthText(byASIOMesskanalStart, FInterface->SampleRate(), true);
    if (!health.isEmpty())
      ShowStatusText(health);
  }
  ++FramesShown;
  for (TAnalyzerModule* m : FModules)
    m->FrameShown(readout);
  // Released only after drawing, so the callback writes the next frame only once this one is no
  // longer read.
  d.BandDataRequested.store(true, std::memory_order_release);
}

TFrameSettings TFMAnalyzer::FrameSettings() const
{
  TFrameSettings frame;
  // The measured box is clamped to 0 ... 3, so an empty box measures channel 0.
  frame.MeasuredChannel = std::clamp(FChannels->MeasuredBoxIndex(), 0, 3);
  frame.UpdateMask = ChannelUpdateMask;
  frame.OffsetPositions = FViewTools->OffsetPositions();
  frame.Correction = BandCorrection();
  frame.CalibrationRunning = InterfaceCalibrationRunning;
  return frame;
}

void TFMAnalyzer::ShowCursorValue(double x, double y, int Index)
{
  FDisplay->ShowCursorValue(x, y, Index, FViewTools->CursorChannel(), BandsPerOctave());
}

void TFMAnalyzer::SetUnit(int Unit, bool Silent)
{
  FDisplay->ApplyUnit(Unit);
  // Stores the index the display actually took, which may differ from Unit.
  IniData.RTA_Unit = FDisplay->Unit().Index();
  QAction* checked = IniData.RTA_Unit == 1 ? FForm->dBFSRMS1 : IniData.RTA_Unit == 2 ? FForm->dB1 : FForm->dBFs1;
  checked->setChecked(true);
  // Silent skips any clearing. During a measurement the bars are cleared without asking; before
  // the first activation, nothing is asked.
  if (!Silent) {
    if (Measuring())
      Reset2Click();
    else if (ActivatedOnce && TMessageService::Confirm(Tr("Clear data?", 157)))
      Reset2Click();
  }
  for (TAnalyzerModule* m : FModules)
    m->UnitChanged();
  FDisplay->Chart()->Redraw();
}

void TFMAnalyzer::ShowStatusText(const QString& Text) { FForm->StatusPanels[3]->setText(Text); }

void TFMAnalyzer::SetModuleOpener(TModule Which, std::function<void()> Open)
{
  // An empty function disables the module's entry, and setting one enables it.
  const bool enabled = static_cast<bool>(Open);
  FModuleOpeners[static_cast<size_t>(Which)] = std::move(Open);
  const TAnalyzerForm& f = *FForm;
  if (Which == TModule::Setup)
    f.Settings1->setEnabled(enabled);
  else
    (Which == TModule::Generator ? f.sbModul_Generator : Which == TModule::Room ? f.sbModul_RoomAnalyzer : f.sbModul_yt)
        ->setEnabled(enabled);
}

void TFMAnalyzer::ModuleClick(TModule Which)
{
  const std::function<void()>& open = FModuleOpeners[static_cast<size_t>(Which)];
  if (!open)
    return;
  // The room and logger modules need a connected interface, meaning the start button is enabled.
  if ((Which == TModule::Room || Which == TModule::Logger) && !FForm->BT_Analyse1->isEnabled()) {
    TMessageService::Warning(Tr("Audio interface not connected! ", 329) + QString::fromStdString(IniData.ASIO_interface));
    return;
  }
  // Any module other than the generator stops the running measurement first.
  if (Which != TModule::Generator && Measuring())
    PressStart(false);
  open();
}

// =====================================================================================================
// What other windows see (TAnalyzerControl)
// =====================================================================================================

bool TFMAnalyzer::Measuring() const { return FSession.Active(); }

bool TFMAnalyzer::InterfaceReady() const { return FForm->BT_Analyse1->isEnabled(); }

void TFMAnalyzer::PressStart(bool Down)
{
  // Takes the same path as a click: the checked state chosen here decides between start and stop.
  FForm->BT_Analyse1->setChecked(Down);
  BT_Analyse1Click();
}

void TFMAnalyzer::Attach(TAnalyzerModule& Module)
{
  // Attaching the same module twice has no effect.
  if (std::find(FModules.begin(), FModules.end(), &Module) == FModules.end())
    FModules.push_back(&Module);
}

// std::erase removes every entry for the module.
void TFMAnalyzer::Detach(TAnalyzerModule& Module) { std::erase(FModules, &Module); }

void TFMAnalyzer::SetFrameCountdown(int Frames)
{
  // The count is at least 1, so the division in DisplayFrame never divides by zero. For example,
  // SetFrameCountdown(0) gives 0 frames left and a count of 1.
  CalibrationFramesLeft = std::max(Frames, 0);
  FCountdownFrames = std::max(Frames, 1);
}

int TFMAnalyzer::ChannelCountIn() const { return FInterface->ChannelCountIn(); }

int TFMAnalyzer::ChannelInput(int Channel) const { return FSession.ChannelInput(Channel); }

void TFMAnalyzer::SetChannelInput(int Channel, int Input) { FChannels->SetChannelInput(Channel, Input); }

void TFMAnalyzer::SetMeasuredChannel(int Channel)
{
  FChannels->SelectMeasured(std::clamp(Channel, 0, 3));
  cbCHannelMEssChange();
}

int TFMAnalyzer::Resolution() const { return FForm->cbOktave->currentIndex(); }

void TFMAnalyzer::SetResolution(int Index)
{
  FForm->cbOktave->setCurrentIndex(Index);
  CHangeOktave();
}

int TFMAnalyzer::SpeedIndex() const { return FForm->cbSetSmooth->currentIndex(); }

void TFMAnalyzer::SetSpeedIndex(int Index)
{
  FForm->cbSetSmooth->setCurrentIndex(Index);
  cbSetSmoothChange();
}

int TFMAnalyzer::WeightingIndex() const { return FForm->cbACZ_Gewichtung->currentIndex(); }

void TFMAnalyzer::SetWeightingIndex(int Index)
{
  FForm->cbACZ_Gewichtung->setCurrentIndex(Index);
  cbACZ_GewichtungChange();
}

double TFMAnalyzer::SampleRate() const { return FInterface->SampleRate(); }

std::span<const float> TFMAnalyzer::BandCorrection() const { return FBandCorrection.DatenXYZ[1]; }

void TFMAnalyzer::CorrectionsChanged()
{
  PrepareNeeded = true;
  ShowMicSystemStatus();
}

TLevelUnit TFMAnalyzer::Unit() const { return FDisplay->Unit(); }

float TFMAnalyzer::LevelOffset(int Channel) const
{
  return FDisplay->Unit().LevelOffset(FDisplay->SPLOffsetOfChannel(Channel));
}

QString TFMAnalyzer::Readout() const { return FDisplay->Readout(); }

// Reads the level the chart shows now, including any offset.
double TFMAnalyzer::Bar(int Channel, int Band) const { return FDisplay->Chart()->Y(Channel, Band); }

int TFMAnalyzer::InputOneLevelVerdict() const { return FDisplay->InputOneVerdict(); }

void TFMAnalyzer::SetMemoryOpener(std::function<void(int Slot)> Open)
{
  FMemoryOpener = std::move(Open);
  // The memory and paste buttons are enabled exactly when an opener is set.
  for (QToolButton* b : FForm->sbMemory)
    b->setEnabled(static_cast<bool>(FMemoryOpener));
  FForm->sbMemoryPaste->setEnabled(static_cast<bool>(FMemoryOpener));
}

std::vector<TStoredSeries> TFMAnalyzer::ChartCurves() const { return FViewTools->ChartCurves(); }

QStringList TFMAnalyzer::BandLabels() const { return FDisplay->Chart()->PointLabels(0); }

void TFMAnalyzer::ShowChannel(int Channel)
{
  // Redraws only when the channel was actually hidden.
  if (FViewTools->Hidden(Channel)) {
    FViewTools->ShowSeries(Channel);
    FDisplay->Chart()->Redraw();
  }
}

void TFMAnalyzer::PasteCurve(int Channel, const TStoredSeries& Curve) { FViewTools->PasteCurve(Channel, Curve); }

void TFMAnalyzer::PasteChart(const std::vector<TStoredSeries>& Curves, const QStringList& Labels)
{
  // Bars of another resolution bring their resolution with them, so that the next measurement draws on
  // the bands they show.
  const size_t bands = Curves.empty() ? 0 : Curves[0].X.size();
  // Applies only when there are at most the bars and the extra chart, the band count differs from
  // the current one and ChartBandCounts contains it. SetResolution then stops any measurement and
  // rebuilds the engines.
  if (Curves.size() <= TAnalyzerDisplay::ExtraSeries + 1u && bands != FBandFrequencies.size() &&
      std::find(ChartBandCounts.begin(), ChartBandCounts.end(), bands) != ChartBandCounts.end())
    SetResolution(ChartResolutionIndex(bands));
  if (!FViewTools->PasteChart(Curves, Labels))
    TMessageService::Warning("To many channels! ");
}

// =====================================================================================================
// Closing
// =====================================================================================================

void TFMAnalyzer::FormCloseQuery(bool& CanClose)
{
  // Unsaved measurements are asked about also when the interface has gone meanwhile.
  CanClose = !Measuring() && !FStopping;
  if (CanClose && boRTAMessdatenNichtGespeichert)
    CanClose = TMessageService::Confirm(Tr("Measurements not saved! Close module?", 156));
  // A running measurement stops here, so a second request can close the window.
  PressStart(false);
  // The input order of up to four channels is saved even when closing is refused.
  for (int k = 0; k < std::min(FInterface->ChannelCountIn(), 4); ++k)
    IniData.ASIO_ArrInSequence[static_cast<size_t>(k)] = FSession.ChannelInput(k);
}

void TFMAnalyzer::closeEvent(QCloseEvent* Event)
{
  bool canClose = true;
  FormCloseQuery(canClose);
  // Ignoring the event keeps the window open, for example while a measurement is stopping.
  if (canClose)
    Event->accept();
  else
    Event->ignore();
}

void TFMAnalyzer::resizeEvent(QResizeEvent* Event)
{
  QMainWindow::resizeEvent(Event);
  // Sizes are ignored before the first activation and after destruction has begun.
  if (!ActivatedOnce || FDestroyed)
    return;
  setMinimumSize(650, 400);
  // The stored sizes never go below the 650 × 400 minimum.
  IniData.screen_width = std::max(width(), 650);
  IniData.screen_height = std::max(height(), 400);
  // Written once the resizing has come to rest.
  FGeometryTimer->start();
}

void TFMAnalyzer::FormDestroy()
{
  // Runs once, whether reached from the destructor or earlier, because of the FDestroyed guard.
  if (FDestroyed)
    return;
  FDestroyed = true;
  // The timers are stopped so no pending settings write or FinishStop runs after this point.
  FGeometryTimer->stop();
  FStopTimer->stop();
  FSession.Stop();
  IniData.screen_left = x();
  IniData.screen_top = y();
  IniData.screen_width = width();
  IniData.screen_height = height();
  FViewTools->SaveHideFlags();
  // A second instance writes nothing and releases no lock, because it never owned one.
  if (!FTerminate)
    TSettingsWriter::Write();
  if (FOwnsInstanceLock)
    InstanceLock().reset();
}
