// The sound file reader (WAV and the other formats of the sound library) on arbitrary bytes, through a
// file as the program reads it. Besides not crashing, hanging or allocating without bound: a file it
// accepts has a sample rate and channels of one length.

#include "FuzzCheck.h"
#include "io/SoundFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("fuzz_soundfile-" + std::to_string(getpid()) + ".wav");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
  }
  try {
    const TSoundFile sound = TSoundFile::Read(file);
    Check(sound.SampleRate > 0);
    Check(!sound.Channels.empty());
    for (const auto& channel : sound.Channels) Check(channel.size() == sound.Frames());
  } catch (const TSoundFileError&) {
  }
  return 0;
}
