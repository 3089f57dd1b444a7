// The main window's creation, first activation, interface choice and closing, on the virtual interface.
#include "AnalyzerTestAccess.h"

#include "io/ProgramFolder.h"
#include "widgets/ChartView.h"
#include "widgets/VisualStyle.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QAbstractButton>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
#include <QtTest>

#include <fstream>

using guitest::A;

// Qt Test runs each private slot below as a separate test, with init before and cleanup after each
// one. Every test writes its own settings file and builds a fresh program, so the tests do not
// depend on each other's order.
class TestAnalyzerStartup : public QObject
{
  Q_OBJECT

private slots:
  // Runs before every test so each one starts from the same virtual room and a fresh buffer advice
  // state. ControlPanelSetsTheBlockLength expects that advice exactly once.
  void init()
  {
    // Environment variables persist for the whole test process. Tests that need a different room
    // overwrite this value themselves, and the next init restores it.
    qputenv("VEMRA_VIRTUAL_ROOM", "clock=free");
    A::ResetBufferAdvice();
  }

  // A test that switches to German and fails half-way must not leave German behind for the next one.
  void cleanup()
  {
    qunsetenv("LC_MESSAGES");
    ResetLanguageTexts();
  }

  void SecondInstanceIsRefused()
  {
    // The script object is kept across the inner blocks, so the message counts below add up over
    // the whole test: the first block refuses once, the second block refuses again (2), and the
    // third program is not refused, so the count stays at 2.
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n");
    auto* script = guitest::Script();
    {
      guitest::TProgram first;
      QVERIFY(!first.W().TerminateRequested());
      QCOMPARE(script->Count("Program already running!"), 0);
      guitest::TProgram second;
      QVERIFY(second.W().TerminateRequested());
      QCOMPARE(script->Count("Program already running!"), 1);
      const auto& e = script->Entries();
      auto it = std::find_if(e.begin(), e.end(), [](const auto& m) { return m.Text == "Program already running!"; });
      QVERIFY(it != e.end());
      // The refusal must be an error with only a Cancel button, not a question the user could
      // answer.
      QVERIFY(it->Kind == TMsgKind::Error);
      QVERIFY(it->Buttons == TMsgButtons::Cancel);
    }
    // The refused copy leaves the settings file to the running program, also when it ends.
    {
      guitest::TProgram first;
      // With the file removed while the first program runs, its absence after the second program
      // is destroyed shows that the refused program wrote nothing, neither at creation nor at
      // destruction.
      QVERIFY(QFile::remove(guitest::IniPath()));
      {
        guitest::TProgram second;
        QVERIFY(second.W().TerminateRequested());
      }
      QVERIFY(!QFile::exists(guitest::IniPath()));
    }
    // Once the first program has ended, the next one starts.
    guitest::TProgram third;
    QVERIFY(!third.W().TerminateRequested());
    QCOMPARE(script->Count("Program already running!"), 2);
  }

  void DriverFailingAtStartUp()
  {
    // The remembered interface cannot be loaded (here: a broken virtual-room setting).
    qputenv("VEMRA_VIRTUAL_ROOM", "clock=free;rt60=banana");
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n");
    auto* script = guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    QCOMPARE(w.ChannelCountIn(), 0);
    // Status panel 2 carries the driver's error text, so the bad setting is visible to the user
    // before any activation.
    QVERIFY2(A::Status(w, 2)->text().contains("rt60=banana"), qPrintable(A::Status(w, 2)->text()));
    A::Activate(w);
    // The activation message names the remembered interface, here "Virtual interface".
    QCOMPARE(script->Count("Audio interface not connected! Virtual interface"), 1);
    QVERIFY(!A::Start(w)->isEnabled());
    // The activation leaves the status text from the failed start in place.
    QVERIFY(A::Status(w, 2)->text().contains("rt60=banana"));
  }

