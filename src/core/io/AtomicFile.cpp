#include "io/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Free bytes of the simulated full disk; negative while the seam is disarmed.
std::atomic<long long> SimulatedFreeBytes{-1};

// The failure the seam makes of a temporary file that outgrew the simulated free space.
std::string SimulatedDiskFull(int Fd) {
  const long long freeBytes = SimulatedFreeBytes.load();
  struct stat st {};
  if (freeBytes < 0 || ::fstat(Fd, &st) != 0 || st.st_size <= freeBytes) return {};
  if (::ftruncate(Fd, static_cast<off_t>(freeBytes)) != 0) return std::strerror(errno);
  return std::strerror(ENOSPC);
}

[[noreturn]] void Fail(const std::filesystem::path& FileName, const std::string& Reason) {
  throw TAtomicFileError("Cannot write \"" + FileName.string() + "\": " + Reason);
}

// The process's file creation mask, read without changing it (umask() would race with other threads).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
  }
  return 022;
}

bool WriteAll(int Fd, std::string_view Content) {
  const char* p = Content.data();
  std::size_t left = Content.size();
  while (left > 0) {
    const ssize_t n = ::write(Fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// The file that is replaced: through a symbolic link, the file it names, not the link.
std::filesystem::path Target(const std::filesystem::path& FileName) {
  std::error_code ec;
  if (std::filesystem::is_symlink(FileName, ec)) {
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(FileName, ec);
    if (!ec) return resolved;
  }
  return FileName;
}

// Whether the target exists (its mode in Old); fails for anything but a regular file.
bool ExistingRegularFile(const std::filesystem::path& FileName, const std::filesystem::path& Target, struct stat& Old) {
  const bool existed = ::stat(Target.c_str(), &Old) == 0;
  // Renaming over a device, pipe or socket would replace it by a plain file (as root even /dev/null).
  if (existed && S_ISDIR(Old.st_mode)) Fail(FileName, "it is a folder");
  if (existed && !S_ISREG(Old.st_mode)) Fail(FileName, "it is not a regular file (a device, pipe or socket)");
  return existed;
}

}  // namespace

void TAtomicFile::CheckWritable(const std::filesystem::path& FileName) {
  namespace fs = std::filesystem;
  const fs::path target = Target(FileName);
  struct stat old {};
  ExistingRegularFile(FileName, target, old);
  // Write creates the folders that are missing: the first one that is there must be a folder.
  fs::path folder = target.parent_path();
  std::error_code ec;
  while (!folder.empty() && !fs::exists(folder, ec)) folder = folder.parent_path();
  if (folder.empty()) folder = ".";
  if (!fs::is_directory(folder, ec)) Fail(FileName, "\"" + folder.string() + "\" is not a folder");
  std::string probe = (folder / ".vemra-write-check.XXXXXX").string();
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) Fail(FileName, std::strerror(errno));
  ::close(fd);
  ::unlink(probe.c_str());
}

void TAtomicFile::SimulateDiskFullAfter(std::optional<std::size_t> Bytes) {
  SimulatedFreeBytes.store(Bytes ? static_cast<long long>(*Bytes) : -1);
}

void TAtomicFile::Write(const std::filesystem::path& FileName, std::string_view Content) {
  WriteWith(FileName, [Content](int Descriptor) {
    return WriteAll(Descriptor, Content) ? std::string() : std::string(std::strerror(errno));
  });
}

void TAtomicFile::WriteWith(const std::filesystem::path& FileName, const std::function<std::string(int)>& Fill) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target = Target(FileName);
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  fs::create_directories(folder, ec);
  if (ec) Fail(FileName, ec.message());

  struct stat old {};
  const bool existed = ExistingRegularFile(FileName, target, old);

  std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) Fail(FileName, std::strerror(errno));

  std::string reason;
  try {
    reason = Fill(fd);
    if (reason.empty()) reason = SimulatedDiskFull(fd);
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  if (!reason.empty()) {
    ::close(fd);
    ::unlink(temp.c_str());
    Fail(FileName, reason);
  }
  int err = 0;
  const mode_t mode = existed ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (::fchmod(fd, mode) != 0) err = errno;
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(temp.c_str());
    Fail(FileName, std::strerror(err));
  }
  // Make the rename itself durable.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}
