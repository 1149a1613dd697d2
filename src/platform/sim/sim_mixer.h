// The simulated audio mixer: devices, the master volume line and its one
// control, each of which a test can take away, and the open mixer handles.
#pragma once

#include <cstdint>
#include <set>

#include "platform/sim/sim_core.h"

namespace tamblo {

class SimMixer : public MixerService {
 public:
  explicit SimMixer(SimCore& core) : core_(core) {}

  // ---- set-up and inspection ----
  struct Mixer {
    uint32_t devices = 1;
    bool openFails = false, lineMissing = false, controlMissing = false, readFails = false, writeFails = false;
    uint16_t level = 32768;
    // The endpoint volume of the default output device, which sets the
    // same master level: absent unless a test or scenario gives one.
    bool endpoint = false, endpointReadFails = false, endpointWriteFails = false;
  };
  Mixer& MixerState() { return mixer_; }
  size_t OpenMixers() const { return openMixers_.size() + openEndpoints_.size(); }
  // The process has ended: the system closes its mixer handles.
  void CloseMixersAtExit() {
    openMixers_.clear();
    openEndpoints_.clear();
  }

  // ---- the calls (MMRESULT: 0 is success) ----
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

 private:
  SimCore& core_;
  Mixer mixer_;
  std::set<HandleValue> openMixers_;
  std::set<HandleValue> openEndpoints_;
};

}  // namespace tamblo