  void ChoosingAnInterfaceMeasuresTheChannelTheBoxShows()
  {
    // CH=2 selects the third entry of the measured-channel box, and the dispatcher's start channel
    // gets the same value.
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\nCH=2\n");
    auto* script = guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    A::Activate(w);
    QCOMPARE(guitest::Find<QComboBox>(w, "cbCHannelMEss")->currentIndex(), 2);
    QCOMPARE(int(A::Dispatcher(w).byASIOMesskanalStart.load()), 2);
    // Choosing the interface again fills the channel lists anew, starting at Ch1.
    guitest::Choose(w, "DriverCombo", 0);
    QCOMPARE(guitest::Find<QComboBox>(w, "cbCHannelMEss")->currentIndex(), 0);
    QCOMPARE(int(A::Dispatcher(w).byASIOMesskanalStart.load()), 0);
    QCOMPARE(IniData.ASIO_Messkanalkombi, 0);
    QCOMPARE(A::ChannelUpdateMask(w), 1);
    QCOMPARE(A::Status(w, 2)->text(), QString("Ch1 = In1"));
    // The unit is applied again without asking to clear the bars.
    QCOMPARE(script->Count("Clear data?"), 0);
  }

  void StartOptionPressesStartAfterTheFirstActivation()
  {
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n");
    guitest::Script();
    // "--start" does not start a measurement at construction. The press happens only after the
    // window is shown and activated for the first time.
    guitest::TProgram program(QStringList{"--start"});
    TFMAnalyzer& w = program.W();
    QVERIFY(!w.Measuring());
    w.show();
    QVERIFY(guitest::WaitFor([&] { return w.Measuring(); }));
    QVERIFY(A::ActivatedOnce(w));
    QCOMPARE(A::Start(w)->text(), QString("Stop"));
    // The first frame may take a while, so this waits up to 20000 ms before checking that the
    // chart has drawn one.
    QVERIFY(guitest::WaitFor([&] { return A::FramesShown(w) > 0; }, 20000));
    QVERIFY(guitest::StopAndWait(w));
  }

  void ControlsStayInViewAtTheSmallestWindow()
  {
    // The default size of a fresh settings file, German captions (the longest ones).
    qputenv("LC_MESSAGES", "de_DE.UTF-8");
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n[Form]\nWidth=650\nHeight=400\n");
    guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(guitest::WaitFor([&] { return A::ActivatedOnce(w); }));
    // Lets pending layout and resize events finish before any geometry is read.
    QCoreApplication::processEvents();
    // Start is always in view.
    const QRect start(A::Start(w)->mapTo(&w, QPoint(0, 0)), A::Start(w)->size());
    QVERIFY2(w.rect().contains(start), qPrintable(QString("%1,%2 %3x%4").arg(start.x()).arg(start.y()).arg(start.width()).arg(start.height())));
    QVERIFY(A::Start(w)->isVisible());
    // No control of the settings column is cut off at the right.
    auto* scroll = w.findChild<QWidget*>("ControlColumn")->findChild<QScrollArea*>();
    QVERIFY(scroll);
    const int room = scroll->viewport()->width();
    for (QWidget* c : scroll->widget()->findChildren<QWidget*>()) {
      if (!c->isVisible())
        continue;
      // Maps the right edge (x = width) of each visible child into the scroll content's
      // coordinates. Any value greater than the viewport width means a control is cut off.
      const int right = c->mapTo(scroll->widget(), QPoint(c->width(), 0)).x();
      QVERIFY2(right <= room, qPrintable(c->objectName() + " " + QString::number(right) + " > " + QString::number(room)));
    }
  }

