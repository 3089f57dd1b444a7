// vemra-cli calibrate spl | interface: the setup window's two calibrations without windows, on the same
// core (the measurement session, the band corrections, the calibration file writer).
//   calibrate spl --device D --input N [--seconds S] [--save]   the 1 kHz level of a 94 dB calibrator on
//                                                                input N as that input's SPL offset
//   calibrate interface --device D [--out FILE] [--level DB]    level check and sweep through the cable
//                                                                loop output 1 -> input 1: Vemra.dlc
#include "CliCommand.h"
#include "FindDevice.h"

#include "audio/TMeasurementSession.h"
#include "audio/TVirtualInterface.h"
#include "calibration/CalibrationFileInfo.h"
#include "calibration/InterfaceCalibration.h"
#include "calibration/SplCalibration.h"
#include "io/ini_data.h"
#include "room/uRT60Complete.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

namespace {

// Both calibrations open the device at this rate. The interface calibration also gives it to its
// sweep pipeline and to the calibration options, so all three run at one rate.
constexpr int kRate = 48000;

// Opens the device; the virtual interface runs as fast as the calibration takes its blocks (the
// calibrations count audio time, not wall-clock time).
int Open(TMeasurementSession& Session, const std::string& Device, int Input) {
  TASIOHost& host = Session.Host();
  // FindDevice gives an index into DriverList. Only when that entry is the virtual interface is
  // its room clock set to free-running, and this happens before OpenDevice, so the device opens
  // with it.
  if (host.DriverList()[static_cast<std::size_t>(FindDevice(host, Device))] == TASIOHost::VirtualInterfaceName) {
    TVirtualRoomConfig room = host.VirtualRoom();
    room.Clock = TVirtualClock::FreeRunning;
    host.SetVirtualRoom(room);
  }
  // The value from OpenDevice is used by RunSpl as the input count for the band corrections.
  // RunInterface ignores it.
  return OpenDevice(host, Device, kRate, Input);
}

// The settings file, as the program reads it; changed and written back through the same writer.
void StoreSettings(const std::function<void()>& Change) {
  // The file is read first so that Change edits the values now on disk, and the write-back carries
  // every other setting through unchanged.
  ReadIniData(IniFileName());
  Change();
  try {
    // A write failure becomes a TCliError: exit 1 with one line on stderr.
    WriteIniData(IniFileName(), TNumberFormat::User());
  } catch (const std::runtime_error& e) {
    throw TCliError(e.what());
  }
}

// Converts a linear peak to dB, for example 0.1 gives -20 dB. A peak of zero or below is clamped
// to 1e-10 and gives -200 dB instead of the log of zero.
double PeakDb(float Peak) { return 20.0 * std::log10(std::max(static_cast<double>(Peak), 1e-10)); }

// CLI11 fills these fields from the spl subcommand. Input counts from 1, and Seconds defaults to
// the calibration's own duration.
struct TSplOptions {
  std::string Device;
  int Input = 1;
  double Seconds = SplCalibrationSeconds;
  bool Save = false;
  bool Json = false;
};

void RunSpl(const TSplOptions& o) {
  std::atomic<std::int32_t> signal{0};
  TMeasurementSession session(signal);
  const int inputs = Open(session, o.Device, o.Input);
  ReadIniData(IniFileName());
  TSplCalibrationOptions options;
  // The calibration counts inputs from 0, the command line from 1.
  options.Input = o.Input - 1;
  options.Seconds = o.Seconds;
  // The corrections start from the settings just read, then get the calibration file locations and
  // the number of inputs the opened device reported.
  options.Corrections = TBandCorrectionInput::FromSettings(IniData);
  options.Corrections.CalibrationFileName = CalibrationFileLocation();
  options.Corrections.DefaultCalibrationFileName = DefaultCalibrationFileLocation();
  options.Corrections.InputCount = inputs;
  std::cerr << "SPL calibration of input " << o.Input << " on \"" << session.Host().DriverName() << "\": "
            << o.Seconds << " s in sixth-octave bands\n";
  TSplCalibrationResult r;
  try {
    // The callback gets the audio seconds measured so far, for example "measuring: 2.5 s of 5 s".
    r = MeasureSplOffset(session, options, [&](double Seconds) {
      char line[64];
      std::snprintf(line, sizeof line, "measuring: %.1f s of %g s\n", Seconds, o.Seconds);
      std::cerr << line;
    });
  } catch (const TCalibrationError& e) {
    throw TCliError(e.what());
  }
  // Messages and progress go to stderr, so stdout holds only the result or the JSON document.
  for (const TCalibrationMessage& m : r.Messages) std::cerr << "vemra-cli: " << m.Text() << "\n";
  // Only with --save is the offset written, into slot Input-1, through StoreSettings, which
  // rereads the file first.
  if (o.Save) StoreSettings([&] { IniData.MikKorr_SPLOffset[static_cast<std::size_t>(o.Input - 1)] = r.OffsetDb; });

  if (o.Json) {
    // ordered_json keeps the keys in the order written here.
    nlohmann::ordered_json doc{{"device", session.Host().DriverName()},
                               {"input", o.Input},
                               {"band_hz", r.BandHz},
                               {"level_db", r.LevelDb},
                               {"correction_db", r.CorrectionDb},
                               {"offset_db", r.OffsetDb},
                               {"saved", o.Save}};
    if (o.Save) doc["settings"] = IniFileName().string();
    std::cout << doc.dump(2) << "\n";
    return;
  }
  // A correction of exactly 0 dB adds nothing to the line.
  const std::string corrected =
      r.CorrectionDb != 0.0 ? " (after a correction of " + SplOffsetText(r.CorrectionDb) + " dB)" : "";
  std::printf("Input %d, band %g Hz: %.2f dBFS%s\n", o.Input, static_cast<double>(r.BandHz), r.LevelDb,
              corrected.c_str());
  std::printf("SPL offset: %s dB%s\n", SplOffsetText(r.OffsetDb).c_str(),
              o.Save ? (", stored in " + IniFileName().string()).c_str() : " (not stored; --save stores it)");
}

struct TInterfaceOptions {
  std::string Device;
  std::string Out;
  int Level = InterfaceCalibrationLevelDefaultDb;
  bool Json = false;
};

void RunInterface(const TInterfaceOptions& o) {
  // The session is given this pipeline at the device rate; the SPL calibration's session gets
  // none.
  TRTPipeline sweeps(static_cast<float>(kRate));
  std::atomic<std::int32_t> signal{0};
  TMeasurementSession session(signal, &sweeps);
  // Input 1 because the measurement runs through a cable from output 1 to input 1.
  Open(session, o.Device, 1);
  if (session.Host().OutputChannelCount() < 1)
    throw TCliError("the audio interface \"" + session.Host().DriverName() + "\" has no output");
  TInterfaceCalibrationOptions options;
  options.LevelDb = o.Level;
  options.SampleRate = kRate;
  // An empty --out means the settings' own calibration file; it is switched on after a successful
  // run.
  const bool toSettings = o.Out.empty();
  options.FileName = toSettings ? CalibrationFileLocation() : o.Out;
  TInterfaceCalibrationResult r;
  // Said once the calibration has found its file writable and starts to play.
  bool started = false;
  const auto progress = [&](const std::string& Line) {
    // std::exchange returns the old flag and sets it, so the cabling line is printed once, before
    // the first progress line.
    if (!std::exchange(started, true))
      std::cerr << "Interface calibration on \"" << session.Host().DriverName()
                << "\": output 1 must be cabled to input 1\n";
    std::cerr << Line << "\n";
  };
  try {
    r = RunInterfaceCalibration(session, options, progress);
  } catch (const TCalibrationError& e) {
    // A calibration error ends the command with the reason and the note that no file was written.
    throw TCliError(std::string(e.what()) + " Nothing was written.");
  }
  // The settings' own file is put to use at once, as the setup window does.
  if (toSettings) {
    // Only the settings' own file is switched on; a file given with --out leaves the settings
    // untouched.
    StoreSettings([] { IniData.SysCalAktiv = true; });
    std::cerr << "System/CalActive=1: the analyzer uses the new calibration\n";
  }

  // The written file is described from disk. That description supplies the JSON body and the
  // header in the text output.
  nlohmann::json doc = DescribeCalibrationFile(options.FileName);
  if (o.Json) {
    doc["level_db"] = o.Level;
    doc["level_check_peak_dbfs"] = PeakDb(r.LevelCheckPeak);
    doc["sweep_peak_dbfs"] = PeakDb(r.RunPeak);
    doc["switched_on"] = toSettings;
    std::cout << doc.dump(2) << "\n";
    return;
  }
  std::printf("Written: %s (%zu bands, %s)\n", options.FileName.c_str(), r.Curve.Count(),
              doc["header"].get<std::string>().c_str());
  std::printf("Input 1 peaked at %.1f dBFS during the sweep\n", PeakDb(r.RunPeak));
  std::printf("%10s %9s\n", "Hz", "dB");
  for (std::size_t i = 0; i < r.Curve.Count(); ++i)
    std::printf("%10.1f %9.2f\n", static_cast<double>(r.Curve.X()[i]), static_cast<double>(r.Curve.Y()[i]));
}

// The static object adds this set-up function to TCliCommand::All during static initialisation.
const TCliCommand reg([](CLI::App& app) {
  auto* cmd = app.add_subcommand("calibrate", "The calibrations of the setup window: a microphone's SPL offset "
                                              "with a 94 dB calibrator, the audio interface's own response");
  // Exactly one of spl or interface must follow calibrate.
  cmd->require_subcommand(1);

  // The options live in a shared_ptr captured by the callback, so the values CLI11 parses into
  // them are still there when the callback runs.
  auto spl = std::make_shared<TSplOptions>();
  auto* s = cmd->add_subcommand("spl", "Measure the 1 kHz level of a 94 dB calibrator on an input; it becomes the "
                                       "input's SPL offset, so that \"SPL dB\" shows the calibrator as 94 dB");
  s->add_option("--device", spl->Device, "Audio interface (name as vemra-cli devices shows it)")->required();
  s->add_option("--input", spl->Input, "Input with the calibrator, from 1")
      ->required()
      ->check(WholeNumberIn(1, TAudioDispatcher::MaxInputs));
  s->add_option("--seconds", spl->Seconds, "How long to measure (default 5)")->check(NumberIn(0.5, 600.0));
  s->add_flag("--save", spl->Save, "Store the offset in the settings (Mic/SPLOffset of the input)");
  s->add_flag("--json", spl->Json, "Print one JSON document");
  s->callback([spl] { RunSpl(*spl); });

  auto iface = std::make_shared<TInterfaceOptions>();
  auto* i = cmd->add_subcommand("interface", "Measure the audio interface's own response through a cable from "
                                             "output 1 to input 1 (level check, then a 35 s sweep) and write it as "
                                             "the calibration file");
  i->add_option("--device", iface->Device, "Audio interface (name as vemra-cli devices shows it)")->required();
  i->add_option("--out", iface->Out, "Calibration file to write (default: Vemra.dlc beside the settings, which is "
                                     "then switched on)");
  i->add_option("--level", iface->Level, "Output level in dB, -30 ... 0 (default -20)")
      ->check(WholeNumberIn(InterfaceCalibrationLevelMinDb, InterfaceCalibrationLevelMaxDb));
  i->add_flag("--json", iface->Json, "Print one JSON document: the calibration written (points, header) and the levels");
  i->callback([iface] { RunInterface(*iface); });
});

}  // namespace
