#pragma once
// Little-endian binary files of our own: values appended to a byte string, and read back from bytes that may
// be anything at all. Every count is checked against the bytes that are left before anything is made from
// it, so a file that claims two billion items costs nothing.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "io/TextDecoding.h"

static_assert(std::endian::native == std::endian::little, "our files are written in the machine's byte order");

// Bytes that do not hold what the reader expects. what() is a short reason: "ends early", "negative count".
class TBinaryFormatError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TBinaryWriter {
public:
  template <typename T>
  void Put(T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    FBytes.append(b, sizeof(T));
  }
  void Bytes(std::string_view b) { FBytes.append(b); }
  // A count as a signed 32-bit number; a larger one throws TBinaryFormatError ("too many items").
  void Count(std::size_t n) {
    if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      throw TBinaryFormatError("too many items");
    Put<std::int32_t>(static_cast<std::int32_t>(n));
  }
  // A text: the count N of its UTF-16 code units, then 2N bytes of UTF-16LE (the text in memory is UTF-8).
  void Text(std::string_view s) {
    const std::u16string u = Utf8ToUtf16(s);
    Count(u.size());
    for (char16_t c : u) Put<std::uint16_t>(static_cast<std::uint16_t>(c));
  }
  std::string Take() { return std::move(FBytes); }

private:
  std::string FBytes;
};

class TBinaryReader {
public:
  explicit TBinaryReader(std::string_view Bytes) : FBytes(Bytes) {}

  template <typename T>
  T Get() {
    Need(sizeof(T));
    T v;
    std::memcpy(&v, FBytes.data() + FPos, sizeof(T));
    FPos += sizeof(T);
    return v;
  }
  std::string_view Bytes(std::size_t n) {
    Need(n);
    const std::string_view b = FBytes.substr(FPos, n);
    FPos += n;
    return b;
  }
  // A count of items that take at least ItemBytes each: negative, or more than the rest of the bytes can
  // hold, throws.
  std::size_t Count(std::size_t ItemBytes) {
    const auto n = Get<std::int32_t>();
    if (n < 0) throw TBinaryFormatError("negative count");
    const auto count = static_cast<std::size_t>(n);
    if (ItemBytes > 0 && count > Left() / ItemBytes) throw TBinaryFormatError("ends early");
    return count;
  }
  // A text as TBinaryWriter::Text writes it, as UTF-8 (a surrogate without its partner becomes U+FFFD).
  std::string Text() {
    const std::size_t n = Count(2);
    std::u16string u(n, u'\0');
    for (char16_t& c : u) c = static_cast<char16_t>(Get<std::uint16_t>());
    return Utf16ToUtf8(u);
  }
  std::size_t Left() const { return FBytes.size() - FPos; }
  std::size_t Position() const { return FPos; }

private:
  void Need(std::size_t n) const {
    if (Left() < n) throw TBinaryFormatError("ends early");
  }
  std::string_view FBytes;
  std::size_t FPos = 0;
};
