/*
 * Reads a whole file into memory only after its type has been checked, and reports each way of
 * failing as a status rather than an exception. BoundedReadProblem then turns that status into the
 * tail of a message that follows the file's name.
 */
#include "io/BoundedFileRead.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

TBoundedRead ReadBoundedFile(const std::filesystem::path& Path, std::uintmax_t MaxBytes) {
  TBoundedRead result;
  auto fail = [&](TBoundedReadStatus Status, int Error = 0) {
    result.Status = Status;
    result.Error = Error;
    result.Bytes.clear();
    return result;
  };
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(Path, ec);
  // Not found is tested before ec, so a missing file reports NotFound and not CannotOpen.
  if (status.type() == std::filesystem::file_type::not_found) return fail(TBoundedReadStatus::NotFound);
  if (ec) return fail(TBoundedReadStatus::CannotOpen, ec.value());  // e.g. a folder on the way not readable
  if (std::filesystem::is_directory(status)) return fail(TBoundedReadStatus::Folder);
  if (!std::filesystem::is_regular_file(status)) return fail(TBoundedReadStatus::NotRegular);

  std::ifstream in(Path, std::ios::binary);
  if (!in) return fail(TBoundedReadStatus::CannotOpen, errno);
  char buffer[65536];
  while (in) {
    in.read(buffer, sizeof buffer);
    result.Bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    // The size is checked after each 64 KiB chunk. With MaxBytes at 16 MiB, a file of exactly that
    // size passes, and a larger one fails as soon as the 257th chunk lands.
    if (result.Bytes.size() > MaxBytes) return fail(TBoundedReadStatus::TooLarge);
  }
  // Reaching the end sets failbit and eofbit, which end the loop normally; only badbit means the
  // read failed.
  if (in.bad()) return fail(TBoundedReadStatus::ReadError, errno);
  return result;
}

std::string BoundedReadProblem(const TBoundedRead& Read, const std::string& What) {
  switch (Read.Status) {
    case TBoundedReadStatus::Ok: return {};
    case TBoundedReadStatus::NotFound: return "not found";
    case TBoundedReadStatus::Folder: return "is a folder";
    case TBoundedReadStatus::NotRegular: return "is not a regular file";
    case TBoundedReadStatus::TooLarge: return "is too large for " + What;
    case TBoundedReadStatus::CannotOpen: return std::string("cannot be opened: ") + std::strerror(Read.Error);
    case TBoundedReadStatus::ReadError: break;
  }
  return std::string("cannot be read: ") + std::strerror(Read.Error);
}
