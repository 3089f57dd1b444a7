/*
 * Builds and runs the generator window: three pages (pink noise, sweep, sine) in a stacked widget
 * chosen by tool-button tabs, with a level slider and an "On" button beside them. tbNoiseVolChange
 * is the one place that turns page, slider and button into a session output and stores the
 * generator settings. As an attached analyzer module, PrepareStart lets a sweep become the start's
 * procedure. When a sweep ends, the router signal starts a 500 ms timer, the timer stops the
 * analyzer, and MeasurementStopped re-arms the sweep. Key releases feed digits into whichever LED
 * display is in entry mode, and EnterFrequency applies the number.
 */
#include "generator/sine_f.h"

#include "analyzer/TAnalyzerControl.h"
#include "app/TAudioMessageRouter.h"
#include "audio/TMeasurementSession.h"
#include "io/UILanguage.h"
#include "io/ini_data.h"
#include "widgets/MessageService.h"
#include "widgets/TLedDisplay.h"
#include "widgets/TSettingsWriter.h"
#include "widgets/WindowLanguage.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Looks up the interface-language text for the id and converts the returned std::string to a
// QString.
QString Tr(const char* english, int id) { return QString::fromStdString(Translate(english, id)); }

// The analyzer stops this long after a generator sweep has ended (the outputs have fallen silent already).
constexpr int kSweepEndStopMs = 500;

// Builds a new label on each call, because a widget sits at only one place in a layout; the sweep
// page uses two of them and the sine page one.
QLabel* HzLabel(QWidget* Parent) { return new QLabel("Hz", Parent); }

}  // namespace