  void GeometryIsMadePlausible()
  {
    // Each stored value tests a separate correction. Left=5000 becomes 10, Top=20 is kept, Width
    // 350 and Height 200 are raised to 500 and 300, and SR=96000 is replaced by 48000.
    guitest::WriteIni("[Form]\nLeft=5000\nTop=20\nWidth=350\nHeight=200\n[ASIO]\nInterface=Virtual interface\nSR=96000\n");
    guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    QCOMPARE(IniData.screen_left, 10);
    QCOMPARE(IniData.screen_top, 20);
    QCOMPARE(IniData.screen_width, 500);
    QCOMPARE(IniData.screen_height, 300);
    QCOMPARE(w.x(), 10);
    QCOMPARE(w.width(), 500);
    // The file is written at creation with the corrected values, and 48000 Hz whatever was stored.
    const QString ini = guitest::ReadIni();
    // The \s* before each \n also accepts trailing spaces or carriage returns, so the check does
    // not depend on the file's line endings.
    QVERIFY2(ini.contains(QRegularExpression("\\[Form\\]\\s*\\nLeft=10\\s*\\nTop=20\\s*\\nWidth=500\\s*\\nHeight=300")),
             qPrintable(ini));
    QVERIFY(ini.contains("SR=48000"));
    QCOMPARE(w.SampleRate(), 48000.0);
  }

  void RememberedInterfaceMessages()
  {
    // Nothing remembered.
    guitest::WriteIni("");
    auto* script = guitest::Script();
    {
      guitest::TProgram program;
      TFMAnalyzer& w = program.W();
      QCOMPARE(script->Count("Select an audio interface."), 1);
      QCOMPARE(w.ChannelCountIn(), 0);
      A::Activate(w);
      QVERIFY(!A::Start(w)->isEnabled());
      QVERIFY(!A::ActivatedOnce(w));
      // Without a remembered name the activation does not complain.
      QCOMPARE(script->CountContaining("Audio interface not connected!"), 0);
    }
    // Remembered but gone: named in the message, and again at activation.
    guitest::WriteIni("[ASIO]\nInterface=Studio Box 3000\n");
    // The script is fetched again after the settings file is rewritten, and the second program's
    // messages are counted from there.
    script = guitest::Script();
    {
      guitest::TProgram program;
      TFMAnalyzer& w = program.W();
      QCOMPARE(script->Count("Last interface <Studio Box 3000> not found. Select a new audio interface."), 1);
      A::Activate(w);
      QCOMPARE(script->Count("Audio interface not connected! Studio Box 3000"), 1);
      QVERIFY(!A::Start(w)->isEnabled());
      // Choosing an interface resets the labels and finishes the set-up.
      script->QueueInput(QString("Mic"));
      guitest::Trigger(w, "CH3");
      guitest::Choose(w, "DriverCombo", 0);
      QVERIFY(A::Start(w)->isEnabled());
      QVERIFY(guitest::Find<QPushButton>(w, "Bt_CP")->isEnabled());
      QCOMPARE(A::Labels(w), (QStringList{"Ch1", "Ch2", "Ch3", "Ch4"}));
      QCOMPARE(QString::fromStdString(IniData.ASIO_interface), QString("Virtual interface"));
      // The chosen interface is written to the file right away, not only when the program closes.
      QVERIFY(guitest::ReadIni().contains("Interface=Virtual interface"));
      QCOMPARE(w.ChannelCountIn(), 4);
    }
  }

  void InterfaceWithoutFortyEightKilohertzIsRefused()
  {
    // rates=44100 makes the virtual interface offer only 44100 Hz.
    qputenv("VEMRA_VIRTUAL_ROOM", "clock=free;rates=44100");
    guitest::WriteIni("");
    auto* script = guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    guitest::Choose(w, "DriverCombo", 0);
    // 44100 Hz is offered, but the program runs at 48000 Hz only.
    QCOMPARE(guitest::Find<QComboBox>(w, "cbSampletate")->count(), 1);
    // The rate box lists one entry, and CheckSampleRate(48000) returns 1 for this room.
    QCOMPARE(A::Interface(w).CheckSampleRate(48000), 1);
    A::Activate(w);
    w.PressStart(true);
    // PressStart(true) does not start a measurement: the error message below appears once and
    // Start stays unchecked.
    QVERIFY(!w.Measuring());
    // The rate cannot be set when the interface is opened.
    QCOMPARE(script->Count("Audio interface issue! Please check connection."), 1);
    QVERIFY(!A::Start(w)->isChecked());
  }

