// The audio mixer on the real desktop: the records the volume operations
// set and read, copied to and from the winmm structures.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace tamblo {

class Win32Mixer final : public MixerService {
 public:
  uint32_t mixerGetNumDevs() override;
  uint32_t mixerOpen(HandleValue& mixer, uint32_t device, uintptr_t callback, uintptr_t instance,
                     uint32_t flags) override;
  uint32_t mixerGetLineInfoA(HandleValue mixer, MixerLineRecord& line, uint32_t flags) override;
  uint32_t mixerGetLineControlsA(HandleValue mixer, MixerLineControlsRecord& controls, uint32_t flags) override;
  uint32_t mixerGetControlDetailsA(HandleValue mixer, MixerControlDetailsRecord& details, uint32_t flags) override;
  uint32_t mixerSetControlDetails(HandleValue mixer, MixerControlDetailsRecord& details, uint32_t flags) override;
  uint32_t mixerClose(HandleValue mixer) override;
  int32_t ActivateEndpointVolume(HandleValue& volume) override;
  int32_t GetMasterVolumeLevelScalar(HandleValue volume, float& level) override;
  int32_t SetMasterVolumeLevelScalar(HandleValue volume, float level) override;
  uint32_t ReleaseEndpointVolume(HandleValue volume) override;
};

}  // namespace tamblo
