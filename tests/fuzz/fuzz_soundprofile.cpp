// The sound profile reader on arbitrary bytes. Besides not crashing, hanging or allocating without bound:
// a profile it accepts writes back to bytes that read as the same profile, and it can be drawn on the
// analyzer's bands.

#include "FuzzCheck.h"
#include "calibration/SoundProfileCurve.h"
#include "io/SoundProfile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  TSoundProfil p;
  try {
    p = DecodeSoundProfile(bytes);
  } catch (const TSoundProfileError& e) {
    Check(std::string_view(e.what()) == SoundProfileFormatText && !e.Detail().empty());
    return 0;
  }
  Check(p.iVers == SoundProfileVersion);
  const std::string encoded = EncodeSoundProfile(p);
  const TSoundProfil again = DecodeSoundProfile(encoded);
  // Values after the second of a point may be anything, so the bytes are compared, not the numbers.
  Check(again.stName == p.stName && again.xyData.size() == p.xyData.size());
  Check(EncodeSoundProfile(again) == encoded);
  const float bands[] = {31.0f, 250.0f, 1000.0f, 16000.0f};
  const std::vector<float> overlay = SoundProfileOverlay(p, bands);
  Check(overlay.size() == (p.xyData.size() < 2 ? 0u : 4u));
  return 0;
}