TSine1::TSine1(TMeasurementSession& Session, TAudioMessageRouter& Router, TAnalyzerControl& Analyzer,
               QWidget* Parent)
    : QWidget(Parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      FSession(Session), FAnalyzer(Analyzer)
{
  setObjectName("Sine1");
  setWindowTitle("Generator");
  BuildComponents();
  // Single-shot, so each sweep end gives at most one stop; a second start() while it is pending
  // restarts the 500 ms wait.
  FSweepEndTimer = new QTimer(this);
  FSweepEndTimer->setObjectName("SweepEndTimer");
  FSweepEndTimer->setSingleShot(true);
  FSweepEndTimer->setInterval(kSweepEndStopMs);
  connect(FSweepEndTimer, &QTimer::timeout, this, [this] {
    // If the analyzer has already stopped by the time the timer fires (for example a manual stop),
    // nothing happens and FRearmSweep stays false, so the sweep is not re-armed.
    if (!FAnalyzer.Measuring())
      return;
    // Set before the stop, because MeasurementStopped reads this flag and then clears it.
    FRearmSweep = true;
    FAnalyzer.PressStart(false);
  });
  connect(&Router, &TAudioMessageRouter::GeneratorSweepEnded, this, &TSine1::SweepEnded);
  // Registers the window as an analyzer module, so the analyzer calls PrepareStart at each start
  // and MeasurementStopped at each stop; the destructor undoes this.
  FAnalyzer.Attach(*this);
}

// Detaches before the members go, so the analyzer keeps no reference to a destroyed module.
TSine1::~TSine1() { FAnalyzer.Detach(*this); }

void TSine1::BuildComponents()
{
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(6);

  // Page tabs on the left; the sine page's tab is not shown (the page appears when it was used last).
  auto* tabs = new QVBoxLayout;
  tabs->setSpacing(2);
  FTabs = new QButtonGroup(this);
  auto tab = [&](const QString& name, const QString& caption, int page) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(caption);
    b->setCheckable(true);
    b->setAutoRaise(false);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(84);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The button id is the page number, so the id that idClicked passes can serve directly as the
    // stacked widget's index.
    FTabs->addButton(b, page);
    tabs->addWidget(b);
    return b;
  };
  tsNoise = tab("tsNoise", "Pink", PagePink);
  tsSweep = tab("tsSweep", "Sweep 12s", PageSweep);
  tsSine = tab("tsSine", "Sine", PageSine);
  // Tag 254 is the translation id that TWindowLanguage applies. The tab stays hidden, yet ShowPage
  // can still check it, which keeps the exclusive group consistent when the sine page is showing.
  TWindowLanguage::SetTag(tsSine, 254);
  tsSine->setVisible(false);
  tabs->addStretch(1);
  layout->addLayout(tabs);
  connect(FTabs, &QButtonGroup::idClicked, this, &TSine1::RzPageSignalTabClick);

  RzPageSignal = new QStackedWidget(this);
  RzPageSignal->setObjectName("RzPageSignal");
  RzPageSignal->setFrameShape(QFrame::StyledPanel);
  auto* pink = new QWidget(RzPageSignal);
  auto* pinkLayout = new QVBoxLayout(pink);
  auto* pinkLabel = new QLabel("Pink Noise", pink);
  QFont big = pinkLabel->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  pinkLabel->setFont(big);
  pinkLabel->setAlignment(Qt::AlignCenter);
  pinkLayout->addWidget(pinkLabel);
  // The order of insertion must match PagePink = 0, PageSweep = 1 and PageSine = 2, because
  // ShowPage and CurrentPage use the page number as the widget index.
  RzPageSignal->addWidget(pink);
  RzPageSignal->addWidget(BuildSweepPage());
  RzPageSignal->addWidget(BuildSinePage());
  layout->addWidget(RzPageSignal, 1);

  // Level: 0 dB at the top, -60 dB at the bottom; "On" below it.
  auto* level = new QVBoxLayout;
  tbNoiseVol = new QSlider(Qt::Vertical, this);
  tbNoiseVol->setObjectName("tbNoiseVol");
  // The position is the attenuation in dB: tbNoiseVolChange uses level = -position, so position 20
  // plays at -20 dB.
  tbNoiseVol->setRange(0, 60);
  tbNoiseVol->setTickInterval(5);
  tbNoiseVol->setTickPosition(QSlider::TicksBothSides);
  tbNoiseVol->setInvertedAppearance(true);
  // The controls are inverted as well as the look, so that keys and the wheel move the handle the
  // same way it is drawn, with 0 dB at the top.
  tbNoiseVol->setInvertedControls(true);
  tbNoiseVol->setPageStep(5);
  tbNoiseVol->setMinimumHeight(120);
  level->addWidget(new QLabel("0 dB", this), 0, Qt::AlignHCenter);
  level->addWidget(tbNoiseVol, 1, Qt::AlignHCenter);
  level->addWidget(new QLabel("-60 dB", this), 0, Qt::AlignHCenter);
  buStart = new QPushButton("On", this);
  buStart->setObjectName("buStart");
  buStart->setCheckable(true);
  QFont bold = buStart->font();
  bold.setBold(true);
  buStart->setFont(bold);
  buStart->setMinimumWidth(86);
  // Released: a dull green; down (the signal plays): bright and outlined.
  buStart->setStyleSheet(
      "QPushButton { color: #e3f2e5; border-radius: 4px; border: 1px solid #1f5a28; padding: 4px;"
      " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4e8a57, stop:1 #2f5e36); }"
      "QPushButton:checked { color: white; border: 2px solid #b6ffbf;"
      " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #36e05a, stop:1 #149a30); }");
  level->addWidget(buStart);
  layout->addLayout(level);

  // Both moving the slider and toggling "On" re-apply the output; the clicked flag is ignored
  // because the handler reads buStart->isChecked() itself.
  connect(tbNoiseVol, &QSlider::valueChanged, this, [this](int) { tbNoiseVolChange(); });
  connect(buStart, &QPushButton::clicked, this, [this](bool) { tbNoiseVolChange(); });
  // The sweep page shows until FormActivate switches to the page stored in the settings.
  ShowPage(PageSweep);
  // The window is at least 360 × 210 pixels and cannot be resized.
  setFixedSize(sizeHint().expandedTo(QSize(360, 210)));
}

