/*
 * Returns the manual's start page for the user's language inside a resource folder when it is a
 * regular file there; a missing page or a failed check gives an empty path.
 */
#include "io/UserManual.h"

#include "io/ProgramFolder.h"

#include <system_error>

std::filesystem::path LocalManualFileIn(const std::filesystem::path& ResourceDir, bool GermanUser) {
  const std::filesystem::path page = ResourceDir / "manual" / (GermanUser ? "de" : "en") / "index.html";
  std::error_code ec;
  return std::filesystem::is_regular_file(page, ec) ? page : std::filesystem::path();
}

std::filesystem::path LocalManualFile(bool GermanUser) { return LocalManualFileIn(ResourceFolder(), GermanUser); }
