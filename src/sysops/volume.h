// The master volume: through the audio mixer one device access per read or
// write, and six one-step operations on the endpoint volume or the mixer.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace tamblo {

// The level 0..65535, or nothing when it could not be read.
std::optional<uint16_t> GetMasterVolume(const Desktop& desktop, int32_t line);
void SetMasterVolume(const Desktop& desktop, int32_t line, uint16_t level);

// A step acts on the endpoint volume of the default output device where
// the system has one (the scalar moved by the step on the scale 0..65535,
// clamped at 0 and 65535), and on the mixer otherwise: there it reads the
// level, clamps at 0 and 65535, and otherwise reads it a second time and
// writes that reading moved by the step. A step whose reading fails writes
// nothing: there is no level to move.
void VolumeDownSlow(const Desktop& desktop);
void VolumeDownMedium(const Desktop& desktop);
void VolumeDownFast(const Desktop& desktop);
void VolumeUpSlow(const Desktop& desktop);
void VolumeUpMedium(const Desktop& desktop);
void VolumeUpFast(const Desktop& desktop);

}  // namespace tamblo
