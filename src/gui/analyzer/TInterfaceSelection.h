#pragma once
// TInterfaceSelection: the choice of the audio interface in the analyzer window: the "Audio interface"
// section with the interface box, "ASIO Control..." (the block length), the block length shown, and the
// hidden sample-rate box. It chooses the interface on the session's host and tells the window when an
// interface has been chosen, so that the window can set up its channels and engines for it.
#include <QObject>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
class TMeasurementSession;

class TInterfaceSelection : public QObject
{
  Q_OBJECT
public:
  TInterfaceSelection(TMeasurementSession& Session, QWidget* Parent);

  QWidget* Section() const { return FSection; }

  // The host's interfaces into the box. False (after "No ASIO Driver present! Application Terminated!")
  // when there is none.
  bool FillDriverList();
  // Loads the interface remembered in the settings, saying so when none is remembered or it is missing,
  // and fixes the rate at 48000 Hz. Returns why a remembered interface that is there could not be loaded
  // (empty otherwise).
  QString SelectRemembered();

  // Inputs read from the interface (at most 10; 0 without a usable interface), and its outputs.
  int ChannelCountIn() const { return FChannelCountIn; }
  int ChannelCountOut() const { return FChannelCountOut; }
  double SampleRate() const { return FSampleRate; }
  // The rate the sample-rate box shows (0 when none).
  int ChosenRate() const;

  // The rates the interface offers into the box (44100 ... 192000 as supported); Rate is selected when
  // offered and set on the host. Returns the number offered (0: none, or Rate could not be set).
  int FillSampleRates(int Rate);
  // 0 when the interface supports Rate; otherwise 2 when it does not support 44100 Hz either, else 1.
  int CheckSampleRate(int Rate) const;
  // "Buffer: <length> / <shortest>-<longest>".
  void ShowBufferSize();
  // The interface, rate and control panel can be changed only while no measurement runs.
  void SetMeasuring(bool Measuring);

  // ---- handlers ----
  void DriverComboChange();
  void Bt_CPClick();
  void cbSampletateChange();

signals:
  // An interface was chosen in the box: Usable when it loaded and offers 48000 Hz.
  void InterfaceChosen(bool Usable);
  // The block length or the rate changed: buffers and corrections must be made again.
  void PrepareNeeded();
  // Start may (not) be pressed while the rate is being changed.
  void StartAllowed(bool Allowed);
  // For the status bar's panel of the channel assignment.
  void StatusText(const QString& Text);

private:
  TMeasurementSession& FSession;
  QWidget* FSection = nullptr;
  QComboBox* DriverCombo = nullptr;
  QPushButton* Bt_CP = nullptr;
  QLabel* lbASIOBufferSize = nullptr;
  QComboBox* cbSampletate = nullptr;
  double FSampleRate = 48000.0;  // fsamplerate
  int FChannelCountIn = 0;       // byChannelCountIn
  int FChannelCountOut = 0;      // byChannelCountOut
};
