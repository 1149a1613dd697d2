#include "sysops/volume.h"

#include <algorithm>

namespace tamblo {

namespace {

constexpr uint32_t kComponentTypes[] = {4, 0x1003, 0x1008, 0x1004};

// One mixer access: open, find the line and its volume control, then
// `work` with the details record; the device is closed on every path.
template <typename Work>
bool WithVolumeControl(const Desktop& desktop, int32_t line, Work work) {
  if (desktop.mixer.mixerGetNumDevs() < 1) return false;
  HandleValue mixer = 0;
  if (desktop.mixer.mixerOpen(mixer, 0, 0, 0, 0) != 0) return false;
  bool ok = false;
  MixerLineRecord lineInfo;
  lineInfo.cbStruct = 168;
  lineInfo.dwComponentType = line >= 0 && line < 4 ? kComponentTypes[line] : 0;
  if (desktop.mixer.mixerGetLineInfoA(mixer, lineInfo, 3) == 0) {  // MIXER_GETLINEINFOF_COMPONENTTYPE
    MixerLineControlsRecord controls;
    controls.cbStruct = 24;
    controls.dwLineID = lineInfo.dwLineID;
    controls.dwControlType = 0x50030001;  // MIXERCONTROL_CONTROLTYPE_VOLUME
    controls.cControls = 1;
    controls.cbmxctrl = 148;
    if (desktop.mixer.mixerGetLineControlsA(mixer, controls, 2) != 0) {  // MIXER_GETLINECONTROLSF_ONEBYTYPE
      desktop.dialogs.ShowMessage("GetLineInfo Error");
    } else {
      MixerControlDetailsRecord details;
      details.cbStruct = 24;
      details.dwControlID = controls.dwControlID;
      details.cChannels = 1;
      details.cMultipleItems = 0;
      details.cbDetails = 4;
      ok = work(mixer, details);
    }
  }
  desktop.mixer.mixerClose(mixer);
  return ok;
}

// The step on the default output device's endpoint volume, the master
// volume that a user hears on the systems since Vista (the mixer's volume
// there is the runner's own session only): the scalar read, moved by the
// step on the mixer's scale 0..65535 and clamped, and written. False when
// the system has no endpoint volume: the mixer is the master volume then.
// A failed read writes nothing, as on the mixer.
bool StepEndpoint(const Desktop& desktop, int32_t step) {
  HandleValue volume = 0;
  if (desktop.mixer.ActivateEndpointVolume(volume) != 0) return false;
  float scalar = 0.0f;
  if (desktop.mixer.GetMasterVolumeLevelScalar(volume, scalar) == 0) {
    const auto level = static_cast<int32_t>(scalar * 65535.0f + 0.5f);
    const int32_t next = std::clamp(level + step, 0, 65535);
    desktop.mixer.SetMasterVolumeLevelScalar(volume, static_cast<float>(next) / 65535.0f);
  }
  desktop.mixer.ReleaseEndpointVolume(volume);
  return true;
}

void StepDown(const Desktop& desktop, uint16_t n) {
  if (StepEndpoint(desktop, -int32_t{n})) return;
  const std::optional<uint16_t> level = GetMasterVolume(desktop, 0);
  if (!level) return;
  if (*level < n) {
    SetMasterVolume(desktop, 0, 0);
    return;
  }
  const std::optional<uint16_t> again = GetMasterVolume(desktop, 0);
  if (again) SetMasterVolume(desktop, 0, static_cast<uint16_t>(*again - n));
}

void StepUp(const Desktop& desktop, uint16_t n) {
  if (StepEndpoint(desktop, n)) return;
  const std::optional<uint16_t> level = GetMasterVolume(desktop, 0);
  if (!level) return;
  if (uint32_t{*level} + n > 65535) {
    SetMasterVolume(desktop, 0, 65535);
    return;
  }
  const std::optional<uint16_t> again = GetMasterVolume(desktop, 0);
  if (again) SetMasterVolume(desktop, 0, static_cast<uint16_t>(*again + n));
}

}  // namespace

std::optional<uint16_t> GetMasterVolume(const Desktop& desktop, int32_t line) {
  uint16_t level = 0;
  const bool ok = WithVolumeControl(desktop, line, [&](HandleValue mixer, MixerControlDetailsRecord& details) {
    if (desktop.mixer.mixerGetControlDetailsA(mixer, details, 0) != 0) {  // MIXER_GETCONTROLDETAILSF_VALUE
      desktop.dialogs.ShowMessage("GetControlDetails Error");
      return false;
    }
    level = static_cast<uint16_t>(details.dwValue & 0xFFFF);
    return true;
  });
  if (!ok) return std::nullopt;
  return level;
}

void SetMasterVolume(const Desktop& desktop, int32_t line, uint16_t level) {
  WithVolumeControl(desktop, line, [&](HandleValue mixer, MixerControlDetailsRecord& details) {
    details.dwValue = level;
    if (desktop.mixer.mixerSetControlDetails(mixer, details, 0) != 0) {  // MIXER_SETCONTROLDETAILSF_VALUE
      desktop.dialogs.ShowMessage("SetControlDetails Error");
      return false;
    }
    return true;
  });
}

void VolumeDownSlow(const Desktop& desktop) { StepDown(desktop, 100); }
void VolumeDownMedium(const Desktop& desktop) { StepDown(desktop, 500); }
void VolumeDownFast(const Desktop& desktop) { StepDown(desktop, 2000); }
void VolumeUpSlow(const Desktop& desktop) { StepUp(desktop, 100); }
void VolumeUpMedium(const Desktop& desktop) { StepUp(desktop, 500); }
void VolumeUpFast(const Desktop& desktop) { StepUp(desktop, 2000); }

}  // namespace tamblo
