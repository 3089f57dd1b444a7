/*
 * Analyses impulse-response WAV files as one measurement set and prints the room result. Each file
 * is read, reduced to its first channel, resampled to 48000 Hz when needed, cut from its peak, and
 * added to a single TRT60Model, which accumulates averages and ratings across files. Any failing
 * file aborts the whole command with a TCliError, so nothing is printed unless every file was
 * added.
 */
#include <iostream>
#include <memory>

#include "CliCommand.h"
#include "CmdRoom.h"
#include "RoomOutput.h"
#include "dsp/Resample.h"
#include "io/SoundFile.h"
#include "room/TRT60Model.h"
#include "room/uRT60Complete.h"

namespace {

// The fixed analysis rate; files at other rates are resampled to it rather than refused.
constexpr float kRate = 48000.0f;

struct TOptions : TRoomAnalysisOptions {
  std::vector<std::string> Files;
};

void Run(const TOptions& o) {
  TRTPipeline rt(kRate);
  TRT60Model model(rt);
  ApplyRoomAnalysisOptions(model, o, true);

  for (const std::string& file : o.Files) {
    TSoundFile sound;
    try {
      sound = TSoundFile::Read(file);
    } catch (const TSoundFileError& e) {
      throw TCliError(e.what());
    }
    // A file with no frames is refused here, before its first channel is moved out.
    if (sound.Frames() == 0) throw TCliError(file + ": the file holds no samples");
    // Only the first channel is analysed; it is moved because the file object is not used
    // afterwards.
    std::vector<float> x = std::move(sound.Channels.front());
    if (sound.SampleRate != static_cast<int>(kRate)) {
      std::cerr << "vemra-cli: " << file << " is sampled at " << sound.SampleRate << " Hz; resampled to "
                << static_cast<int>(kRate) << " Hz for the analysis\n";
      try {
        x = ResampleTo(x, sound.SampleRate, static_cast<int>(kRate));
      } catch (const std::runtime_error& e) {
        throw TCliError(file + ": " + e.what());
      }
    }
    // The response is taken from its peak for the rest of the file and cut after its usable decay.
    const std::vector<float> ir = TRTPipeline::ImpulseResponseFromPeak(x, kRate);
    if (ir.empty()) throw TCliError(file + ": no usable impulse response (silent, too short or no decay)");
    const TRT60MessenResult r = model.RT60Messen(ir, kRate);
    // A refused measurement ends the command, so results from earlier files are not printed
    // either.
    if (!r.Added) throw TCliError(file + ": " + r.Message);
    // Average problems are warnings only; the analysis goes on.
    if (r.Average != TAverageStatus::Ok) std::cerr << "vemra-cli: " << TRT60Model::AverageStatusText(r.Average) << "\n";
    // After adding, MeasurementCount() is the index of the measurement just added, counted from 1,
    // so the second file labels measurement 2 with its bare file name.
    model.SetNote(model.MeasurementCount(), std::filesystem::path(file).filename().string());
  }
  PrintRoom(model, o.Json);
}

// The static object registers the subcommand; the callback's copy of the shared options keeps them
// alive until the command runs.
const TRoomSubcommand reg([](CLI::App& room) {
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd = room.add_subcommand(
      "analyze",
      "Analyse impulse responses (WAV, first channel; resampled to 48000 Hz when sampled at another rate) as one "
      "measurement set: decay times, clarity, average and ratings");
  cmd->add_option("IR", o->Files, "Impulse response files; each is taken from its peak and cut at its usable decay")
      ->required();
  AddRoomAnalysisOptions(*cmd, *o, true);
  cmd->callback([o] { Run(*o); });
});

}  // namespace