  void StoredInputBeyondTheInterfaceIsRewritten_data()
  {
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("expected");
    // InputforCh1=8 refers to the ninth input. With 8 inputs it does not exist and is rewritten to
    // 0; with 10 inputs it exists and stays 8.
    QTest::newRow("8 inputs") << 8 << 0;
    QTest::newRow("10 inputs") << 10 << 8;
  }

  void StoredInputBeyondTheInterfaceIsRewritten()
  {
    QFETCH(int, inputs);
    QFETCH(int, expected);
    // qputenv takes a QByteArray, hence the conversion of the formatted string.
    qputenv("VEMRA_VIRTUAL_ROOM", QString("clock=free;inputs=%1").arg(inputs).toUtf8());
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\nInputforCh0=0\nInputforCh1=8\n");
    guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    QCOMPARE(w.ChannelCountIn(), inputs);
    QCOMPARE(int(IniData.ASIO_ArrInSequence[1]), expected);
    QCOMPARE(int(A::Dispatcher(w).ChannelInputMap[1].load()), expected);
    QCOMPARE(guitest::Find<QComboBox>(w, "cbCHannelMEss2")->currentIndex(), expected);
    // The input box lists exactly as many entries as the interface has, numbered from In1.
    QCOMPARE(guitest::Find<QComboBox>(w, "cbCHannelMEss2")->count(), inputs);
    QCOMPARE(guitest::Find<QComboBox>(w, "cbCHannelMEss2")->itemText(0), QString("In1"));
    // The corrected value is written back to the file, not only held in memory.
    QVERIFY2(guitest::ReadIni().contains(QString("InputforCh1=%1").arg(expected)), qPrintable(guitest::ReadIni()));
  }

  void HandEditedSettingsOutOfRange()
  {
    // Indexes that no box has: the boxes, the engines and the display agree on the defaults.
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\nCH=7\n[RTA]\nSpeed=9\nOctave=12\nACZ=5\nUnit=4\nBarType=3\n");
    guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    A::Activate(w);
    QCOMPARE(A::Form(w).cbSetSmooth->currentIndex(), 0);
    QCOMPARE(A::Dispatcher(w).RTAEngineIEC1[0]->TimeWeight(), twImpulse);
    QCOMPARE(guitest::Find<QComboBox>(w, "cbCHannelMEss")->currentIndex(), 0);
    QCOMPARE(A::Status(w, 2)->text(), QString("Ch1 = In1"));
    // The octave box falls back to index 2, which the engines read as 6 octaves per band.
    QCOMPARE(A::Form(w).cbOktave->currentIndex(), 2);
    QCOMPARE(A::Dispatcher(w).RTAEngineIEC1[0]->OctavesPerBand(), 6);
    QCOMPARE(A::Chart(w).LevelTitle(), QString("dBFS"));
    QVERIFY(guitest::Find<QToolButton>(w, "sbChartSetStd")->isChecked());
    QCOMPARE(A::Form(w).cbACZ_Gewichtung->currentIndex(), 0);
    w.PressStart(true);
    QVERIFY(w.Measuring());
    // The weighting reaches engine 3 only after the measurement starts, so it is checked after
    // PressStart.
    QCOMPARE(IniData.RTA_ACZ_Bewertung, 0);
    QCOMPARE(A::Dispatcher(w).RTAEngineIEC1[3]->Weighting(), fwZ);
    QVERIFY(guitest::StopAndWait(w));
  }

  void ControlPanelSetsTheBlockLength()
  {
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n");
    auto* script = guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    A::Activate(w);
    // "512" is queued as the answer to the input prompt the Bt_CP button opens; its caption is
    // checked on the next line.
    script->QueueInput(QString("512"));
    guitest::Click(w, "Bt_CP");
    QCOMPARE(script->InputCaptions().last(), QString("ASIO Control..."));
    QCOMPARE(A::Session(w).Host().BufferSize(), 512);
    QVERIFY(guitest::Find<QLabel>(w, "lbASIOBufferSize")->text().startsWith("Buffer: 512 / "));
    // The block length is taken without leaving the driver open.
    QVERIFY(!A::Session(w).Host().DriverOpen());
    // The next measurement runs with it (and gives the advice once).
    w.PressStart(true);
    QVERIFY(w.Measuring());
    QCOMPARE(A::Dispatcher(w).PreparedBufferSize(), 512);
    // The buffer advice names 1024. With 512 it is shown once, which relies on the reset in init.
    QCOMPARE(script->Count("For best performace set ASIO buffer to 1024!"), 1);
    QVERIFY(guitest::StopAndWait(w));
  }

