// Memories A, B, C with the copy & paste manager, and the analyzer's File menu: chart files, sound profiles,
// the unsaved-data question, on the virtual interface.
#include "AnalyzerTestAccess.h"

#include "analyzer/memory_f.h"
#include "io/ChartFile.h"
#include "io/SoundProfile.h"

#include <QGroupBox>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

using guitest::A;

constexpr const char* kDryRoom = "clock=free;noise=off;rt60=0.1;tail=-90;latency=0;gain=0";

// Sets the room and writes the ini before the program is constructed, so the new window starts on
// the virtual interface with the given sections; each call overwrites both the environment
// variable and the ini.
std::unique_ptr<guitest::TProgram> MakeWindow(const QString& ini)
{
  qputenv("VEMRA_VIRTUAL_ROOM", kDryRoom);
  guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n" + ini);
  auto p = std::make_unique<guitest::TProgram>();
  A::Activate(p->W());
  return p;
}

// Every bar of every channel different: channel k, band j at Base + 10 k + j / 4.
void FillBars(TChartView& chart, double Base)
{
  // Only the four channel series are filled; the extra series is left alone. Example with Base
  // -80: channel 3 (k = 2), band 5 gives -80 + 20 + 1.25 = -58.75. With 31 bands a channel spans
  // 7.5 dB, less than the 10 dB between channels, so no two bars anywhere share a value.
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < chart.PointCount(k); ++j)
      chart.SetY(k, j, Base + 10.0 * k + j / 4.0);
}

// Files land in the test environment's directory, so names like "saved" or "good.vmRB" never touch
// the user's folders.
QString TempFile(const QString& Name) { return guitest::Environment().filePath(Name); }

// Everything a failed open must leave as it was.
struct TChartState
{
  // One vector per series, the channels and the extra series, so a failed open that disturbed any
  // curve is caught.
  QVector<QVector<double>> Bars;
  int Resolution = 0;
  int Unit = 0;
  QStringList Labels;
  // The defaulted comparison compares every member in turn, which lets a whole state be checked
  // with a single QVERIFY.
  bool operator==(const TChartState&) const = default;
};

// Reads the series 0 up to and including ExtraSeries, then resolution, unit index and labels, all
// from the live window.
TChartState State(TFMAnalyzer& w)
{
  TChartState s;
  for (int k = 0; k <= TAnalyzerDisplay::ExtraSeries; ++k)
    s.Bars.push_back(A::Chart(w).YValues(k));
  s.Resolution = w.Resolution();
  s.Unit = w.Unit().Index();
  s.Labels = A::Labels(w);
  return s;
}

// Appends the raw bytes of v in the machine's own byte order, so file images can be built field by
// field without going through the writers under test.
template <typename T>
void Put(std::string& s, T v)
{
  char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  s.append(b, sizeof(T));
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the program opens it.
void WriteBytes(const QString& File, const std::string& Bytes)
{
  std::ofstream(File.toStdString(), std::ios::binary) << Bytes;
}

}  // namespace

class TestAnalyzerMemoryAndFiles : public QObject
{
  Q_OBJECT

private slots:
  // Runs before each test function, so the buffer advice state left by one test does not carry
  // into the next.
  void init() { A::ResetBufferAdvice(); }

