#pragma once

#include <vector>

// Sample-rate conversion of a whole signal by band-limited interpolation (libsamplerate, best quality),
// for analyses that run at a fixed rate. Throws std::runtime_error when the conversion fails (rates that
// are not positive, too large a ratio).
std::vector<float> ResampleTo(const std::vector<float>& In, int FromRate, int ToRate);