  void FirstActivationCreatesTheEngines()
  {
    // Octave=0 selects 1/1 octave and Unit=2 the SPL unit, which the label, title and offset
    // checks below show.
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n[RTA]\nOctave=0\nUnit=2\n");
    auto* script = guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    // The engines do not exist until the first activation.
    QVERIFY(!A::Dispatcher(w).RTAEngineIEC1[0]);
    A::Activate(w);
    QVERIFY(A::ActivatedOnce(w));
    QVERIFY(A::Dispatcher(w).RTAEngineIEC1[3]);
    QCOMPARE(A::Dispatcher(w).RTAEngineIEC1[0]->OctavesPerBand(), 1);
    // 1/1 octave: ten labels from 31.5 Hz to 16 kHz; bars start at the SPL floor.
    QCOMPARE(A::Chart(w).FrequencyLabelTexts(),
             (QStringList{"31.5Hz", "63Hz", "125Hz", "250Hz", "500Hz", "1kHz", "2kHz", "4kHz", "8kHz", "16kHz"}));
    QCOMPARE(A::Chart(w).PointCount(0), int(w.BandFrequencies().size()));
    // Series 2 at point 3 is 0.0: bars start at the bottom of the SPL scale.
    QCOMPARE(A::Chart(w).Y(2, 3), 0.0);
    QCOMPARE(A::Chart(w).LevelTitle(), QString("SPL dB"));
    QCOMPARE(w.Unit().UnitOffset(), 94);
    QCOMPARE(w.windowTitle(), QString("Vemra"));
    QCOMPARE(guitest::Find<QSlider>(w, "trOffset1")->minimum(), -25);
    QCOMPARE(A::Status(w, 2)->text(), QString("Ch1 = In1"));
    QVERIFY(guitest::Find<QLabel>(w, "lbASIOBufferSize")->text().startsWith("Buffer: 1024 / "));
    // The activation does not ask about clearing data, and a second activation changes nothing.
    QCOMPARE(script->Count("Clear data?"), 0);
    // Setting the index directly, without the user-style choice, followed by a second activation
    // leaves the engines at 1 octave per band. Only Choose below applies a new resolution.
    A::Form(w).cbOktave->setCurrentIndex(4);
    A::Activate(w);
    QCOMPARE(A::Dispatcher(w).RTAEngineIEC1[0]->OctavesPerBand(), 1);
    // A finer resolution: thirteen labels from 20 Hz.
    guitest::Choose(w, "cbOktave", 4);
    QCOMPARE(A::Dispatcher(w).RTAEngineIEC1[0]->OctavesPerBand(), 12);
    QCOMPARE(A::Chart(w).FrequencyLabelTexts().size(), 13);
    QCOMPARE(A::Chart(w).FrequencyLabelTexts().first(), QString("20Hz"));
    QCOMPARE(IniData.RTA_Octave, 4);
  }

  void CloseDuringMeasurementStopsFirst()
  {
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n");
    auto* script = guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    w.show();
    A::Activate(w);
    w.PressStart(true);
    QVERIFY(w.Measuring());
    // First request: the measurement stops, the window stays, nothing is asked.
    QVERIFY(!w.close());
    QVERIFY(guitest::WaitFor([&] { return !w.Measuring() && !A::Stopping(w); }));
    QCOMPARE(A::Start(w)->text(), QString("Start"));
    QCOMPARE(script->Count("Measurements not saved! Close module?"), 0);
    // Second request: asks; No keeps the window.
    script->QueueAnswer(TMsgResult::No);
    // The measurement from the first request is unsaved, so every later close asks. No refuses the
    // close and Yes accepts it, giving a count of 2.
    QVERIFY(!w.close());
    QCOMPARE(script->Count("Measurements not saved! Close module?"), 1);
    script->QueueAnswer(TMsgResult::Yes);
    QVERIFY(w.close());
    QCOMPARE(script->Count("Measurements not saved! Close module?"), 2);
  }

