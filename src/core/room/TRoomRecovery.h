#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

class TRT60Model;

// The room measurements kept for a restart after a crash: after each finished measurement the room window
// writes its project into a recovery file in the settings folder (a room project file like any other,
// replaced whole). Saving the project and closing the window remove the file, so a file that is there
// holds measurements newer than any save of them, from a session that ended without either: the program
// offers them when it starts again.
class TRoomRecovery {
public:
  // The recovery file: ConfigFolder() / "Vemra-room-recovery.vmR6".
  TRoomRecovery();
  explicit TRoomRecovery(std::filesystem::path FileName);

  const std::filesystem::path& FileName() const { return FFileName; }

  // Writes the model's project (without measurements: removes the file instead). Throws
  // TRoomProjectError with a message naming the file and the reason; the file stays as it was then.
  void Store(const TRT60Model& Model) const;
  // Removes the file; nothing when there is none.
  void Discard() const;
  // When the measurements waiting to be restored were written: the recovery file's time, or nothing
  // when there is no recovery file (a folder or a device of that name is no recovery file).
  std::optional<std::time_t> Pending() const;

  // The question that offers them: "Restore the room measurements of <date>?", the date in local time as
  // "2024-05-17 14:05" (German texts: "17.05.2024 14:05").
  static std::string Question(std::time_t Written);

private:
  std::filesystem::path FFileName;
};
