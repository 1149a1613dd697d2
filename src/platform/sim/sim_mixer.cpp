/*
 * Offers one master level through two interfaces, the mixer calls and the endpoint volume, so a
 * level written through either is read back through the other. A mixer client opens a device, asks
 * for the line and then its control, reads or writes the control's value and closes the handle; an
 * endpoint client activates, reads or writes, and releases. Calls are logged before any check, so
 * failed ones show in the log too. Both interfaces keep their open handles in separate sets, and a
 * handle of one is refused by the other.
 */
#include "platform/sim/sim_mixer.h"

#include <cstdio>
#include <string>

namespace tamblo {

namespace {

// Any call on a handle that is not an open mixer: a handle is checked
// before the line or control it names.
constexpr uint32_t kInvalidHandle = 5;  // MMSYSERR_INVALHANDLE

}  // namespace

uint32_t SimMixer::mixerGetNumDevs() {
  core_.Record("mixerGetNumDevs");
  return mixer_.devices;
}

uint32_t SimMixer::mixerOpen(HandleValue& mixer, uint32_t device, uintptr_t callback, uintptr_t instance,
                             uint32_t flags) {
  core_.Record("mixerOpen", device, callback, instance, flags);
  // A failed open gives the handle 0, never a value a later call could take for a mixer.
  mixer = 0;
  // Device numbers start at 0, so with one device only number 0 opens.
  if (mixer_.devices == 0 || mixer_.openFails || device >= mixer_.devices) return 2;  // MMSYSERR_BADDEVICEID
  mixer = core_.NewHandleValue();
  openMixers_.insert(mixer);
  return 0;
}

uint32_t SimMixer::mixerGetLineInfoA(HandleValue mixer, MixerLineRecord& line, uint32_t flags) {
  core_.Record("mixerGetLineInfoA", line.cbStruct, line.dwComponentType, flags);
  if (!openMixers_.count(mixer)) return kInvalidHandle;
  if (mixer_.lineMissing || line.dwComponentType != 4) return 1024;  // MIXERR_INVALLINE
  line.dwLineID = 0xFFFF0000;
  return 0;
}

uint32_t SimMixer::mixerGetLineControlsA(HandleValue mixer, MixerLineControlsRecord& controls, uint32_t flags) {
  core_.Record("mixerGetLineControlsA", controls.cbStruct, controls.dwLineID, controls.dwControlType,
               controls.cControls, controls.cbmxctrl, flags);
  if (!openMixers_.count(mixer)) return kInvalidHandle;
  if (mixer_.controlMissing) return 1025;  // MIXERR_INVALCONTROL
  // The two control detail calls accept this ID and no other, so the three places must change
  // together.
  controls.dwControlID = 7;
  return 0;
}

uint32_t SimMixer::mixerGetControlDetailsA(HandleValue mixer, MixerControlDetailsRecord& details, uint32_t flags) {
  core_.Record("mixerGetControlDetailsA", details.dwControlID, details.cChannels, details.cbDetails, flags);
  if (!openMixers_.count(mixer)) return kInvalidHandle;
  if (mixer_.readFails || details.dwControlID != 7) return 1025;
  details.dwValue = mixer_.level;
  core_.Result(mixer_.level);
  return 0;
}

uint32_t SimMixer::mixerSetControlDetails(HandleValue mixer, MixerControlDetailsRecord& details, uint32_t flags) {
  core_.Record("mixerSetControlDetails", details.dwControlID, details.cChannels, details.cbDetails, details.dwValue,
               flags);
  if (!openMixers_.count(mixer)) return kInvalidHandle;
  if (mixer_.writeFails || details.dwControlID != 7) return 1025;
  // Keeps the low 16 bits: 65535 is stored whole, while 65536 would become 0.
  mixer_.level = static_cast<uint16_t>(details.dwValue);
  return 0;
}

uint32_t SimMixer::mixerClose(HandleValue mixer) {
  core_.Record("mixerClose", mixer);
  // erase reports whether the handle was open, so closing it a second time gives the invalid
  // handle error.
  return openMixers_.erase(mixer) ? 0 : kInvalidHandle;
}

namespace {

constexpr int32_t kNotFound = static_cast<int32_t>(0x80070490);  // E_NOTFOUND: no such device
constexpr int32_t kFail = static_cast<int32_t>(0x80004005);      // E_FAIL
constexpr int32_t kPointer = static_cast<int32_t>(0x80004003);   // E_POINTER: no such object

// Gives levels a fixed form in the log, such as 0.5000. The level may still be out of range here,
// because the setter logs before it checks; snprintf then cuts the text to the buffer.
std::string Scalar(float level) {
  char text[16];
  snprintf(text, sizeof text, "%.4f", static_cast<double>(level));
  return text;
}

}  // namespace

int32_t SimMixer::ActivateEndpointVolume(HandleValue& volume) {
  core_.Record("ActivateEndpointVolume");
  // Cleared first, so a failed activation leaves no old handle with the caller.
  volume = 0;
  if (!mixer_.endpoint) {
    core_.Result("E_NOTFOUND");
    return kNotFound;
  }
  volume = core_.NewHandleValue();
  openEndpoints_.insert(volume);
  core_.Result(volume);
  return 0;
}

int32_t SimMixer::GetMasterVolumeLevelScalar(HandleValue volume, float& level) {
  core_.Record("GetMasterVolumeLevelScalar", volume);
  if (openEndpoints_.count(volume) == 0) return kPointer;
  if (mixer_.endpointReadFails) return kFail;
  // Maps 0 to 65535 onto 0.0 to 1.0; the default level 32768 reads as slightly more than 0.5 and
  // is logged as 0.5000.
  level = static_cast<float>(mixer_.level) / 65535.0f;
  core_.Result(Scalar(level));
  return 0;
}

int32_t SimMixer::SetMasterVolumeLevelScalar(HandleValue volume, float level) {
  core_.Record("SetMasterVolumeLevelScalar", volume, Scalar(level));
  if (openEndpoints_.count(volume) == 0) return kPointer;
  if (mixer_.endpointWriteFails || level < 0.0f || level > 1.0f) return kFail;
  // Adding 0.5 rounds to the nearest step instead of down: 0.5 gives 32767.5, then 32768. At 1.0
  // the sum 65535.5 is cut to 65535, and the range check above keeps larger values from reaching
  // the cast.
  mixer_.level = static_cast<uint16_t>(level * 65535.0f + 0.5f);
  return 0;
}

uint32_t SimMixer::ReleaseEndpointVolume(HandleValue volume) {
  core_.Record("ReleaseEndpointVolume", volume);
  return openEndpoints_.erase(volume) ? 0 : 1;
}

}  // namespace tamblo
