#pragma once

// Renders a sound description into a mono sample buffer. No audio device is
// involved: the engine hands the result to the output.

#include "SoundPack.h"

#include <optional>
#include <vector>

namespace tessik::SoundRenderer {

// Longer sounds are refused rather than allocated: packs describe clicks and
// chimes, and a typo in a duration must not cost gigabytes.
inline constexpr double maximumDuration = 10;

// The longest layer (delay, envelope and 0.1 s of tail); 0 without layers.
double duration(const Sound& sound);

// The sound at the sample rate, clipped to -1...1; none when it has no length,
// is longer than maximumDuration (logged) or the rate is not positive.
std::optional<std::vector<float>> render(const Sound& sound, double sampleRate);

} // namespace tessik::SoundRenderer
