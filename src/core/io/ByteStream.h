#pragma once

#include <bit>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

// Plain values in and out of the bytes of a binary file, in the machine's byte order (little-endian on
// every machine the program runs on). The writer appends to a string; the reader walks a view of the
// whole file and throws TError(EndMessage) as soon as a value would reach past its end, so a reader never
// looks beyond the bytes it was given.
static_assert(std::endian::native == std::endian::little, "the binary files are written in little-endian order");

class TByteWriter {
public:
  template <typename T>
  void Put(T Value) {
    static_assert(std::is_trivially_copyable_v<T>);
    char b[sizeof(T)];
    std::memcpy(b, &Value, sizeof(T));
    FBytes.append(b, sizeof(T));
  }
  void Append(std::string_view Bytes) { FBytes.append(Bytes); }
  std::string Take() { return std::move(FBytes); }

private:
  std::string FBytes;
};

template <class TError>
class TByteReader {
public:
  TByteReader(std::string_view Bytes, const char* EndMessage) : FBytes(Bytes), FEndMessage(EndMessage) {}

  template <typename T>
  T Get() {
    static_assert(std::is_trivially_copyable_v<T>);
    Need(sizeof(T));
    T v;
    std::memcpy(&v, FBytes.data() + FPos, sizeof(T));
    FPos += sizeof(T);
    return v;
  }
  // The next N bytes.
  std::string_view Bytes(std::size_t N) {
    Need(N);
    const std::string_view v = FBytes.substr(FPos, N);
    FPos += N;
    return v;
  }
  std::size_t Remaining() const { return FBytes.size() - FPos; }
  void Need(std::size_t N) const {
    if (Remaining() < N) throw TError(FEndMessage);
  }

private:
  std::string_view FBytes;
  const char* FEndMessage;
  std::size_t FPos = 0;
};