  void StoreShowsTheManagerAndPasteBringsCurvesBack()
  {
    auto* script = guitest::Script();
    const auto p = MakeWindow("[RTA]\nOctave=1\nUnit=0\n");
    TFMAnalyzer& w = p->W();
    TMemoryForm& manager = p->Windows->MemoryManager();
    TChartView& chart = A::Chart(w);
    FillBars(chart, -80.0);
    const QVector<double> ch1 = chart.YValues(0), ch3 = chart.YValues(2);
    QVERIFY(!manager.isVisible());
    QVERIFY(!guitest::Find<QToolButton>(manager, "sbMemB")->isEnabled());
    guitest::Click(w, "sbMemoryA");
    QVERIFY(manager.isVisible());
    QCOMPARE(manager.windowTitle(), QString("Vemra - Copy & Paste Manager"));
    QCOMPARE(guitest::Find<QLabel>(manager, "lbOctave")->text(), QString("1/Octave=3"));
    QCOMPARE(manager.Chart()->YValues(2), ch3);
    // Five entries, the same count as the stored chart data, so the memory holds every series of
    // the chart.
    QCOMPARE(manager.Memory(0).size(), size_t(5));
    // The refresh is called directly instead of waiting for the timer, so buttons and note are up
    // to date at a known moment.
    manager.Timer1Timer();
    QVERIFY(guitest::Find<QToolButton>(manager, "sbMemA")->isEnabled());
    QVERIFY(!guitest::Find<QToolButton>(manager, "sbMemB")->isEnabled());
    QCOMPARE(guitest::Find<QLabel>(manager, "lbNote")->text(), QString("Memory A Ch 1 -> Chart Ch 1"));

    // The memory is a copy: the chart moves on, the memory does not.
    chart.FillY(0, -100.0);
    // The memory stores floats; rounding the chart value through float makes the comparison exact.
    QCOMPARE(double(manager.Memory(0)[0].Y[4]), double(float(ch1[4])));
    // Channel 1 of the memory pasted into the hidden channel 4 shows it again, with its stored data.
    guitest::Click(w, "sbRTA4Hide");
    guitest::Click(manager, "sbSource1");
    guitest::Click(manager, "sbTarget4");
    guitest::Click(manager, "sbPaste");
    QCOMPARE(chart.YValues(3), ch1);
    QVERIFY(!guitest::Find<QToolButton>(w, "sbRTA4Hide")->isChecked());
    QCOMPARE(chart.Transparency(3), 0);
    guitest::Find<QSlider>(w, "trOffset4")->setValue(4);
    // The offset is applied to the pasted stored data, so moving the slider to 4 lowers the bar by
    // 4 dB; the tolerance covers the float storage.
    QVERIFY(std::fabs(chart.Y(3, 7) - (ch1[7] - 4.0)) < 1e-4);
    // "All" brings back the whole memory.
    guitest::Click(manager, "sbSourceAll");
    guitest::Click(manager, "sbPaste");
    QCOMPARE(chart.YValues(0), ch1);
    QCOMPARE(chart.YValues(2), ch3);
    // Resolution 1 has 31 bands, and the stored data of channel 3 carry all of them after the
    // paste.
    QCOMPARE(A::View(w).StoredChartData()[2].Y.size(), size_t(31));
    manager.Timer1Timer();
    QCOMPARE(guitest::Find<QLabel>(manager, "lbNote")->text(), QString("Memory A Ch All -> Chart Ch All"));

    // Paste while measuring changes nothing.
    w.PressStart(true);
    QVERIFY(guitest::WaitFrames(w, 3));
    const QVector<double> live = chart.YValues(2);
    guitest::Click(manager, "sbPaste");
    QCOMPARE(script->Count("To paste data stop RTA first!"), 1);
    QCOMPARE(chart.YValues(2), live);
    QVERIFY(guitest::StopAndWait(w));
  }

  void AThirdOctaveMemoryIntoAnOctaveChart()
  {
    auto* script = guitest::Script();
    const auto p = MakeWindow("[RTA]\nOctave=1\nUnit=0\n");
    TFMAnalyzer& w = p->W();
    TMemoryForm& manager = p->Windows->MemoryManager();
    TChartView& chart = A::Chart(w);
    FillBars(chart, -70.0);
    const QVector<double> ch2 = chart.YValues(1);
    guitest::Click(w, "sbMemoryC");
    // Memory C was stored at resolution 1; switching to resolution 0 leaves 11 bands, so a single
    // channel no longer fits.
    w.SetResolution(0);
    QCOMPARE(chart.PointCount(0), 11);
    const QVector<double> octave = chart.YValues(3);
    guitest::Click(manager, "sbSource2");
    guitest::Click(manager, "sbTarget4");
    guitest::Click(manager, "sbPaste");
    QCOMPARE(script->Count("1/Octave setting of memory different to target chart! Use \"All\" instead a single channel "
                           "or start RTA with matching octave setup and re-try."),
             1);
    QCOMPARE(chart.YValues(3), octave);
    // "All" works: the chart takes the memory's resolution with its curves.
    guitest::Click(manager, "sbSourceAll");
    guitest::Click(manager, "sbPaste");
    QCOMPARE(w.Resolution(), 1);
    QCOMPARE(int(w.BandFrequencies().size()), 31);
    QCOMPARE(chart.YValues(1), ch2);
    // The manager's handlers are called with an index instead of clicks; the note then names
    // memory C, channel 3, into chart channel 1.
    manager.sbSourceAllClick(2);
    manager.sbTarget1Click(0);
    manager.Timer1Timer();
    QCOMPARE(guitest::Find<QLabel>(manager, "lbNote")->text(), QString("Memory C Ch 3 -> Chart Ch 1"));
    // A memory never stored: told when chosen by the program.
    manager.sbMemAClick(1);
    QCOMPARE(script->Count("Memory B not assigned"), 1);
  }