QWidget* TSine1::BuildSweepPage()
{
  auto* page = new QWidget(RzPageSignal);
  auto* grid = new QGridLayout(page);
  // These starting texts show only until FormActivate loads the stored sweep limits.
  RzLEDDisplaySweepStart = new TLedDisplay("20", page);
  RzLEDDisplaySweepStart->setObjectName("RzLEDDisplaySweepStart");
  RzLEDDisplaySweepStop = new TLedDisplay("22000", page);
  RzLEDDisplaySweepStop->setObjectName("RzLEDDisplaySweepStop");
  grid->addWidget(RzLEDDisplaySweepStart, 0, 0);
  grid->addWidget(HzLabel(page), 0, 1);
  grid->addWidget(RzLEDDisplaySweepStop, 1, 0);
  grid->addWidget(HzLabel(page), 1, 1);
  sbSweepMax = new QPushButton("20Hz..20kHz", page);
  sbSweepMax->setObjectName("sbSweepMax");
  grid->addWidget(sbSweepMax, 2, 0, 1, 2);
  tbGenerfatorSweepDauer = new QSlider(Qt::Vertical, page);
  tbGenerfatorSweepDauer->setObjectName("tbGenerfatorSweepDauer");
  // The sweep lasts 10 to 40 s; the default of 12 matches the tab caption "Sweep 12s".
  tbGenerfatorSweepDauer->setRange(10, 40);
  tbGenerfatorSweepDauer->setTickInterval(2);
  tbGenerfatorSweepDauer->setTickPosition(QSlider::TicksRight);
  tbGenerfatorSweepDauer->setInvertedAppearance(true);
  tbGenerfatorSweepDauer->setInvertedControls(true);
  tbGenerfatorSweepDauer->setValue(12);
  grid->addWidget(tbGenerfatorSweepDauer, 0, 2, 3, 1);
  for (TLedDisplay* d : {RzLEDDisplaySweepStart, RzLEDDisplaySweepStop})
    connect(d, &TLedDisplay::Clicked, this, [this, d] { rzLEDFrequenzClick(d); });
  connect(sbSweepMax, &QPushButton::clicked, this, &TSine1::sbSweepMaxClick);
  connect(tbGenerfatorSweepDauer, &QSlider::valueChanged, this, &TSine1::tbGenerfatorSweepDauerChange);
  return page;
}

QWidget* TSine1::BuildSinePage()
{
  auto* page = new QWidget(RzPageSignal);
  auto* grid = new QGridLayout(page);
  rzLEDFrequenz = new TLedDisplay("1000", page);
  rzLEDFrequenz->setObjectName("rzLEDFrequenz");
  grid->addWidget(rzLEDFrequenz, 0, 0, 1, 3);
  grid->addWidget(HzLabel(page), 0, 3);
  FSpinDown = new QToolButton(page);
  FSpinDown->setObjectName("RzSpinButtons1Down");
  FSpinDown->setArrowType(Qt::LeftArrow);
  // Holding an arrow repeats clicked, so the frequency keeps stepping.
  FSpinDown->setAutoRepeat(true);
  FSpinUp = new QToolButton(page);
  FSpinUp->setObjectName("RzSpinButtons1Up");
  FSpinUp->setArrowType(Qt::RightArrow);
  FSpinUp->setAutoRepeat(true);
  sbSineHälfte = new QPushButton("/2", page);
  sbSineHälfte->setObjectName("sbSineHälfte");
  sbSineDoppelt = new QPushButton("x2", page);
  sbSineDoppelt->setObjectName("sbSineDoppelt");
  grid->addWidget(FSpinDown, 1, 0);
  grid->addWidget(FSpinUp, 1, 1);
  grid->addWidget(sbSineHälfte, 2, 0);
  grid->addWidget(sbSineDoppelt, 2, 1);
  grid->setRowStretch(3, 1);
  connect(rzLEDFrequenz, &TLedDisplay::Clicked, this, [this] { rzLEDFrequenzClick(rzLEDFrequenz); });
  connect(FSpinDown, &QToolButton::clicked, this, &TSine1::RzSpinButtons1DownLeftClick);
  connect(FSpinUp, &QToolButton::clicked, this, &TSine1::RzSpinButtons1UpRightClick);
  connect(sbSineHälfte, &QPushButton::clicked, this, &TSine1::sbSineHälfteClick);
  connect(sbSineDoppelt, &QPushButton::clicked, this, &TSine1::sbSineDoppeltClick);
  return page;
}

