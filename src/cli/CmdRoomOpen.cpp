/*
 * Opens a room project, analyses its stored impulse responses again with the given analysis
 * options at the project rate, and prints the room result as text or JSON, like the other room
 * commands.
 */
#include <memory>

#include "CliCommand.h"
#include "CmdRoom.h"
#include "RoomOutput.h"
#include "room/TRT60Model.h"
#include "room/uRT60Complete.h"

namespace {

struct TOptions : TRoomAnalysisOptions {
  std::string File;
};

void Run(const TOptions& o) {
  TRTPipeline rt(kProjectRate);
  TRT60Model model(rt);
  OpenRoomProject(model, o.File, o);
  PrintRoom(model, o.Json);
}

const TRoomSubcommand reg([](CLI::App& room) {
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd = room.add_subcommand(
      "open", "Open a room project (.vmR6) and analyse its stored impulse responses again");
  cmd->add_option("PROJECT", o->File, "Room project file")->required();
  AddRoomAnalysisOptions(*cmd, *o, false);
  cmd->callback([o] { Run(*o); });
});

}  // namespace
