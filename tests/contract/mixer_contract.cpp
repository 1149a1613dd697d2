// The audio mixer as the volume statements use it: the device count, an
// open of a device that is not there, the master line, its volume control
// and the control's value, and the close. With no device, every call on a
// mixer that is not open fails with the documented codes; the runner's
// volume read then gives nothing.
#include <initializer_list>
#include <optional>

#include "contract.h"
#include "sysops/volume.h"

namespace tamblo::contract {

namespace {

// MMRESULT codes.
constexpr uint32_t kNoError = 0, kBadDeviceId = 2, kInvalidHandle = 5, kInvalidControl = 1025;
// What the volume operations pass: the speakers line by component type,
// its one volume control by type, the value.
constexpr uint32_t kSpeakers = 4, kVolumeControl = 0x50030001;
// The first two tell a query which field of its record is the search key: the component type for a
// line, the control type for a control.
constexpr uint32_t kLineByComponentType = 3, kControlByType = 2, kValueFlags = 0;
// A handle value no open gave: what a failed open must not leave behind.
constexpr HandleValue kNeverOpened = 0x5A5A;

// The outcome of one case. The text is filled in whether the case passes or not, since
// RunMixerContract puts it after the case's name either way.
struct Seen {
  bool ok;
  std::string seen;
};

// Joins codes for a report line: {0, 5} becomes "0, 5". The separator depends on the text being
// empty, which holds for the first code alone.
std::string Codes(std::initializer_list<uint32_t> codes) {
  std::string out;
  for (uint32_t c : codes) out += (out.empty() ? "" : ", ") + std::to_string(c);
  return out;
}

// The record is both question and answer: the component type goes in, and on success dwLineID
// comes back for VolumeControl to use.
uint32_t LineInfo(MixerService& mixer, HandleValue h, MixerLineRecord& line) {
  line.dwComponentType = kSpeakers;
  return mixer.mixerGetLineInfoA(h, line, kLineByComponentType);
}

// Asks for a single control of the given line; on success the caller takes dwControlID from the
// record. cbmxctrl must match the size of one ANSI MIXERCONTROL structure, which is 148 bytes.
uint32_t VolumeControl(MixerService& mixer, HandleValue h, uint32_t lineId, MixerLineControlsRecord& controls) {
  controls.dwLineID = lineId;
  controls.dwControlType = kVolumeControl;
  controls.cControls = 1;
  controls.cbmxctrl = 148;
  return mixer.mixerGetLineControlsA(h, controls, kControlByType);
}

// One channel with a 4-byte value means a single 32-bit number for the whole line, whatever its
// channel count. The same record serves for writing and reading; a reader passes 0 and finds the
// answer in dwValue.
MixerControlDetailsRecord Details(uint32_t controlId, uint32_t value) {
  MixerControlDetailsRecord d;
  d.dwControlID = controlId;
  d.cChannels = 1;
  d.cbDetails = 4;
  d.dwValue = value;
  return d;
}

// The handle starts as a value that is not zero, so finding zero afterwards proves that the failed
// open cleared it.
Seen OpenFails(MixerService& mixer, uint32_t device) {
  HandleValue h = kNeverOpened;
  const uint32_t r = mixer.mixerOpen(h, device, 0, 0, 0);
  // An open that should have failed is closed again, so that it does not stay open into later
  // cases.
  if (r == kNoError) mixer.mixerClose(h);
  return {r == kBadDeviceId && h == 0, "returned " + Codes({r}) + (h == 0 ? ", no handle" : ", a handle")};
}

// Each call on a mixer that is not open, by a zero handle and by one that
// was never given out.
Seen CallsOnNoMixerFail(MixerService& mixer, uint32_t (*call)(MixerService&, HandleValue)) {
  // The call is a plain function pointer, so the lambdas passed in cannot capture. They build
  // their record inside, which gives the second call a fresh one instead of what the first left.
  const uint32_t zero = call(mixer, 0), never = call(mixer, kNeverOpened);
  return {zero == kInvalidHandle && never == kInvalidHandle, "returned " + Codes({zero, never})};
}

// What a case needs before it runs; RunMixerContract turns it into a device count of 0 or 1.
enum class Devices { None, One };

// One row of the table. Its function returns a verdict instead of reporting, so that naming,
// skipping and device setup stay in RunMixerContract.
struct MixerCase {
  const char* name;
  Devices devices;
  const char* modelOnly;  // why the real desktop cannot show it, or nullptr
  Seen (*run)(const Desktop& desktop);
};

const char kNoDeviceMade[] = "a real desktop's audio devices cannot be made, and Wine here has none";

// The rows run in this order against the same desktop, so a row that opens a mixer or activates an
// endpoint volume must give it back before it returns.
const MixerCase kCases[] = {
    {"no device: mixerGetNumDevs counts none", Devices::None, nullptr,
     [](const Desktop& desktop) -> Seen {
       const uint32_t n = desktop.mixer.mixerGetNumDevs();
       return {n == 0, Codes({n}) + " devices"};
     }},
    {"no device: mixerOpen of device 0 is MMSYSERR_BADDEVICEID and gives no handle", Devices::None, nullptr,
     [](const Desktop& desktop) { return OpenFails(desktop.mixer, 0); }},
    {"no device: so is mixerOpen of device 1", Devices::None, nullptr,
     [](const Desktop& desktop) { return OpenFails(desktop.mixer, 1); }},
    {"no device: mixerGetLineInfoA of no open mixer is MMSYSERR_INVALHANDLE", Devices::None, nullptr,
     [](const Desktop& desktop) {
       return CallsOnNoMixerFail(desktop.mixer, [](MixerService& m, HandleValue h) {
         MixerLineRecord line;
         return LineInfo(m, h, line);
       });
     }},
    {"no device: mixerGetLineControlsA of no open mixer is MMSYSERR_INVALHANDLE", Devices::None, nullptr,
     [](const Desktop& desktop) {
       return CallsOnNoMixerFail(desktop.mixer, [](MixerService& m, HandleValue h) {
         MixerLineControlsRecord controls;
         // No line was looked up, so this id stands for none; the expected code concerns the
         // handle, not the line.
         return VolumeControl(m, h, 0xFFFF0000, controls);
       });
     }},
    {"no device: mixerGetControlDetailsA of no open mixer is MMSYSERR_INVALHANDLE", Devices::None, nullptr,
     [](const Desktop& desktop) {
       return CallsOnNoMixerFail(desktop.mixer, [](MixerService& m, HandleValue h) {
         MixerControlDetailsRecord d = Details(7, 0);
         return m.mixerGetControlDetailsA(h, d, kValueFlags);
       });
     }},
    {"no device: mixerSetControlDetails of no open mixer is MMSYSERR_INVALHANDLE", Devices::None, nullptr,
     [](const Desktop& desktop) {
       return CallsOnNoMixerFail(desktop.mixer, [](MixerService& m, HandleValue h) {
         MixerControlDetailsRecord d = Details(7, 100);
         return m.mixerSetControlDetails(h, d, kValueFlags);
       });
     }},
    {"no device: mixerClose of a handle never opened is MMSYSERR_INVALHANDLE", Devices::None,
     "Wine's mixerClose returns 0 for any handle; Windows documents MMSYSERR_INVALHANDLE",
     [](const Desktop& desktop) {
       return CallsOnNoMixerFail(desktop.mixer, [](MixerService& m, HandleValue h) { return m.mixerClose(h); });
     }},
    {"no device: no endpoint volume is activated, and none is given", Devices::None, nullptr,
     [](const Desktop& desktop) -> Seen {
       HandleValue volume = kNeverOpened;
       const int32_t hr = desktop.mixer.ActivateEndpointVolume(volume);
       if (hr == 0) desktop.mixer.ReleaseEndpointVolume(volume);
       // An HRESULT failure has its top bit set and is negative as a signed number: 0x80004005
       // shows as -2147467259.
       return {hr < 0 && volume == 0, "returned " + std::to_string(hr) + (volume == 0 ? ", no object" : ", an object")};
     }},
    {"no device: a volume step changes nothing and asks nothing", Devices::None, nullptr,
     [](const Desktop& desktop) -> Seen {
       // The step's own outcome is not looked at; the case rests on there still being no level to
       // read afterwards.
       VolumeUpFast(desktop);
       const std::optional<uint16_t> level = GetMasterVolume(desktop, 0);
       return {!level, level ? "level " + std::to_string(*level) : "no level"};
     }},
    {"no device: the runner's volume read gives no level", Devices::None, nullptr,
     [](const Desktop& desktop) -> Seen {
       const std::optional<uint16_t> level = GetMasterVolume(desktop, 0);
       return {!level, level ? "level " + std::to_string(*level) : "no level"};
     }},

    {"one device: mixerGetNumDevs counts it", Devices::One, kNoDeviceMade,
     [](const Desktop& desktop) -> Seen {
       const uint32_t n = desktop.mixer.mixerGetNumDevs();
       return {n == 1, Codes({n}) + " devices"};
     }},
    {"one device: mixerOpen of device 1 is MMSYSERR_BADDEVICEID and gives no handle", Devices::One, kNoDeviceMade,
     [](const Desktop& desktop) { return OpenFails(desktop.mixer, 1); }},
    {"one device: open, the speakers line, its volume control, a value set and read back, close", Devices::One,
     kNoDeviceMade,
     [](const Desktop& desktop) -> Seen {
       HandleValue h = kNeverOpened;
       const uint32_t open = desktop.mixer.mixerOpen(h, 0, 0, 0, 0);
       // Without a handle the remaining calls would only add errors that hide the real cause.
       if (open != kNoError) return {false, "mixerOpen returned " + Codes({open})};
       MixerLineRecord line;
       MixerLineControlsRecord controls;
       // The two initializers run in order, so dwLineID is already filled in when VolumeControl
       // reads it.
       const uint32_t info = LineInfo(desktop.mixer, h, line),
                      found = VolumeControl(desktop.mixer, h, line.dwLineID, controls);
       // The record for reading starts at 0, so 0x1234 (4660 in the report) can only have come
       // from the mixer.
       MixerControlDetailsRecord set = Details(controls.dwControlID, 0x1234), get = Details(controls.dwControlID, 0);
       const uint32_t wrote = desktop.mixer.mixerSetControlDetails(h, set, kValueFlags);
       const uint32_t read = desktop.mixer.mixerGetControlDetailsA(h, get, kValueFlags);
       // No earlier failure returns before this close, so the handle is given back and the report
       // can list all six codes.
       const uint32_t closed = desktop.mixer.mixerClose(h);
       return {h != 0 && h != kNeverOpened && info == kNoError && found == kNoError && wrote == kNoError &&
                   read == kNoError && get.dwValue == 0x1234 && closed == kNoError,
               "open, line, control, set, get, close returned " + Codes({open, info, found, wrote, read, closed}) +
                   "; value read " + std::to_string(get.dwValue)};
     }},
    {"one device: a control the line lacks is MIXERR_INVALCONTROL", Devices::One, kNoDeviceMade,
     [](const Desktop& desktop) -> Seen {
       HandleValue h = 0;
       if (desktop.mixer.mixerOpen(h, 0, 0, 0, 0) != kNoError) return {false, "mixerOpen failed"};
       MixerLineRecord line;
       MixerLineControlsRecord controls;
       LineInfo(desktop.mixer, h, line);
       VolumeControl(desktop.mixer, h, line.dwLineID, controls);
       // Moves 1000 past the id the mixer gave, to one the line does not have: a control 1 would
       // become 1001.
       MixerControlDetailsRecord get = Details(controls.dwControlID + 1000, 0),
                                 set = Details(controls.dwControlID + 1000, 5);
       const uint32_t read = desktop.mixer.mixerGetControlDetailsA(h, get, kValueFlags);
       const uint32_t wrote = desktop.mixer.mixerSetControlDetails(h, set, kValueFlags);
       desktop.mixer.mixerClose(h);
       return {read == kInvalidControl && wrote == kInvalidControl, "get, set returned " + Codes({read, wrote})};
     }},
    {"one device: a closed mixer is open no more", Devices::One, kNoDeviceMade,
     [](const Desktop& desktop) -> Seen {
       HandleValue h = 0;
       if (desktop.mixer.mixerOpen(h, 0, 0, 0, 0) != kNoError) return {false, "mixerOpen failed"};
       const uint32_t closed = desktop.mixer.mixerClose(h);
       MixerLineRecord line;
       // The old handle value is used on purpose. The expected codes are 0 for the first close,
       // then 5 for the line query and 5 for the second close.
       const uint32_t info = LineInfo(desktop.mixer, h, line), again = desktop.mixer.mixerClose(h);
       return {closed == kNoError && info == kInvalidHandle && again == kInvalidHandle,
               "close, line, close returned " + Codes({closed, info, again})};
     }},
    {"one device: the endpoint volume, set and read back as a scalar, released", Devices::One, kNoDeviceMade,
     [](const Desktop& desktop) -> Seen {
       HandleValue volume = 0;
       const int32_t hr = desktop.mixer.ActivateEndpointVolume(volume);
       if (hr != 0) return {false, "ActivateEndpointVolume returned " + std::to_string(hr)};
       // Outside the scalar range of 0 to 1, so a read that wrote nothing fails the check and
       // shows as -1 in the report.
       float level = -1.0f;
       const int32_t set = desktop.mixer.SetMasterVolumeLevelScalar(volume, 0.25f);
       const int32_t get = desktop.mixer.GetMasterVolumeLevelScalar(volume, level);
       desktop.mixer.ReleaseEndpointVolume(volume);
       // A tolerance of 0.001 on each side, because the level may come back with a small rounding
       // error.
       return {set == 0 && get == 0 && level > 0.249f && level < 0.251f, "set, get returned " + std::to_string(set) +
                                                                             ", " + std::to_string(get) +
                                                                             "; level read " + std::to_string(level)};
     }},
    {"one device: a volume step moves the endpoint volume by its step", Devices::One, kNoDeviceMade,
     [](const Desktop& desktop) -> Seen {
       HandleValue volume = 0;
       if (desktop.mixer.ActivateEndpointVolume(volume) != 0) return {false, "no endpoint volume"};
       desktop.mixer.SetMasterVolumeLevelScalar(volume, 0.5f);
       VolumeDownFast(desktop);  // 2000 of 65535
       float level = -1.0f;
       // Read through the object activated before the step, which shows that the step reached the
       // same endpoint.
       desktop.mixer.GetMasterVolumeLevelScalar(volume, level);
       desktop.mixer.ReleaseEndpointVolume(volume);
       // Adding 0.5 rounds to the nearest step where plain truncation could land one too low. The
       // start of 0.5 is 32767.5, which rounds to 32768, so after the step 30768 is expected.
       const auto at = static_cast<int32_t>(level * 65535.0f + 0.5f);
       return {at == 32768 - 2000, "level " + std::to_string(at) + " of 65535"};
     }},
    {"one device: the runner's volume, set and read back", Devices::One, kNoDeviceMade,
     [](const Desktop& desktop) -> Seen {
       SetMasterVolume(desktop, 0, 4321);
       const std::optional<uint16_t> level = GetMasterVolume(desktop, 0);
       // An empty optional never equals a number, so a missing level fails here without being
       // dereferenced.
       return {level == 4321, level ? "level " + std::to_string(*level) : "no level"};
     }},
};

}  // namespace

// Takes each row through the same path: skip it if this desktop cannot show it, set up the
// devices, run it, report. A skipped row is still reported with its reason, so it does not vanish
// from the results.
void RunMixerContract(Desk& desk, Report& report) {
  for (const MixerCase& c : kCases) {
    const std::string what = std::string("mixer: ") + c.name;
    // Decided before the devices are touched, so a real desktop is not asked to change them for a
    // row it would skip anyway.
    if (c.modelOnly && !desk.Simulated()) {
      report.Skip(what, c.modelOnly);
      continue;
    }
    // A refusal is a skip and not a failure, since it speaks of the machine and not of the mixer
    // calls. The reason depends on the direction: a device that is present, or one that cannot be
    // made.
    if (!desk.SetMixerDevices(c.devices == Devices::None ? 0 : 1)) {
      report.Skip(what, c.devices == Devices::None ? "this machine has an audio device" : kNoDeviceMade);
      continue;
    }
    const Seen seen = c.run(desk.Desktop());
    report.Check(seen.ok, what + ": " + seen.seen);
  }
}

}  // namespace tamblo::contract