// =====================================================================================================
// Opening, activation, closing
// =====================================================================================================

void TSine1::Open(const QPoint& AnalyzerPosition)
{
  // The captions are translated before the window is shown, so the first frame already shows the
  // interface language.
  TWindowLanguage::Apply(this);
  move(AnalyzerPosition + QPoint(10, 10));
  if (isVisible())
    raise();
  show();
  // activateWindow may not lead to an ActivationChange event; the explicit FormActivate below
  // makes sure the controls are filled.
  activateWindow();
  // Platforms without a window manager never activate the window.
  FormActivate();
}

void TSine1::changeEvent(QEvent* Event)
{
  QWidget::changeEvent(Event);
  // Each activation reloads the controls from IniData, so settings changed in other windows appear
  // here.
  if (Event->type() == QEvent::ActivationChange && isActiveWindow())
    FormActivate();
}

void TSine1::FormActivate()
{
  // A call that arrives while the controls are being filled returns at once, so only one fill runs
  // at a time.
  if (FInActivate)
    return;
  FInActivate = true;
  // The clamp keeps a bad stored page valid; for example 7 becomes 2, the sine page.
  ShowPage(std::clamp(IniData.PNoise_LastSignal, 0, 2));
  // A position that changes runs the level handler, as moving the track bar does.
  tbNoiseVol->setValue(std::clamp(std::abs(IniData.PNoise_iLevel), 0, 60));
  tbGenerfatorSweepDauer->setValue(IniData.PNoise_Sweep_Dauer_sec);
  RzLEDDisplaySweepStart->SetText(QString::number(IniData.PNoise_Sweep_StartHz));
  RzLEDDisplaySweepStop->SetText(QString::number(IniData.PNoise_Sweep_StopHz));
  // Called directly because setValue emits valueChanged only when the value changes, and the tab
  // caption must update even when it does not.
  tbGenerfatorSweepDauerChange();
  // false: the stored frequency is played and shown but is not written back.
  SetSineFrequency(IniData.Pnoise_Sinus_Freq, false);
  buStart->setFocus();
  bool ok = false;
  const int rate = QString::fromStdString(IniData.ASIO_samplerate).toInt(&ok);
  // The sample rate comes from the ASIO setting text; a value that does not parse or is not
  // positive falls back to 48000. It bounds the sine steps, the doubling and keyboard entry.
  iGeneratorSamplerate = ok && rate > 0 ? rate : 48000;
  FInActivate = false;
}

void TSine1::closeEvent(QCloseEvent* Event)
{
  // The signal stops; the level and a loaded sweep stay for the next "On".
  buStart->setChecked(false);
  // setChecked does not emit clicked, so tbNoiseVolChange does not run; the session is silenced
  // here directly.
  FSession.Silence();
  Event->accept();
}

// =====================================================================================================
// The generator
// =====================================================================================================

int TSine1::CurrentPage() const { return RzPageSignal->currentIndex(); }

void TSine1::ShowPage(int Page)
{
  RzPageSignal->setCurrentIndex(Page);
  // The sine tab is hidden but is still checked here, so the exclusive group always matches the
  // page shown.
  if (QAbstractButton* b = FTabs->button(Page))
    b->setChecked(true);
}

