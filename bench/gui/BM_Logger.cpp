// The level logger with long recordings: one sampling tick (a level set in, a point per curve appended,
// the chart redrawn offscreen with the whole recording on screen) after 0 and 8 hours of points, and the
// memory 24 hours of points take in the window, each against a reference of the same run.
#include "app/TProgramWindows.h"
#include "io/ini_data.h"
#include "logger/yt_f.h"
#include "widgets/ChartView.h"
#include "widgets/ScriptedMessageService.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <vector>

// The logger window's one friend (in this program).
class TLoggerTestAccess
{
public:
  static TChartView& Chart(Tytmess& l) { return *l.Chartyt; }
  static void Tick(Tytmess& l) { l.TimerytTimer(); }
  static void Clear(Tytmess& l) { l.sbClearClick(); }
};

namespace {

using L = TLoggerTestAccess;

// The program's windows offscreen on the virtual interface, with settings of their own.
struct TProgramRig
{
  QTemporaryDir Dir;
  std::unique_ptr<TProgramWindows> Windows;

  TProgramRig()
  {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VEMRA_CONFIG_DIR", Dir.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", Dir.path().toUtf8());
    QFile ini(Dir.filePath("Vemra.INI"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[ASIO]\nInterface=Virtual interface\n[yt]\nWidth=1200\nHeight=600\n");
    ini.close();
    static int argc = 1;
    static char name[] = "vemra-bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    TMessageService::Install(std::make_unique<TScriptedMessageService>());
    Windows = std::make_unique<TProgramWindows>();
  }
  Tytmess& Logger() { return Windows->Logger(); }
};

TProgramRig& Rig()
{
  static TProgramRig rig;
  return rig;
}

double Now() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

// Points of a noisy level around 60 dB, Seconds apart, ending now.
void Fill(Tytmess& Logger, int Points, double Seconds)
{
  TChartView& c = L::Chart(Logger);
  const double start = Now() - Points * Seconds;
  for (int j = 0; j < Points; ++j) {
    const double t = start + j * Seconds;
    const double level = 60.0 + 3.0 * std::sin(j * 0.01) + 0.5 * std::sin(j * 1.7);
    c.AppendPoint(0, t, level);
    c.AppendPoint(1, t, level + 4.0);
    c.AppendPoint(2, t, 61.0);
  }
}

// Heap in use, small blocks and large (mapped) ones.
std::size_t HeapInUse()
{
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

}  // namespace

// Arg: hours of points on screen (one point per second, as with a sampling interval of a second).
static void BM_LoggerTick(benchmark::State& state)
{
  Tytmess& logger = Rig().Logger();
  logger.Open();
  L::Clear(logger);
  Fill(logger, static_cast<int>(state.range(0)) * 3600, 1.0);
  logger.fboCaptureData = true;
  for (auto _ : state) {
    logger.FrameShown(TBroadbandLevels{60.0f, 64.0f, 61.0f, 61.0f});
    L::Tick(logger);
  }
  logger.fboCaptureData = false;
  state.counters["points"] = static_cast<double>(L::Chart(logger).PointCount(0));
}
BENCHMARK(BM_LoggerTick)->ArgName("hours")->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond);

// The heap that 24 hours of points at the shortest sampling interval (0.3 s) take in the logger window,
// drawn once; reference: the same points as bare (time, level) pairs of doubles in three vectors.
static void BM_LoggerMemory24h(benchmark::State& state)
{
  Tytmess& logger = Rig().Logger();
  logger.Open();
  const int points = static_cast<int>(24 * 3600 / 0.3);
  for (auto _ : state) {
    L::Clear(logger);
    L::Chart(logger).RedrawNow();
    const std::size_t before = HeapInUse();
    Fill(logger, points, 0.3);
    L::Chart(logger).RedrawNow();
    const std::size_t window = HeapInUse() - before;
    std::vector<std::vector<std::pair<double, double>>> bare(3);
    const std::size_t beforeBare = HeapInUse();
    for (auto& curve : bare)
      for (int j = 0; j < points; ++j)
        curve.emplace_back(j * 0.3, 60.0);
    const std::size_t reference = HeapInUse() - beforeBare;
    state.counters["window_MB"] = static_cast<double>(window) / (1 << 20);
    state.counters["bare_points_MB"] = static_cast<double>(reference) / (1 << 20);
    state.counters["points"] = 3.0 * points;
  }
  L::Clear(logger);
}
BENCHMARK(BM_LoggerMemory24h)->Iterations(1)->Unit(benchmark::kMillisecond);
