/*
 * Converts a mono float signal from one sample rate to another with libsamplerate's one-shot call
 * at its best sinc quality. It returns the input unchanged when nothing needs converting, and
 * throws std::runtime_error carrying the library's message on failure.
 */
#include "dsp/Resample.h"

#include <samplerate.h>

#include <cmath>
#include <stdexcept>
#include <string>

std::vector<float> ResampleTo(const std::vector<float>& In, int FromRate, int ToRate) {
  if (FromRate <= 0 || ToRate <= 0) throw std::runtime_error("resampling failed: the sample rates must be positive");
  // Equal rates or an empty signal skip the library and return a copy of In.
  if (FromRate == ToRate || In.empty()) return In;
  const double ratio = static_cast<double>(ToRate) / FromRate;
  // The output buffer holds the exact scaled length plus 16 frames of slack; e.g. 1000 frames from
  // 44100 to 48000 Hz give ceil(1088.4) + 16 = 1105.
  std::vector<float> out(static_cast<std::size_t>(std::ceil(static_cast<double>(In.size()) * ratio)) + 16);
  SRC_DATA data{};
  data.data_in = In.data();
  data.input_frames = static_cast<long>(In.size());
  data.data_out = out.data();
  data.output_frames = static_cast<long>(out.size());
  data.src_ratio = ratio;
  // One channel, so frames and samples are the same count.
  const int err = src_simple(&data, SRC_SINC_BEST_QUALITY, 1);
  if (err != 0) throw std::runtime_error(std::string("resampling failed: ") + src_strerror(err));
  // Trims the slack to the frames the library actually wrote.
  out.resize(static_cast<std::size_t>(data.output_frames_gen));
  return out;
}