void TSine1::tbNoiseVolChange(TMeasurementRequest* Request)
{
  const int position = tbNoiseVol->value();
  const double level = -position;
  if (buStart->isChecked()) {
    const int page = CurrentPage();
    switch (page) {
      case PageSine:
        // The frequency on the display becomes the stored sine frequency whenever the sine plays.
        IniData.Pnoise_Sinus_Freq = ShownFrequency();
        FSession.SetOutput(TOutputSignal::Sine, level);
        break;
      case PagePink:
        FSession.SetOutput(TOutputSignal::PinkNoise, level);
        break;
      default: {
        // The sweep is made anew and starts from its beginning. At a start it is the start's procedure
        // (unless another window runs one of its own); the session plays it once the stream is prepared.
        const TSweepSpec sweep{static_cast<float>(IniData.PNoise_Sweep_StartHz),
                               static_cast<float>(IniData.PNoise_Sweep_StopHz),
                               static_cast<float>(IniData.PNoise_Sweep_Dauer_sec)};
        // A null Request means a live change, and the sweep plays at once. With a Request, only an
        // Analyzer start becomes a GeneratorSweep; a start of any other kind is left unchanged.
        if (Request == nullptr) {
          FSession.SetOutput(TOutputSignal::Sweep, level, sweep);
        } else if (Request->Kind == TMeasurementKind::Analyzer) {
          Request->Kind = TMeasurementKind::GeneratorSweep;
          Request->Sweep = sweep;
          Request->LevelDb = level;
        }
        break;
      }
    }
    // Page and level are stored and written only while "On" is down; switching off stores nothing.
    IniData.PNoise_LastSignal = page;
    IniData.PNoise_iLevel = -position;
    TSettingsWriter::Write();
  } else {
    // Off still passes the slider level along with the Off signal.
    FSession.SetOutput(TOutputSignal::Off, level);
  }
  // The caption shows the level in both states; position 20 gives "On -20dB".
  buStart->setText(QString("On %1dB").arg(-position));
}

void TSine1::RzPageSignalTabClick(int Page)
{
  ShowPage(Page);
  // Switching tabs re-applies the output, so with "On" down the new page's signal plays at once.
  tbNoiseVolChange();
}

void TSine1::tbGenerfatorSweepDauerChange()
{
  const int seconds = tbGenerfatorSweepDauer->value();
  tsSweep->setText(QString("Sweep %1s").arg(seconds));
  // Only IniData changes here; it reaches the file when tbNoiseVolChange or another writer next
  // calls TSettingsWriter::Write.
  IniData.PNoise_Sweep_Dauer_sec = seconds;
}

void TSine1::sbSweepMaxClick()
{
  // Both display and setting change, but a sweep that is already playing keeps its limits until
  // tbNoiseVolChange remakes it.
  RzLEDDisplaySweepStart->SetText("15");
  IniData.PNoise_Sweep_StartHz = 15;
  RzLEDDisplaySweepStop->SetText("22000");
  IniData.PNoise_Sweep_StopHz = 22000;
}

bool TSine1::PrepareStart(TMeasurementRequest& Request)
{
  // The generator never blocks a start (it always returns true); it only puts its sweep into the
  // request.
  tbNoiseVolChange(&Request);
  return true;
}

void TSine1::MeasurementStopped()
{
  // After a generator sweep the next start plays it again.
  if (FRearmSweep)
    IniData.Pnoise_Testsignal.store(5, std::memory_order_release);
  FRearmSweep = false;
}

void TSine1::SweepEnded()
{
  // The interface calibration plays its sweep in the same state; its end belongs to the setup window.
  if (FSession.Request().Kind != TMeasurementKind::InterfaceCalibration)
    FSweepEndTimer->start();
}

// =====================================================================================================
// Sine frequency
// =====================================================================================================

int TSine1::ShownFrequency() const { return rzLEDFrequenz->Text().toInt(); }

void TSine1::SetSineFrequency(int F, bool StoreSetting)
{
  // The session receives F. When the frequency is stored, the value is read back from the
  // dispatcher's sine and rounded, so the setting holds what the generator actually took.
  FSession.SetSineFrequency(F);
  if (StoreSetting)
    IniData.Pnoise_Sinus_Freq = static_cast<int>(std::lround(FSession.Dispatcher().FSine.Frequency()));
  rzLEDFrequenz->SetText(QString::number(F));
}

void TSine1::RzSpinButtons1DownLeftClick()
{
  int f = ShownFrequency();
  if (f <= 10)
    return;
  // Steps are 50 Hz above 1000 and 10 Hz at or below: 1010 becomes 960 and 1000 becomes 990.
  // Nothing changes at 10 Hz or less.
  f -= f > 1000 ? 50 : 10;
  SetSineFrequency(f, false);
}