  void ChartFileOpensInItsResolutionAndUnit_data()
  {
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("base");
    // The unit index the window must show after the file is opened; each row expects the unit the
    // chart was saved in.
    QTest::addColumn<int>("opened");
    QTest::newRow("SPL dB") << 2 << 40.0 << 2;
    QTest::newRow("dBFS, all levels at most 1") << 0 << -90.0 << 0;
  }

  void ChartFileOpensInItsResolutionAndUnit()
  {
    QFETCH(int, unit);
    QFETCH(double, base);
    QFETCH(int, opened);
    auto* script = guitest::Script();
    const auto p = MakeWindow(QString("[RTA]\nOctave=1\nUnit=%1\n").arg(unit));
    TFMAnalyzer& w = p->W();
    TChartView& chart = A::Chart(w);
    FillBars(chart, base);
    const QVector<double> ch4 = chart.YValues(3);
    script->QueueInput(QString("Stage, left"));
    guitest::Trigger(w, "CH2");  // a name for channel 2
    const QString file = TempFile("saved.vmRB");
    // Given without extension; the saved name gains ".vmRB", as the confirmation shows.
    script->QueueFileName(TempFile("saved"));
    // Marked unsaved first, so the save can be seen clearing the flag.
    w.SetDataUnsaved(true);
    guitest::Trigger(w, "Save1");
    QCOMPARE(script->Count("Chart saved: " + file), 1);
    QVERIFY(!w.DataUnsaved());

    // Somewhere else entirely: 1/12 octave, the other unit, a channel hidden, the names back to Ch1 ... Ch4.
    guitest::Trigger(w, "Std1");
    w.SetResolution(4);
    w.SetUnit(unit == 2 ? 0 : 2, true);
    guitest::Click(w, "sbRTA4Hide");
    script->QueueFileName(file);
    guitest::Trigger(w, "Open1");
    QCOMPARE(w.Resolution(), 1);
    QCOMPARE(chart.PointCount(0), 31);
    QCOMPARE(w.Unit().Index(), opened);
    QCOMPARE(chart.LevelTitle(), QString::fromStdString(TLevelUnit(opened).Title()));
    for (int j = 0; j < 31; ++j)
      QCOMPARE(chart.Y(3, j), double(float(ch4[j])));
    QCOMPARE(A::View(w).StoredChartData().size(), size_t(5));
    QCOMPARE(chart.Transparency(3), 0);
    QCOMPARE(A::Labels(w), QStringList({"Ch1", "Stage, left", "Ch3", "Ch4"}));
    QVERIFY(!w.DataUnsaved());
  }