  void UnsavedMeasurementsAreAskedAboutAfterAnInterfaceFailed()
  {
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n");
    auto* script = guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    A::Activate(w);
    w.PressStart(true);
    QVERIFY(guitest::StopAndWait(w));
    // The interface chosen next offers no rate the program can use: it counts as not connected.
    TVirtualRoomConfig noRate;
    noRate.Apply("clock=free;rates=22050");
    A::Session(w).Host().SetVirtualRoom(noRate);
    guitest::Choose(w, "DriverCombo", 0);
    QCOMPARE(script->CountContaining("Interface not connected or sample rate 48kHz not supported!"), 1);
    QCOMPARE(w.ChannelCountIn(), 0);
    QVERIFY(!A::Start(w)->isEnabled());
    // The measurement taken before the failure is still unsaved, so closing asks even with no
    // working interface.
    script->QueueAnswer(TMsgResult::No);
    QVERIFY(!w.close());
    QCOMPARE(script->Count("Measurements not saved! Close module?"), 1);
    script->QueueAnswer(TMsgResult::Yes);
    QVERIFY(w.close());
  }

  void StoredAssignmentSurvivesAnAbsentInterface()
  {
    // The remembered interface is absent, and the four inputs are assigned in reverse order.
    guitest::WriteIni("[ASIO]\nInterface=Studio Box 3000\nInputforCh0=3\nInputforCh1=2\nInputforCh2=1\nInputforCh3=0\n");
    guitest::Script();
    {
      guitest::TProgram program;
      TFMAnalyzer& w = program.W();
      A::Activate(w);
      w.PressStart(true);
      QVERIFY(!w.Measuring());
      // With no interface, Start does nothing and close() succeeds without a question, because no
      // measurement was taken.
      QVERIFY(w.close());
    }
    const QString ini = guitest::ReadIni();
    for (const char* kept : {"InputforCh0=3", "InputforCh1=2", "InputforCh2=1", "InputforCh3=0"})
      QVERIFY2(ini.contains(kept), qPrintable(ini));
    // The next interface that has the inputs gets them.
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    guitest::Choose(w, "DriverCombo", 0);
    // The stored 3 and 2 show up as In4 and In3 in the boxes once an interface with four inputs is
    // chosen.
    QCOMPARE(guitest::Find<QComboBox>(w, "cbCHannelMEss1")->currentText(), QString("In4"));
    QCOMPARE(guitest::Find<QComboBox>(w, "cbCHannelMEss2")->currentText(), QString("In3"));
    QCOMPARE(w.ChannelInput(0), 3);
  }

  void GeometryIsWrittenOnceResizingRestsAndAFailureIsToldOnce()
  {
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n");
    auto* script = guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    w.show();
    QVERIFY(guitest::WaitFor([&] { return A::ActivatedOnce(w); }));
    // The settings file cannot be written: a folder stands at its place.
    QVERIFY(QFile::remove(guitest::IniPath()));
    // mkpath creates the settings path itself as a folder, so writing the file fails until that
    // folder is removed.
    QVERIFY(QDir().mkpath(guitest::IniPath() + "/blocked"));
    const int before = script->Entries().size();
    // Twenty quick resizes keep the geometry timer restarting, so nothing is written until the
    // size stays the same.
    for (int i = 0; i < 20; ++i) {
      w.resize(700 + 5 * i, 500 + i);
      QCoreApplication::processEvents();
    }
    QCOMPARE(int(script->Entries().size()), before);  // nothing written, nothing told while resizing
    QVERIFY(guitest::WaitFor([&] { return !A::GeometryTimer(w)->isActive(); }));
    // The first failed write after the timer expires is reported as exactly one error.
    QCOMPARE(int(script->Entries().size()), before + 1);
    QCOMPARE(script->Entries().back().Kind, TMsgKind::Error);
    // Five more completed writes fail silently: the count stays at before + 1.
    for (int i = 0; i < 5; ++i) {
      w.resize(800 + i, 560);
      QVERIFY(guitest::WaitFor([&] { return !A::GeometryTimer(w)->isActive(); }));
    }
    QCOMPARE(int(script->Entries().size()), before + 1);
    // Writable again: the size that came to rest is written.
    QVERIFY(QDir(guitest::IniPath()).removeRecursively());
    w.resize(820, 570);
    QVERIFY(guitest::WaitFor([&] { return !A::GeometryTimer(w)->isActive(); }));
    QVERIFY2(guitest::ReadIni().contains("Width=820"), qPrintable(guitest::ReadIni()));
    // The successful write after recovery adds no message.
    QCOMPARE(int(script->Entries().size()), before + 1);
  }

