// vemra-cli room measure: room measurements through an audio interface, run exactly as the room window
// runs them (TRT60Measurement over the measurement session), then average and ratings. The virtual
// interface is stepped block by block, so a measurement there takes only as long as its computation, and
// position k hears its room with the noise seed advanced by k - 1 (another microphone position).
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>

#include "CliCommand.h"
#include "CmdRoom.h"
#include "FindDevice.h"
#include "RoomOutput.h"
#include "audio/TMeasurementSession.h"
#include "audio/TVirtualInterface.h"
#include "io/AtomicFile.h"
#include "io/ListViewToCSV.h"
#include "io/SoundFile.h"
#include "room/TRT60Measurement.h"
#include "room/TRT60Model.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 48000;

struct TOptions : TRoomAnalysisOptions {
  std::string Device = TASIOHost::VirtualInterfaceName;
  int Input = 1;
  int Level = -6;
  int Positions = 1;
  std::string Project, Csv, IrDir;
};

// Progress of one position on stderr: a line at every further tenth of the recording.
class TProgress {
public:
  TProgress(int Position, int Positions) : FPosition(Position), FPositions(Positions) {}
  void Update(const TRT60Measurement& Run) {
    const std::int64_t expected = std::max<std::int64_t>(Run.ExpectedSamples(), 1);
    const int tenth = static_cast<int>(std::min<std::int64_t>(10, Run.RecordedSamples() * 10 / expected));
    if (tenth <= FTenth) return;
    FTenth = tenth;
    std::cerr << "Position " << FPosition << "/" << FPositions << ": " << tenth * 10 << " % recorded, level "
              << Run.LastLevel() << " dB\n";
  }

private:
  int FPosition, FPositions;
  int FTenth = 0;
};

// The one line that tells why position Position broke off and which positions were measured before
// (nothing is written then).
std::string BrokeOff(int Position, int Positions, std::string Why) {
  while (!Why.empty() && (Why.back() == '.' || Why.back() == ' ')) Why.pop_back();
  const int done = Position - 1;
  const std::string measured = done == 0   ? "no position was measured"
                               : done == 1 ? "position 1 was measured"
                                           : "positions 1 to " + std::to_string(done) + " were measured";
  return "position " + std::to_string(Position) + " of " + std::to_string(Positions) + " broke off: " + Why + "; " +
         measured + ", nothing is written";
}

void MeasureOne(TMeasurementSession& Session, TRT60Measurement& Run, const TOptions& o, int Position) {
  std::cerr << "Position " << Position << "/" << o.Positions << ": sweep " << Run.SweepSeconds() << " s, "
            << Run.SweepStartHz() << " ... " << Run.SweepStopHz() << " Hz at " << o.Level << " dB on input " << o.Input
            << "\n";
  TProgress progress(Position, o.Positions);
  TAudioDispatcher& D = Session.Dispatcher();
  TVirtualInterface* stepped = Session.Host().VirtualInterface();
  // A real interface delivers the recording within the sweep and its tail; far beyond that it has stopped.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3 * Run.SweepSeconds() + 10);
  while (!Run.Finished()) {
    bool delivered = true;
    if (stepped) {
      delivered = stepped->RunBlocks(1) == 1;
    } else {
      D.Messages.WaitForMessages(200);
      delivered = std::chrono::steady_clock::now() <= deadline;
    }
    const std::string why = Session.StreamLost();
    if (!delivered || !why.empty()) {
      Run.Stop();
      throw TCliError(BrokeOff(Position, o.Positions,
                               why.empty() ? "the audio interface \"" + Session.Host().DriverName() +
                                                 "\" delivered no complete recording"
                                           : why));
    }
    D.Messages.AcknowledgeWakeup();
    while (const auto m = D.Messages.Pop()) {
      Run.HandleMessage(*m);
      if (Run.Finished()) break;
    }
    progress.Update(Run);
  }
  if (D.Messages.DroppedCount() > 0)
    std::cerr << "vemra-cli: " << D.Messages.DroppedCount() << " level-meter messages were lost\n";
}

// The files are written once every position was measured: what would refuse them is found before.
void CheckOutputs(const TOptions& o) {
  try {
    if (!o.Project.empty()) TAtomicFile::CheckWritable(o.Project);
    if (!o.Csv.empty()) TAtomicFile::CheckWritable(o.Csv);
    if (!o.IrDir.empty()) TAtomicFile::CheckWritable(fs::path(o.IrDir) / "ir_1.wav");
  } catch (const TAtomicFileError& e) {
    throw TCliError(e.what());
  }
}