  void BadFilesLeaveTheChartAsItWas()
  {
    auto* script = guitest::Script();
    const auto p = MakeWindow("[RTA]\nOctave=2\nUnit=2\n");
    TFMAnalyzer& w = p->W();
    FillBars(A::Chart(w), 30.0);
    const TChartState before = State(w);
    const QString good = TempFile("good.vmRB");
    script->QueueFileName(good);
    guitest::Trigger(w, "Save1");
    std::ifstream in(good.toStdString(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first 20 bytes of a valid file are kept, so the reader gets past the header before
    // meeting the count.
    std::string huge = bytes.substr(0, 20);
    Put<std::int32_t>(huge, 0);
    Put<std::int32_t>(huge, 0x7fffffff);  // claims 2^31 - 1 points
    // Five broken images: half a valid file, the oversized count, 300 identical bytes, a valid
    // 16-byte prefix followed by -1 as a 32-bit field, and an empty file.
    const std::pair<const char*, std::string> files[] = {
        {"truncated.vmRB", bytes.substr(0, bytes.size() / 2)},
        {"huge.vmRB", huge},
        {"garbage.vmRB", std::string(300, '\x5a')},
        {"negative.vmRB", bytes.substr(0, 16) + std::string("\xff\xff\xff\xff", 4)},
        {"empty.vmRB", ""},
    };
    // The bars are refilled after saving so the preserved state differs from the file; without it
    // a successful open would look like no change.
    FillBars(A::Chart(w), 50.0);
    const TChartState now = State(w);
    QVERIFY(!(now == before));
    for (const auto& [name, content] : files) {
      WriteBytes(TempFile(name), content);
      // Each failed open must add exactly one entry, an error whose text begins with the file's
      // path.
      const size_t messages = script->Entries().size();
      script->QueueFileName(TempFile(name));
      guitest::Trigger(w, "Open1");
      QCOMPARE(script->Entries().size(), messages + 1);
      QCOMPARE(script->Entries().back().Kind, TMsgKind::Error);
      QVERIFY2(script->Entries().back().Text.startsWith(TempFile(name)), qPrintable(script->Entries().back().Text));
      QVERIFY2(State(w) == now, name);
    }
    // A file with more series than the chart has.
    TChartFileContent six;
    ReadChartFile(good.toStdString(), six);
    // Duplicating the last series gives the file one series more than the chart holds.
    six.Series.push_back(six.Series.back());
    WriteChartFile(TempFile("six.vmRB").toStdString(), six);
    script->QueueFileName(TempFile("six.vmRB"));
    guitest::Trigger(w, "Open1");
    QCOMPARE(script->Count("To many channels! "), 1);
    QVERIFY(State(w) == now);
  }

  void UnsavedMeasurementsAreNotReplacedWithoutAsking()
  {
    auto* script = guitest::Script();
    const auto p = MakeWindow("[RTA]\nOctave=1\nUnit=0\n");
    TFMAnalyzer& w = p->W();
    const QString file = TempFile("asked.vmRB");
    script->QueueFileName(file);
    guitest::Trigger(w, "Save1");
    // Starting a measurement marks the data unsaved, which is what makes the later open ask.
    w.PressStart(true);
    QVERIFY(w.DataUnsaved());
    QVERIFY(guitest::WaitFrames(w, 3));
    QVERIFY(guitest::StopAndWait(w));
    const TChartState measured = State(w);
    script->QueueAnswer(TMsgResult::No);
    script->QueueFileName(file);
    guitest::Trigger(w, "Open1");
    QCOMPARE(script->Count("Clear data?"), 1);
    QVERIFY(State(w) == measured);
    QVERIFY(w.DataUnsaved());
    script->QueueAnswer(TMsgResult::Yes);
    script->QueueFileName(file);
    guitest::Trigger(w, "Open1");
    QVERIFY(!w.DataUnsaved());
    // Yes loads the file saved before the measurement, whose bars were still at the -120 floor of
    // activation.
    QCOMPARE(A::Chart(w).Y(0, 3), -120.0);
  }

  // A spectrum whose 1 kHz band reads -23 dBFS: 0 dB at 1 kHz, every other band 23 dB above its level.
  void SoundProfileOfASpectrum()
  {
    auto* script = guitest::Script();
    const auto p = MakeWindow("[RTA]\nOctave=1\nUnit=0\n");
    TFMAnalyzer& w = p->W();
    TChartView& chart = A::Chart(w);
    FillBars(chart, -60.0);
    // The index of the 1 kHz band, found by exact float comparison with the band list.
    const int kHz = int(std::find(w.BandFrequencies().begin(), w.BandFrequencies().end(), 1000.0f) -
                        w.BandFrequencies().begin());
    chart.SetY(0, kHz, -23.0);
    script->QueueFileName(TempFile("spectrum"));
    guitest::Trigger(w, "SaveassoundprofileCh11");
    QCOMPARE(script->DialogCaptions().back(), QString("Save as Vemra sound profile"));
    // Saving a profile writes no message, so the entry list stays empty.
    QCOMPARE(script->Entries().size(), size_t(0));  // no confirmation
    TSoundProfil profile;
    ReadSoundProfile(TempFile("spectrum.vmo").toStdString(), profile);
    QCOMPARE(QString::fromStdString(profile.stName), QString("spectrum.vmo"));
    QCOMPARE(profile.xyData.size(), size_t(31));
    for (int j = 0; j < 31; ++j) {
      QCOMPARE(profile.xyData[j][0], w.BandFrequencies()[j]);
      // Example: band 0 reads -60 + 0 = -60, so the profile stores -60 + 23 = -37.
      QCOMPARE(profile.xyData[j][1], j == kHz ? 0.0f : float(chart.Y(0, j)) + 23.0f);
    }
  }

  // A profile laid out by hand from the format's table, shown at 1/12 octave as channel 1 at -60 dBFS.
  void HandWrittenProfileIsShownAsChannelOne()
  {
    auto* script = guitest::Script();
    const auto p = MakeWindow("[RTA]\nOctave=4\nUnit=2\n");
    TFMAnalyzer& w = p->W();
    TChartView& chart = A::Chart(w);
    // The image holds, in order: the leading field 1, the name length 4, the four UTF-16 units of
    // the name, the point count 3, and for each point the value 2 followed by its frequency and
    // level as floats.
    std::string b;
    Put<std::int32_t>(b, 1);
    Put<std::int32_t>(b, 4);
    for (char16_t c : std::u16string(u"Hall")) Put<std::uint16_t>(b, c);
    Put<std::int32_t>(b, 3);
    const float points[3][2] = {{125.0f, -6.0f}, {1000.0f, 0.0f}, {8000.0f, -3.0f}};
    for (const auto& pt : points) {
      Put<std::int32_t>(b, 2);
      Put<float>(b, pt[0]);
      Put<float>(b, pt[1]);
    }
    WriteBytes(TempFile("hall.vmo"), b);
    // The profile switches the chart to dBFS, which raises the clear question; No keeps the other
    // bars.
    script->QueueAnswer(TMsgResult::No);  // the unit changes to dBFS: the bars are not cleared
    script->QueueFileName(TempFile("hall.vmo"));
    guitest::Trigger(w, "Overlay1");
    QCOMPARE(w.Unit().Index(), 0);
    QCOMPARE(chart.PointCount(0), 121);
    for (int j = 0; j < 121; ++j) {
      const double f = w.BandFrequencies()[j];
      // Levels are interpolated linearly in frequency between the points and held at -3 above 8
      // kHz; example 4 kHz gives -3 * 3000 / 7000 = -1.29, and below 125 Hz the first segment
      // continues, so 20 Hz gives -6.72.
      const double level = f < 1000.0 ? -6.0 + (f - 125.0) * 6.0 / 875.0 : f <= 8000.0 ? -3.0 * (f - 1000.0) / 7000.0 : -3.0;
      QVERIFY2(std::fabs(chart.Y(0, j) - (level - 60.0)) < 1e-3, qPrintable(QString::number(f)));
    }
    QCOMPARE(A::Labels(w)[0], QString("Hall"));
    QCOMPARE(chart.SeriesTitle(0), QString("Hall"));
    // Live channel 2 is drawn over it.
    QCOMPARE(w.MeasuredChannel(), 1);
    QCOMPARE(chart.Transparency(1), 35);
    QCOMPARE(A::View(w).CursorChannel(), 1);

    // Version 2 and a short file are refused; channel 1 stays.
    const QVector<double> shown = chart.YValues(0);
    std::string v2 = b;
    // Changes only the first byte of the leading field, leaving the rest of the image valid.
    v2[0] = 2;
    WriteBytes(TempFile("v2.vmo"), v2);
    // Cutting three bytes leaves the last level incomplete.
    WriteBytes(TempFile("short.vmo"), b.substr(0, b.size() - 3));
    for (const char* name : {"v2.vmo", "short.vmo"}) {
      script->QueueFileName(TempFile(name));
      guitest::Trigger(w, "Overlay1");
      QCOMPARE(script->Entries().back().Text, QString("Falsches Dateiformat"));
      QCOMPARE(chart.YValues(0), shown);
    }
    // Channel 4's status names the last file tried, the short one.
    QVERIFY(A::Status(w, 3)->text().startsWith("short.vmo: "));
  }

  void ManagerTextsInGerman()
  {
    // The locale is set only while the window is built and unset right after, so this window is
    // German while later tests run with the environment as it was.
    qputenv("LC_MESSAGES", "de_DE.UTF-8");
    guitest::Script();
    const auto p = MakeWindow("[RTA]\nOctave=1\n");
    qunsetenv("LC_MESSAGES");
    TMemoryForm& manager = p->Windows->MemoryManager();
    guitest::Click(p->W(), "sbMemoryA");
    const QList<QPair<QString, QString>> texts{{"Label3", "Speicher"}, {"Label2", "Kanal"},
                                               {"Label1", "Diagrammkanal"}, {"sbPaste", "Einfügen"}};
    for (const auto& [name, german] : texts) {
      // The objects are of different widget types, so the text is read through the generic "text"
      // property.
      QObject* o = manager.findChild<QObject*>(name);
      QVERIFY2(o, qPrintable(name));
      const QString text = o->property("text").toString();
      QCOMPARE(text, german);
    }
    QCOMPARE(guitest::Find<QGroupBox>(manager, "GroupBox1")->title(), QString("Quelle"));
    QCOMPARE(guitest::Find<QGroupBox>(manager, "GroupBox2")->title(), QString("Ziel"));
    manager.Timer1Timer();
    QCOMPARE(guitest::Find<QLabel>(manager, "lbNote")->text(), QString("Speicher A Ch 1 -> Chart Ch 1"));
  }
};

VEMRA_GUI_TEST_MAIN(TestAnalyzerMemoryAndFiles)
#include "TestAnalyzerMemoryAndFiles.moc"