void TSine1::RzSpinButtons1UpRightClick()
{
  int f = ShownFrequency();
  // At 48000 the limit is 24000 - 100 = 23900. Steps are 50 Hz from 1000 upward, so 990 becomes
  // 1000 and 1000 becomes 1050.
  if (f >= static_cast<int>(std::lround(iGeneratorSamplerate / 2.0)) - 100)
    return;
  f += f >= 1000 ? 50 : 10;
  SetSineFrequency(f, false);
}

void TSine1::sbSineDoppeltClick()
{
  const int g = 2 * ShownFrequency();
  // Doubling is refused only when the result would exceed iGeneratorSamplerate; at 48000 a 30000
  // Hz tone stays.
  if (g > iGeneratorSamplerate)
    return;
  SetSineFrequency(g, true);
}

void TSine1::sbSineHälfteClick()
{
  // Integer halving: 45 becomes 22, while 39 would give 19, which is below 20 and refused.
  const int g = ShownFrequency() / 2;
  if (g < 20)
    return;
  SetSineFrequency(g, true);
}

// =====================================================================================================
// Keyboard entry into the LED displays
// =====================================================================================================

void TSine1::rzLEDFrequenzClick(TLedDisplay* Display)
{
  // The first click empties the display and enters entry mode. A second click leaves entry mode
  // and keeps the typed text without applying it.
  if (!Display->EntryMode())
    Display->SetText(QString());
  Display->SetEntryMode(!Display->EntryMode());
}

void TSine1::keyReleaseEvent(QKeyEvent* Event)
{
  // Its controls leave every key the entry uses to the window (none of them takes digits, Backspace,
  // Delete, Escape or Enter), so the window sees them wherever the focus is.
  if (!Event->isAutoRepeat())
    FormKeyUp(Event->key());
  QWidget::keyReleaseEvent(Event);
}

void TSine1::FormKeyUp(int Key)
{
  TLedDisplay* d = nullptr;
  if (CurrentPage() == PageSine)
    d = rzLEDFrequenz;
  else if (CurrentPage() == PageSweep)
    d = RzLEDDisplaySweepStart->EntryMode() ? RzLEDDisplaySweepStart : RzLEDDisplaySweepStop;
  if (d == nullptr || !d->EntryMode())
    return;
  // Digits of the main keys and of the number pad (Qt gives both the same key codes).
  if (Key >= Qt::Key_0 && Key <= Qt::Key_9) {
    // Typing 1, 0, 0, 0 builds "1000".
    d->SetText(d->Text() + QChar('0' + (Key - Qt::Key_0)));
  } else if (Key == Qt::Key_Backspace) {
    // The guard keeps chopped from ever being asked for more characters than the text holds.
    d->SetText(d->Text().chopped(d->Text().isEmpty() ? 0 : 1));
  } else if (Key == Qt::Key_Delete) {
    d->SetText(QString());
  } else if (Key == Qt::Key_Escape) {
    // Escape leaves entry mode and leaves the partial text on the display.
    d->SetEntryMode(false);
  } else if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
    EnterFrequency(d);
  }
}

void TSine1::EnterFrequency(TLedDisplay* Display)
{
  // An empty entry counts as 100 Hz.
  QString text = Display->Text().isEmpty() ? QString("100") : Display->Text();
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok) {
    TMessageService::Error(Tr("Error frequency input. Only numeric values.", 253));
    return;
  }
  // At 48000 a value above 24000 becomes 24000 and a value below 10 becomes 10 (so "0" gives 10);
  // anything in between keeps its typed text.
  const int half = iGeneratorSamplerate / 2;
  if (value > half)
    text = QString::number(half);
  else if (value < 10)
    text = "10";
  const int f = text.toInt();
  // On the sine page the tone changes and is stored. On the sweep page only the setting of the
  // edited limit changes; a sweep already playing is remade only when tbNoiseVolChange next runs.
  if (CurrentPage() == PageSine) {
    SetSineFrequency(f, true);
  } else if (Display == RzLEDDisplaySweepStart) {
    // Only the limit being edited takes the value (the other display may be waiting in entry mode).
    IniData.PNoise_Sweep_StartHz = f;
  } else {
    IniData.PNoise_Sweep_StopHz = f;
  }
  // The display shows the clamped text, and entry mode ends.
  Display->SetText(text);
  Display->SetEntryMode(false);
}
