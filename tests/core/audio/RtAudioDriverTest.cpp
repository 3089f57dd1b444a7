#include "audio/TRtAudioDriver.h"

#include <gtest/gtest.h>
#include <rtaudio/RtAudio.h>

namespace {

TRtAudioDevice AlsaDevice() {
  TRtAudioDevice d;
  d.Label = "ALSA: test card";
  d.Api = static_cast<int>(RtAudio::LINUX_ALSA);
  d.DeviceName = "test card";
  return d;
}

}  // namespace

// What RtAudio reports while streaming: an underrun or overrun now and then is a warning the stream
// survives; a device that has gone away makes ALSA and PulseAudio warn at every block; an error stops
// the stream. Only the last two are a lost stream, told with the interface's name and RtAudio's text.
TEST(RtAudioDriver, OnlyReportsThatStopTheStreamAreALoss) {
  TRtAudioDriver scattered(AlsaDevice());
  for (int k = 0; k < 10 * TRtAudioDriver::LostAfterWarnings; ++k) {
    scattered.OnBlock(nullptr, nullptr, 64, 0);
    if (k % 2 == 0) scattered.ReportError(false, "RtApiAlsa::callbackEvent: audio write error, underrun.");
    scattered.OnBlock(nullptr, nullptr, 64, 0);
  }
  EXPECT_EQ(scattered.StreamError(), "");

  TRtAudioDriver gone(AlsaDevice());
  for (int k = 0; k < TRtAudioDriver::LostAfterWarnings; ++k) {
    EXPECT_EQ(gone.StreamError(), "") << k;
    gone.OnBlock(nullptr, nullptr, 64, 0);
    gone.ReportError(false, "RtApiAlsa::callbackEvent: audio write error, No such device.");
  }
  EXPECT_EQ(gone.StreamError(),
            "The audio interface \"ALSA: test card\" stopped: RtApiAlsa::callbackEvent: audio write error, No such "
            "device.");

  TRtAudioDriver failed(AlsaDevice());
  failed.OnBlock(nullptr, nullptr, 64, 0);
  failed.ReportError(true, "RtApiPulse::callbackEvent: audio read error, Connection terminated.");
  EXPECT_EQ(failed.StreamError(),
            "The audio interface \"ALSA: test card\" stopped: RtApiPulse::callbackEvent: audio read error, Connection "
            "terminated.");
}
