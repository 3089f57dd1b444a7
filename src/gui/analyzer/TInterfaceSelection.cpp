/*
 * Fills the audio interface box from the session's host, loads the interface remembered in
 * IniData, and fixes the sample rate on the host, reporting results by message boxes and by
 * signals the window uses to rebuild channels or block Start. FChannelCountIn, FChannelCountOut
 * and FSampleRate are cached from the host after each successful choice and read by the window.
 * FillDriverList must run before SelectRemembered, because the remembered name is looked up among
 * the box's entries. Handlers run only for a person's choice, and each writes the settings file
 * after changing IniData.
 */
#include "analyzer/TInterfaceSelection.h"

#include "audio/TMeasurementSession.h"
#include "io/UILanguage.h"
#include "io/ini_data.h"
#include "widgets/MessageService.h"
#include "widgets/TSection.h"
#include "widgets/TSettingsWriter.h"
#include "widgets/WindowLanguage.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The id picks the translated text for the current UI language, with the English text as the
// fallback key.
QString Tr(const char* english, int id) { return QString::fromStdString(Translate(english, id)); }

// Waits without taking user input (the interface needs the time after a rate change).
void Wait(int ms)
{
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  // Timers and repaints still run during the wait, so the countdown text shown in the status bar
  // updates.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

TInterfaceSelection::TInterfaceSelection(TMeasurementSession& Session, QWidget* Parent)
    : QObject(Parent), FSession(Session)
{
  QGridLayout* l = nullptr;
  QFrame* sec = TSection::Make(Parent, &l);
  l->addWidget(TSection::Heading("Audio interface", "Label2", 110, sec), 0, 0, 1, 2);
  DriverCombo = new QComboBox(sec);
  DriverCombo->setObjectName("DriverCombo");
  DriverCombo->setToolTip("Audio interface");
  DriverCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  DriverCombo->setMinimumContentsLength(12);
  l->addWidget(DriverCombo, 1, 0, 1, 2);
  Bt_CP = new QPushButton("ASIO Control...", sec);
  Bt_CP->setObjectName("Bt_CP");
  TWindowLanguage::SetTag(Bt_CP, 149);
  l->addWidget(Bt_CP, 2, 0, 1, 2);
  lbASIOBufferSize = new QLabel("ASIO Buffer Size", sec);
  lbASIOBufferSize->setObjectName("lbASIOBufferSize");
  TWindowLanguage::SetTag(lbASIOBufferSize, 109);
  l->addWidget(lbASIOBufferSize, 3, 0, 1, 2);
  cbSampletate = new QComboBox(sec);
  cbSampletate->setObjectName("cbSampletate");
  cbSampletate->addItems({"44100", "48000", "96000"});
  cbSampletate->setVisible(false);
  FSection = sec;
  // Only a person's choice runs a handler, never an item or state the program sets itself.
  connect(DriverCombo, qOverload<int>(&QComboBox::activated), this, [this](int) { DriverComboChange(); });
  connect(Bt_CP, &QPushButton::clicked, this, &TInterfaceSelection::Bt_CPClick);
  connect(cbSampletate, qOverload<int>(&QComboBox::activated), this, [this](int) { cbSampletateChange(); });
}

bool TInterfaceSelection::FillDriverList()
{
  DriverCombo->clear();
  for (const std::string& name : FSession.Host().DriverList())
    DriverCombo->addItem(QString::fromStdString(name));
  // Nothing is selected after filling, so the box shows the placeholder until an interface is
  // chosen.
  DriverCombo->setCurrentIndex(-1);
  DriverCombo->setPlaceholderText("Select an interface...");
  if (DriverCombo->count() > 0)
    return true;
  TMessageService::Error(Tr("No ASIO Driver present! Application Terminated!", 127));
  return false;
}

QString TInterfaceSelection::SelectRemembered()
{
  TASIOHost& host = FSession.Host();
  QString failure;
  const QString remembered = QString::fromStdString(IniData.ASIO_interface);
  if (remembered.isEmpty()) {
    TMessageService::Warning(Tr("Select an audio interface.", 128));
    cbSampletate->setCurrentIndex(0);
  } else {
    // Only an exact name match counts; a renamed driver is treated as missing.
    const int i = DriverCombo->findText(remembered, Qt::MatchExactly);
    if (i < 0) {
      TMessageService::Warning(Tr("Last interface <", 129) + remembered +
                               Tr("> not found. Select a new audio interface.", 130));
      cbSampletate->setCurrentIndex(0);
    } else {
      DriverCombo->setCurrentIndex(i);
      try {
        // An exception here becomes the returned text instead of a message box.
        host.SetDriverIndex(i);
      } catch (const std::exception& e) {
        // The interface counts as not connected; the first activation says so.
        failure = QString::fromStdString(e.what());
      }
    }
  }
  // Inputs are capped at TAudioDispatcher::MaxInputs, and both counts stay 0 when no driver was
  // loaded.
  FChannelCountIn = host.DriverIndex() >= 0 ? std::min(host.InputChannelCount(), TAudioDispatcher::MaxInputs) : 0;
  FChannelCountOut = host.DriverIndex() >= 0 ? host.OutputChannelCount() : 0;
  // The rate is 48000 whatever the settings held.
  IniData.ASIO_samplerate = "48000";
  FillSampleRates(48000);
  FSampleRate = 48000.0;
  return failure;
}

int TInterfaceSelection::ChosenRate() const { return cbSampletate->currentText().toInt(); }

int TInterfaceSelection::FillSampleRates(int Rate)
{
  cbSampletate->clear();
  for (int r : FSession.Host().SupportedSampleRates())
    cbSampletate->addItem(QString::number(r));
  const int n = cbSampletate->count();
  if (n == 0)
    return 0;
  // Without the wanted rate nothing is selected: the start then refuses the interface.
  const int i = cbSampletate->findText(QString::number(Rate));
  // When Rate is not offered, findText gives −1 and the box shows no rate, but the offered count
  // is still returned.
  cbSampletate->setCurrentIndex(i);
  if (i >= 0) {
    try {
      FSession.Host().SetSampleRate(Rate);
    } catch (const std::exception&) {
      // A failing SetSampleRate reports 0, the same as an empty list, so callers treat the
      // interface as unusable.
      return 0;
    }
  }
  return n;
}

int TInterfaceSelection::CheckSampleRate(int Rate) const
{
  const TASIOHost& host = FSession.Host();
  // CanSampleRate returns 0 for a supported rate and non-zero otherwise.
  if (host.CanSampleRate(Rate) == 0)
    return 0;
  return host.CanSampleRate(44100) != 0 ? 2 : 1;
}

void TInterfaceSelection::ShowBufferSize()
{
  const TASIOHost& host = FSession.Host();
  lbASIOBufferSize->setText(
      QString("Buffer: %1 / %2-%3").arg(host.BufferSize()).arg(host.BufferMinimum()).arg(host.BufferMaximum()));
}

void TInterfaceSelection::SetMeasuring(bool Measuring)
{
  DriverCombo->setEnabled(!Measuring);
  cbSampletate->setEnabled(!Measuring);
  // The control panel needs a loaded driver with at least one input.
  Bt_CP->setEnabled(!Measuring && FSession.Host().DriverIndex() >= 0 && FChannelCountIn > 0);
}

void TInterfaceSelection::DriverComboChange()
{
  Bt_CP->setEnabled(false);
  // Looking the text up again turns an entry not in the list into index −1 and the "not usable"
  // path.
  const int i = DriverCombo->findText(DriverCombo->currentText(), Qt::MatchExactly);
  DriverCombo->setCurrentIndex(i);
  if (i < 0) {
    emit InterfaceChosen(false);
    return;
  }
  TASIOHost& host = FSession.Host();
  bool failed = false;
  try {
    host.SetDriverIndex(i);
  } catch (const std::exception& e) {
    failed = true;
    emit StatusText(QString::fromStdString(e.what()));
  }
  IniData.ASIO_interface = DriverCombo->currentText().toStdString();
  TSettingsWriter::Write();
  // Example: FSampleRate 48000.0 asks FillSampleRates for 48000; a driver load failure skips that
  // call, and any result of 0 or below leads to the error.
  const int n = failed ? -9 : FillSampleRates(static_cast<int>(std::lround(FSampleRate)));
  if (n <= 0) {
    TMessageService::Error(
        Tr("Select another audio interface. Interface not connected or sample rate 48kHz not supported!", 125));
    FChannelCountIn = 0;
    emit InterfaceChosen(false);
    return;
  }
  bool ok = false;
  const double rate = cbSampletate->currentText().toDouble(&ok);
  // If the box shows no number, the remembered rate falls back to 48000.
  FSampleRate = ok ? rate : 48000.0;
  IniData.ASIO_samplerate = ok ? cbSampletate->currentText().toStdString() : "48000";
  FChannelCountOut = host.OutputChannelCount();
  FChannelCountIn = std::min(host.InputChannelCount(), TAudioDispatcher::MaxInputs);
  TSettingsWriter::Write();
  Bt_CP->setEnabled(true);
  emit InterfaceChosen(true);
}

void TInterfaceSelection::Bt_CPClick()
{
  TASIOHost& host = FSession.Host();
  try {
    host.OpenDriver();
  } catch (const std::exception& e) {
    TMessageService::Error(QString::fromStdString(e.what()));
    return;
  }
  // The control panel: the block length of the interface.
  QStringList sizes;
  // Only powers of two between the driver's limits are offered; a range of 64 to 2048 offers 64,
  // 128, 256, 512, 1024 and 2048.
  for (int n = 16; n <= 16384; n *= 2)
    if (n >= host.BufferMinimum() && n <= host.BufferMaximum())
      sizes.push_back(QString::number(n));
  QString value = QString::number(host.BufferSize());
  if (TMessageService::Instance().ChooseItem("ASIO Control...", "Buffer size (samples)", sizes, value)) {
    bool ok = false;
    const int n = value.toInt(&ok);
    // The driver is closed before the new block length is set.
    host.CloseDriver();
    if (ok) {
      try {
        host.SetBufferSize(n);
      } catch (const std::exception& e) {
        TMessageService::Error(QString::fromStdString(e.what()));
      }
    }
  }
  host.CloseDriver();
  ShowBufferSize();
  // Buffers are rebuilt even when the dialog was cancelled.
  emit PrepareNeeded();
}

void TInterfaceSelection::cbSampletateChange()
{
  TASIOHost& host = FSession.Host();
  emit StatusText("...wait");
  emit StartAllowed(false);
  auto supportedRate = [&]() {
    bool ok = false;
    int r = cbSampletate->currentText().toInt(&ok);
    // A rate that cannot be parsed or is unsupported falls back to 44100; if that also fails, the
    // box goes back to its first entry and no rate is set.
    if (!ok || host.CanSampleRate(r) != 0) {
      r = 44100;
      if (host.CanSampleRate(r) != 0) {
        TMessageService::Error("ASIO driver closed / 44100Hz or higher not supported. Use another audio interface!");
        cbSampletate->setCurrentIndex(0);
        return 0;
      }
    }
    return r;
  };
  try {
    int r = supportedRate();
    if (r > 0)
      host.SetSampleRate(r);
    host.CloseDriver();
    QCoreApplication::processEvents();
    // The rate is set again after reopening the driver, since the driver may come back at another
    // rate.
    host.OpenDriver();
    r = supportedRate();
    if (r > 0)
      host.SetSampleRate(r);
    QCoreApplication::processEvents();
    if (host.BufferSize() > 2048) {
      // With a block length above 2048 this waits twelve seconds, counting down 11 to 0 in the
      // status bar.
      for (int left = 11; left >= 0; --left) {
        Wait(1000);
        emit StatusText(QString("...wait %1").arg(left));
      }
    }
    host.CloseDriver();
  } catch (const std::exception& e) {
    TMessageService::Error(QString::fromStdString(e.what()));
  }
  // The rate is read back from the host even after an exception, so the settings hold what the
  // driver actually uses.
  IniData.ASIO_samplerate = QString::number(static_cast<int>(host.SampleRate())).toStdString();
  FSampleRate = host.SampleRate();
  emit StatusText("Ready ");
  emit PrepareNeeded();
  emit StartAllowed(FChannelCountIn > 0);
}