  void DestructionStoresGeometryAndHiddenChannels()
  {
    // Hide=4 shows RTA3 hidden and BarType=1 selects side-by-side bars.
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n[RTA]\nHide=4\nBarType=1\n");
    guitest::Script();
    {
      guitest::TProgram program;
      TFMAnalyzer& w = program.W();
      QVERIFY(guitest::Find<QToolButton>(w, "sbRTA3Hide")->isChecked());
      QVERIFY(guitest::Find<QToolButton>(w, "sbChartSetSide")->isChecked());
      QCOMPARE(A::Chart(w).Transparency(2), 100);
      // In side-by-side mode series 3 has a bar width of 25 and an offset of 300 percent.
      QCOMPARE(A::Chart(w).BarWidthPercent(3), 25.0);
      QCOMPARE(A::Chart(w).BarOffsetPercent(3), 300.0);
      A::Activate(w);
      // Hiding RTA2 as well changes the stored value from 4 to 6. Together with the moved and
      // resized geometry, it is written when the program is destroyed at the end of this block.
      guitest::Click(w, "sbRTA2Hide");
      w.move(33, 44);
      w.resize(900, 640);
    }
    const QString ini = guitest::ReadIni();
    QVERIFY2(ini.contains("Hide=6"), qPrintable(ini));
    QVERIFY(ini.contains("Width=900"));
    QVERIFY(ini.contains("Height=640"));
    QVERIFY(ini.contains("BarType=1"));
  }

  void StyleMenuTogglesAndKeepsTheBoxes()
  {
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n[RTA]\nSpeed=2\n");
    guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    A::Activate(w);
    QCOMPARE(TVisualStyle::Current(), QString("Silver"));
    // Style1 toggles between two styles: 0 Silver and 1 Glow. A second trigger returns to 0.
    guitest::Trigger(w, "Style1");
    QCOMPARE(IniData.screen_style, 1);
    QCOMPARE(TVisualStyle::Current(), QString("Glow"));
    // The style change schedules rework through a timer. The checks after it ends confirm that the
    // boxes kept their selection, item count and channel text.
    QVERIFY(A::StyleTimer(w)->isActive());
    QVERIFY(guitest::WaitFor([&] { return !A::StyleTimer(w)->isActive(); }));
    QCOMPARE(A::Form(w).cbSetSmooth->currentIndex(), 2);
    QCOMPARE(A::Form(w).cbSetSmooth->count(), 5);
    QCOMPARE(guitest::Find<QComboBox>(w, "cbCHannelMEss4")->currentText(), QString("In4"));
    guitest::Trigger(w, "Style1");
    QCOMPARE(IniData.screen_style, 0);
    QCOMPARE(TVisualStyle::Current(), QString("Silver"));
  }

