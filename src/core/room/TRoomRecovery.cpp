/*
 * Writes, removes and dates the crash-recovery copy of a room project, and words the question that
 * offers it. Store passes the model's project data to the shared room-project writer, so the
 * recovery file has the same format as a saved project. Pending reads the file's modification
 * time, which Question then formats for the user.
 */
#include "room/TRoomRecovery.h"

#include <chrono>
#include <system_error>

#include "io/RoomProjectFile.h"
#include "io/UILanguage.h"
#include "io/ini_data.h"
#include "room/TRT60Model.h"

TRoomRecovery::TRoomRecovery() : FFileName(ConfigFolder() / "Vemra-room-recovery.vmR6") {}

TRoomRecovery::TRoomRecovery(std::filesystem::path FileName) : FFileName(std::move(FileName)) {}

void TRoomRecovery::Store(const TRT60Model& Model) const {
  // A model holding only the average has nothing worth restoring, so any earlier recovery file is
  // removed rather than overwritten.
  if (Model.MeasurementCount() < 1) {
    Discard();
    return;
  }
  WriteRoomProject(FFileName, Model.ProjectData());
}

void TRoomRecovery::Discard() const {
  // The error_code overloads keep a missing file or a failed removal from throwing; Discard
  // reports nothing.
  std::error_code ec;
  if (std::filesystem::is_regular_file(FFileName, ec)) std::filesystem::remove(FFileName, ec);
}

std::optional<std::time_t> TRoomRecovery::Pending() const {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FFileName, ec)) return std::nullopt;
  const auto written = std::filesystem::last_write_time(FFileName, ec);
  if (ec) return std::nullopt;
  // file_clock and system_clock may have different epochs, so the time goes through to_sys before
  // it becomes a time_t.
  return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
}

std::string TRoomRecovery::Question(std::time_t Written) {
  std::tm local{};
  localtime_r(&Written, &local);
  char date[32];
  // Loaded language texts select the day-first form, otherwise the year-first form is used.
  std::strftime(date, sizeof date, LanguageTextsLoaded() ? "%d.%m.%Y %H:%M" : "%Y-%m-%d %H:%M", &local);
  std::string text = Translate("Restore the room measurements of %1?", 640);
  if (const auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, date);
  return text;
}
