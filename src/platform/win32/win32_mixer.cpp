/*
 * Passes mixer calls to winmm and endpoint volume calls to Core Audio, turning integer handles and
 * plain records into the system's types and back. On the winmm side the handle from mixerOpen goes
 * into the later calls until mixerClose, and each query fills a zeroed system structure, makes the
 * call and copies one result field back. On the Core Audio side ActivateEndpointVolume hands out
 * an interface pointer as a HandleValue, which the level calls cast back and ReleaseEndpointVolume
 * gives up. No state is kept between calls.
 */
#include "platform/win32/win32_mixer.h"

#include <windows.h>
#include <mmsystem.h>
#include <mmdeviceapi.h>
#include <endpointvolume.h>

#include <cstring>

#include "platform/win32/win32_internal.h"

namespace tamblo {

// ---- mixer ----

uint32_t Win32Mixer::mixerGetNumDevs() { return ::mixerGetNumDevs(); }

uint32_t Win32Mixer::mixerOpen(HandleValue& mixer, uint32_t device, uintptr_t callback, uintptr_t instance,
                               uint32_t flags) {
  HMIXER h = nullptr;
  const MMRESULT r = ::mixerOpen(&h, device, callback, instance, flags);
  // Written on failure too, so the return code decides whether the handle counts.
  mixer = reinterpret_cast<HandleValue>(h);
  return r;
}

uint32_t Win32Mixer::mixerGetLineInfoA(HandleValue mixer, MixerLineRecord& line, uint32_t flags) {
  MIXERLINEA raw;
  // cbStruct comes from the caller, so the layout is pinned. 168 bytes holds for a 32-bit build,
  // where dwUser takes 4.
  static_assert(sizeof raw == 168, "MIXERLINEA");
  memset(&raw, 0, sizeof raw);
  raw.cbStruct = line.cbStruct;
  raw.dwComponentType = line.dwComponentType;
  const MMRESULT r = ::mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(mixer), &raw, flags);
  line.dwLineID = raw.dwLineID;
  return r;
}

uint32_t Win32Mixer::mixerGetLineControlsA(HandleValue mixer, MixerLineControlsRecord& controls, uint32_t flags) {
  MIXERCONTROLA control;
  static_assert(sizeof control == 148, "MIXERCONTROLA");
  memset(&control, 0, sizeof control);
  MIXERLINECONTROLSA raw;
  static_assert(sizeof raw == 24, "MIXERLINECONTROLSA");
  memset(&raw, 0, sizeof raw);
  raw.cbStruct = controls.cbStruct;
  raw.dwLineID = controls.dwLineID;
  raw.dwControlType = controls.dwControlType;
  raw.cControls = controls.cControls;
  raw.cbmxctrl = controls.cbmxctrl;
  // There is room for one control here, so cControls must not exceed 1.
  raw.pamxctrl = &control;
  const MMRESULT r = ::mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(mixer), &raw, flags);
  controls.dwControlID = control.dwControlID;
  return r;
}

namespace {

MMRESULT ControlDetails(HandleValue mixer, MixerControlDetailsRecord& details, uint32_t flags, bool write) {
  // One 32-bit value serves both directions: winmm reads it on a set and fills it on a get.
  MIXERCONTROLDETAILS_UNSIGNED value = {details.dwValue};
  MIXERCONTROLDETAILS raw;
  static_assert(sizeof raw == 24, "MIXERCONTROLDETAILS");
  memset(&raw, 0, sizeof raw);
  raw.cbStruct = details.cbStruct;
  raw.dwControlID = details.dwControlID;
  raw.cChannels = details.cChannels;
  raw.cMultipleItems = details.cMultipleItems;
  raw.cbDetails = details.cbDetails;
  raw.paDetails = &value;
  const MMRESULT r = write ? ::mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer), &raw, flags)
                           : ::mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(mixer), &raw, flags);
  details.dwValue = value.dwValue;
  return r;
}

}  // namespace

uint32_t Win32Mixer::mixerGetControlDetailsA(HandleValue mixer, MixerControlDetailsRecord& details, uint32_t flags) {
  return ControlDetails(mixer, details, flags, false);
}

uint32_t Win32Mixer::mixerSetControlDetails(HandleValue mixer, MixerControlDetailsRecord& details, uint32_t flags) {
  return ControlDetails(mixer, details, flags, true);
}

uint32_t Win32Mixer::mixerClose(HandleValue mixer) { return ::mixerClose(reinterpret_cast<HMIXER>(mixer)); }

// ---- endpoint volume ----

int32_t Win32Mixer::ActivateEndpointVolume(HandleValue& volume) {
  // Cleared first, so a failure at any step below leaves 0.
  volume = 0;
  IMMDeviceEnumerator* enumerator = nullptr;
  // COM must already be initialized on the calling thread.
  HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_INPROC_SERVER,
                                __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&enumerator));
  if (FAILED(hr)) return hr;
  IMMDevice* device = nullptr;
  hr = enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device);
  // Released before the result is tested, so both outcomes share one release; the device below is
  // treated alike.
  enumerator->Release();
  if (FAILED(hr)) return hr;
  IAudioEndpointVolume* endpoint = nullptr;
  hr = device->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_INPROC_SERVER, nullptr,
                        reinterpret_cast<void**>(&endpoint));
  device->Release();
  if (FAILED(hr)) return hr;
  // The reference from Activate passes to the caller, who ends it with ReleaseEndpointVolume.
  volume = reinterpret_cast<HandleValue>(endpoint);
  return S_OK;
}

int32_t Win32Mixer::GetMasterVolumeLevelScalar(HandleValue volume, float& level) {
  return reinterpret_cast<IAudioEndpointVolume*>(volume)->GetMasterVolumeLevelScalar(&level);
}

int32_t Win32Mixer::SetMasterVolumeLevelScalar(HandleValue volume, float level) {
  // The level runs from 0.0 to 1.0; the null is the optional event context.
  return reinterpret_cast<IAudioEndpointVolume*>(volume)->SetMasterVolumeLevelScalar(level, nullptr);
}

uint32_t Win32Mixer::ReleaseEndpointVolume(HandleValue volume) {
  return reinterpret_cast<IAudioEndpointVolume*>(volume)->Release();
}

}  // namespace tamblo
