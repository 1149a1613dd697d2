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
  };
  Mixer& MixerState() { return mixer_; }
  size_t OpenMixers() const { return openMixers_.size(); }
  // The process has ended: the system closes its mixer handles.
  void CloseMixersAtExit() { openMixers_.clear(); }

  // ---- the calls (MMRESULT: 0 is success) ----
  uint32_t mixerGetNumDevs() override;
  uint32_t mixerOpen(HandleValue& mixer, uint32_t device, uintptr_t callback, uintptr_t instance,
                     uint32_t flags) override;
  uint32_t mixerGetLineInfoA(HandleValue mixer, MixerLineRecord& line, uint32_t flags) override;
  uint32_t mixerGetLineControlsA(HandleValue mixer, MixerLineControlsRecord& controls, uint32_t flags) override;
  uint32_t mixerGetControlDetailsA(HandleValue mixer, MixerControlDetailsRecord& details, uint32_t flags) override;
  uint32_t mixerSetControlDetails(HandleValue mixer, MixerControlDetailsRecord& details, uint32_t flags) override;
  uint32_t mixerClose(HandleValue mixer) override;

 private:
  SimCore& core_;
  Mixer mixer_;
  std::set<HandleValue> openMixers_;
};

}  // namespace tamblo