  void GermanTextsByTagUnlessEnglishIsAsked()
  {
    // The German text of id 149 from the shipped language file.
    std::ifstream file(ResourceFolder() + kLanguageFileName, std::ios::binary);
    // The test is skipped, not failed, when the language file cannot be read beside the test
    // program.
    if (!file)
      QSKIP("language file not beside the test program");
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const TUILanguage texts = TUILanguage::Parse(bytes);
    // Id 149 is the caption of Bt_CP, checked against both program instances below.
    const std::string* control = texts.Find(149);
    QVERIFY(control);
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n");
    guitest::Script();
    qputenv("LC_MESSAGES", "de_DE.UTF-8");
    {
      // Even with a German locale, "/EN" keeps the English caption.
      guitest::TProgram english(QStringList{"/EN"});
      QCOMPARE(guitest::Find<QPushButton>(english.W(), "Bt_CP")->text(), QString("ASIO Control..."));
    }
    {
      // The lowercase "/en" does not count as asking for English: the German text of id 149 is
      // shown.
      guitest::TProgram german(QStringList{"/en"});
      QCOMPARE(guitest::Find<QPushButton>(german.W(), "Bt_CP")->text(), QString::fromStdString(*control));
    }
  }

  void EveryTaggedCaptionAndMessageInGerman()
  {
    std::ifstream file(ResourceFolder() + kLanguageFileName, std::ios::binary);
    if (!file)
      QSKIP("language file not beside the test program");
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const TUILanguage texts = TUILanguage::Parse(bytes);
    auto german = [&](int id) {
      const std::string* t = texts.Find(id);
      // An id missing from the file yields its number, so the failing comparison shows which id
      // was absent.
      return t ? QString::fromStdString(*t) : QString::number(id);
    };
    qputenv("LC_MESSAGES", "de_DE.UTF-8");
    guitest::WriteIni("");
    auto* script = guitest::Script();
    guitest::TProgram program;
    TFMAnalyzer& w = program.W();
    // The components of the main window and their text ids.
    const QList<QPair<QString, int>> tagged{
        {"File1", 101},     {"Open1", 102},     {"Save1", 103},       {"Label8", 104},     {"lbspeed", 105},
        {"Label7", 108},    {"Label2", 110},    {"Label3", 111},      {"SavePDF1", 131},   {"Print1", 132},
        {"Clipboard1", 133}, {"Clipboard2", 133}, {"Quit1", 134},     {"HElp1", 135},      {"Help2", 136},
        {"Info1", 137},     {"Label5", 146},    {"Overlay1", 147},    {"Unit1", 148},      {"Bt_CP", 149},
        {"Default1", 150},  {"ransparancy1", 151}, {"ransparancyoff1", 152}, {"ClearRTA", 153},
        {"AllOffset01", 154}, {"SaveassoundprofileCh11", 155}, {"lbASIOBufferSize", 109},
        // The frequency weighting's label, the presets' heading and the measured channel's label.
        {"Label6", 106},    {"Label1", 107},    {"Label15", 548}};
    // Each named object must exist and show the German text of its id. A missing object fails
    // before the caption is read.
    for (const auto& [name, id] : tagged) {
      QObject* o = w.findChild<QObject*>(name);
      QVERIFY2(o, qPrintable(name));
      QString caption;
      // Actions are tested before menus, buttons and labels. An object of any other type leaves
      // the caption empty, and the comparison fails unless its text is empty too.
      if (auto* a = qobject_cast<QAction*>(o))
        caption = a->text();
      else if (auto* m = qobject_cast<QMenu*>(o))
        caption = m->title();
      else if (auto* b = qobject_cast<QAbstractButton*>(o))
        caption = b->text();
      else if (auto* l = qobject_cast<QLabel*>(o))
        caption = l->text();
      QVERIFY2(caption == german(id), qPrintable(name + ": " + caption));
    }
    // Messages go through their text ids as well.
    QCOMPARE(script->Count(german(128)), 1);
    guitest::Choose(w, "DriverCombo", 0);
    A::Activate(w);
    // No is queued as the answer to the question that dB1 raises. The question must be the German
    // text of id 157.
    script->QueueAnswer(TMsgResult::No);
    guitest::Trigger(w, "dB1");
    QCOMPARE(script->Count(german(157)), 1);
  }
};

VEMRA_GUI_TEST_MAIN(TestAnalyzerStartup)
#include "TestAnalyzerStartup.moc"
