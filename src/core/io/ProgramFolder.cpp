/*
 * Finds the running program's folder from the /proc/self/exe link, falling back to the current
 * folder and then to "./", and picks the resource folder from it. That is the "share/vemra"
 * sibling of a "bin" folder when it exists, otherwise the program folder. Every folder text
 * returned ends in a slash.
 */
#include "io/ProgramFolder.h"

#include <system_error>

namespace {

std::string WithSlash(const std::filesystem::path& p) {
  std::string s = p.string();
  // A path that already ends in '/' is left as it is, so "/usr/bin/" does not become "/usr/bin//".
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// "<prefix>/share/vemra" for "<prefix>/bin" (with or without the final slash); empty for other folders.
std::filesystem::path InstalledResourceFolder(std::filesystem::path ProgramDir) {
  if (!ProgramDir.has_filename()) ProgramDir = ProgramDir.parent_path();  // "/usr/bin/" -> "/usr/bin"
  if (ProgramDir.filename() != "bin") return {};
  return ProgramDir.parent_path() / "share" / "vemra";
}

}  // namespace

std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // A link target without a parent, or a link that cannot be read, falls through to the current
  // folder.
  if (!ec && exe.has_parent_path()) return WithSlash(exe.parent_path());
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? std::string("./") : WithSlash(cwd);
}

std::string ResourceFolder() { return ResourceFolderFor(ProgramFolder()); }

std::string ResourceFolderFor(const std::filesystem::path& ProgramDir) {
  if (IsInstalledProgramFolder(ProgramDir)) return WithSlash(InstalledResourceFolder(ProgramDir));
  return WithSlash(ProgramDir);
}

bool IsInstalledProgramFolder(const std::filesystem::path& ProgramDir) {
  const std::filesystem::path shared = InstalledResourceFolder(ProgramDir);
  std::error_code ec;
  return !shared.empty() && std::filesystem::is_directory(shared, ec);
}