void Run(const TOptions& o) {
  CheckOutputs(o);
  TRTPipeline rt(static_cast<float>(kRate));
  std::atomic<std::int32_t> signal{0};
  TMeasurementSession session(signal, &rt);
  TASIOHost& host = session.Host();
  OpenDevice(host, o.Device, kRate, o.Input);
  if (host.OutputChannelCount() < 1) throw TCliError("the audio interface \"" + host.DriverName() + "\" has no output");
  session.CreateEngines(kRate, 3, twFast, 1);

  TRT60Model model(rt);
  ApplyRoomAnalysisOptions(model, o, true);
  model.Messkanal = o.Input - 1;
  TRT60Measurement run(session, model);

  if (host.VirtualInterface() != nullptr) {
    // The virtual interface is stepped block by block (each position hears another realisation of the
    // simulated room: the measurement chooses it).
    TVirtualRoomConfig room = host.VirtualRoom();
    room.Clock = TVirtualClock::Stepped;
    host.SetVirtualRoom(room);
  }
  for (int k = 1; k <= o.Positions; ++k) {
    try {
      run.Start(o.Level);
    } catch (const TASIOHostError& e) {
      throw TCliError(k == 1 ? std::string(e.what()) : BrokeOff(k, o.Positions, e.what()));
    }
    MeasureOne(session, run, o, k);
    const TRT60MeasurementResult& r = run.Result();
    if (r.Kind != TRT60MeasurementResult::Added)
      throw TCliError((r.Kind == TRT60MeasurementResult::Refused ? "" : "position " + std::to_string(k) + ": ") +
                      r.Message);
    if (r.Average != TAverageStatus::Ok) std::cerr << "vemra-cli: " << TRT60Model::AverageStatusText(r.Average) << "\n";
    const tMessdatensatz& m = model.Messdaten().back();
    std::cerr << "Position " << k << "/" << o.Positions << ": level range " << r.LevelMax - r.LevelMin << " dB, T20 "
              << m.T20_sec << " s, T30 " << m.T30_sec << " s\n";
  }
  session.Stop();

  // Files only once every position was measured; each appears complete or not at all.
  try {
    if (!o.IrDir.empty()) {
      fs::create_directories(o.IrDir);
      for (int k = 1; k <= model.MeasurementCount(); ++k)
        TSoundFile::WriteMonoFloatWav(fs::path(o.IrDir) / ("ir_" + std::to_string(k) + ".wav"),
                                      model.Messdaten()[static_cast<std::size_t>(k)].SweepIRBand, kRate);
    }
    if (!o.Project.empty()) model.SaveProject(o.Project);
    if (!o.Csv.empty()) {
      model.SetSelected(0, true);  // the average row goes into the file as well
      ListViewToCSV(model.MeasurementTable('.'), o.Csv, ";");
    }
  } catch (const std::exception& e) {
    throw TCliError(e.what());
  }
  PrintRoom(model, o.Json);
}

const TRoomSubcommand reg([](CLI::App& room) {
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd = room.add_subcommand(
      "measure",
      "Measure a room with sweeps through an audio interface (one per microphone position), then average and rate");
  cmd->add_option("--device", o->Device, "Audio interface (see vemra-cli devices)")->capture_default_str();
  cmd->add_option("--input", o->Input, "Input of the microphone, from 1")
      ->capture_default_str()
      ->check(WholeNumberIn(1, TAudioDispatcher::MaxInputs));
  cmd->add_option("--level", o->Level, "Sweep level in dB (-30 ... 0)")
      ->capture_default_str()
      ->check(WholeNumberIn(-30, 0));
  cmd->add_option("--positions", o->Positions, "Measurements in a row (microphone positions)")
      ->capture_default_str()
      ->check(WholeNumberIn(1, 100));
  cmd->add_option("--project", o->Project, "Save the measurements as a room project (.vmR6)");
  cmd->add_option("--csv", o->Csv, "Export the measurement list as CSV");
  cmd->add_option("--ir-dir", o->IrDir, "Write each impulse response as ir_<n>.wav into this folder");
  AddRoomAnalysisOptions(*cmd, *o, true);
  cmd->callback([o] { Run(*o); });
});

}  // namespace
