#include "platform/sim/sim_mixer.h"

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
  mixer_.level = static_cast<uint16_t>(details.dwValue);
  return 0;
}

uint32_t SimMixer::mixerClose(HandleValue mixer) {
  core_.Record("mixerClose", mixer);
  return openMixers_.erase(mixer) ? 0 : kInvalidHandle;
}

}  // namespace tamblo
