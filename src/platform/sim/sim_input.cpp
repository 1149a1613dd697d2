/*
 * Simulates keyboard, mouse, low-level hooks and the run-time lookup of BlockInput. A synthesized
 * key first updates the table of held keys, then types into the focused window, and lastly is
 * queued on the host so that the hooks see it at a later pump. Mouse calls change only the button
 * state, the event list and the cursor. The lookup calls hand out fixed values, and CallBlockInput
 * accepts just the address that GetProcAddress gives.
 */
#include "platform/sim/sim_input.h"

#include <algorithm>

#include "platform/sim/sim_host.h"

namespace tamblo {

namespace {

// Set-1 scan codes of the keys scripts commonly name.
uint32_t ScanCodeOf(uint32_t vk) {
  static const char kLetters[] =
      "\x1E\x30\x2E\x20\x12\x21\x22\x23\x17\x24\x25\x26\x32\x31\x18\x19\x10\x13\x1F\x14\x16\x2F\x11\x2D\x15\x2C";
  if (vk >= 'A' && vk <= 'Z') return static_cast<unsigned char>(kLetters[vk - 'A']);
  // The digits 1 to 9 run on from 0x02, so '3' gives 0x04 and '9' gives 0x0A; '0' comes after '9'
  // at 0x0B and not before '1', hence its own case.
  if (vk >= '1' && vk <= '9') return 0x02 + (vk - '1');
  if (vk == '0') return 0x0B;
  if (vk >= 0x70 && vk <= 0x79) return 0x3B + (vk - 0x70);  // F1..F10
  switch (vk) {
    case 0x7A: return 0x57;  // F11
    case 0x7B: return 0x58;  // F12
    case 0x08: return 0x0E;
    case 0x09: return 0x0F;
    case 0x0D: return 0x1C;
    case 0x10: return 0x2A;
    case 0x11: return 0x1D;
    case 0x12: return 0x38;
    case 0x14: return 0x3A;
    case 0x1B: return 0x01;
    case 0x20: return 0x39;
    default: return 0;
  }
}

// Changes ASCII letters only and leaves other bytes as they are, so module names compare without
// regard to case and independently of the locale.
std::string AsciiUpperCopy(ByteText t) {
  std::string out(t);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The bound user32 and its BlockInput, at the addresses a 32-bit process sees.
constexpr HandleValue kUser32 = 0x77D40000;
constexpr uintptr_t kBlockInput = 0x77D4A1B0;

}  // namespace

// ---- keys and typing ----

std::vector<uint8_t> SimInput::KeysDown() const {
  std::vector<uint8_t> out;
  for (size_t vk = 0; vk < keysDown_.size(); ++vk) {
    if (keysDown_[vk]) out.push_back(static_cast<uint8_t>(vk));
  }
  return out;
}

// Turns one key press into text. It reads the modifiers from keysDown_, so the caller must have
// recorded the key there first. Without a focused window that accepts text the key is dropped, and
// a key with no case below types nothing.
void SimInput::TypeKey(uint8_t vk) {
  SimWindow* target = windows_.Window(windows_.Focus());
  if (!target || !target->acceptsText) return;
  bool ctrl = keysDown_[0x11] || keysDown_[0xA2] || keysDown_[0xA3];
  bool shift = keysDown_[0x10];
  // While Ctrl is held no character is typed: Ctrl+V appends the clipboard text and other
  // combinations leave the text alone.
  if (ctrl) {
    if (vk == 'V') target->text += clipboard_.ClipboardText();
    return;
  }
  if (vk >= 'A' && vk <= 'Z') {
    // Letter key codes equal the upper-case ASCII codes, so Shift keeps the code and its absence
    // moves it to lower case: 0x41 becomes 'a'.
    target->text.push_back(static_cast<char>(shift ? vk : vk - 'A' + 'a'));
  } else if (vk >= '0' && vk <= '9') {
    target->text.push_back(static_cast<char>(vk));
  } else if (vk == 0x20) {
    target->text.push_back(' ');
  } else if (vk == 0x0D) {
    target->text += "\r\n";
  }
}

void SimInput::keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extraInfo) {
  core_.Record("keybd_event", vk, scan, flags, extraInfo);
  const bool down = !(flags & win::kKeyEventKeyUp);
  if (down) {
    keysDown_.set(vk);
    TypeKey(vk);
  } else {
    keysDown_.reset(vk);
  }
  if (hooks_.empty()) return;
  // The handles are copied now, at sending time. A hook installed before the pump is therefore not
  // in the list, and one removed by then is no longer in hooks_, so neither sees this key.
  host_.ScheduleAction(core_.Now(),
                       [this, vk, down, hooks = HookHandles()] { DeliverKeyToHooks(vk, down, true, &hooks); });
}

uint32_t SimInput::MapVirtualKeyA(uint32_t code, uint32_t mapType) {
  uint32_t result = mapType == win::kMapVkToVsc ? ScanCodeOf(code) : 0;
  core_.Record("MapVirtualKeyA", code, mapType);
  return result;
}

// ---- mouse and cursor ----

void SimInput::mouse_event(uint32_t flags, int32_t dx, int32_t dy, int32_t data, uintptr_t extraInfo) {
  // Movement is logged but leaves the cursor where it is; SetCursorPos moves it. Down is handled
  // before up for each button, so one call with both flags records a full click and ends with the
  // button released.
  core_.Record("mouse_event", flags, dx, dy, data, extraInfo);
  if (flags & win::kMouseLeftDown) {
    leftDown_ = true;
    buttonEvents_.push_back({'L', true, cursor_});
  }
  if (flags & win::kMouseLeftUp) {
    leftDown_ = false;
    buttonEvents_.push_back({'L', false, cursor_});
  }
  if (flags & win::kMouseRightDown) {
    rightDown_ = true;
    buttonEvents_.push_back({'R', true, cursor_});
  }
  if (flags & win::kMouseRightUp) {
    rightDown_ = false;
    buttonEvents_.push_back({'R', false, cursor_});
  }
}

bool SimInput::SetCursorPos(int32_t x, int32_t y) {
  core_.Record("SetCursorPos", x, y);
  // The desktop clips the cursor to the screen.
  const ScreenPoint size = screen_.Size();
  // On a screen 800 wide, x = 5000 becomes 799 and x = -3 becomes 0. The screen must be at least
  // one pixel each way, since std::clamp needs its lower bound not to exceed the upper.
  cursor_.x = std::clamp(x, 0, size.x - 1);
  cursor_.y = std::clamp(y, 0, size.y - 1);
  return true;
}

bool SimInput::GetCursorPos(ScreenPoint& point) {
  core_.Record("GetCursorPos");
  point = cursor_;
  return true;
}

// ---- hooks ----

std::vector<HandleValue> SimInput::HookHandles() const {
  std::vector<HandleValue> out;
  for (const auto& [handle, hook] : hooks_) out.push_back(handle);
  return out;
}

// Calls the hooks in ascending handle order and ignores what they return. The record lives on this
// stack frame, so a hook procedure may use the pointer only during its call.
void SimInput::DeliverKeyToHooks(uint32_t vk, bool down, bool injected, const std::vector<HandleValue>* only) {
  const uint32_t flags = (down ? 0u : win::kLlkhfUp) | (injected ? win::kLlkhfInjected : 0u);
  KeyboardHookRecord record{vk, 0, flags, static_cast<uint32_t>(core_.Now()), 0};
  // A copy: a hook procedure may unhook itself.
  const std::map<HandleValue, Hook> hooks = hooks_;
  for (const auto& [handle, hook] : hooks) {
    if (only && std::find(only->begin(), only->end(), handle) == only->end()) continue;
    hook.proc(hook.context, 0, down ? win::kWmKeyDown : win::kWmKeyUp, reinterpret_cast<intptr_t>(&record));
  }
}

HandleValue SimInput::SetWindowsHookExA(int idHook, LowLevelHookProc proc, void* context, HandleValue module,
                                        uint32_t threadId) {
  core_.Record("SetWindowsHookExA", idHook, module, threadId);
  // A refused hook gets handle 0, uses up no handle value and leaves no result in the log.
  if (refuseHooks_ || idHook != win::kWhKeyboardLl || !proc) return 0;
  const HandleValue h = core_.NewHandleValue();
  hooks_[h] = {proc, context};
  core_.Result(h);
  return h;
}

bool SimInput::UnhookWindowsHookEx(HandleValue hook) {
  core_.Record("UnhookWindowsHookEx", hook);
  return hooks_.erase(hook) != 0;
}

// ---- binding BlockInput ----

HandleValue SimInput::LoadLibraryA(ByteText name) {
  core_.Record("LoadLibraryA", name);
  // The binding switch acts here alone; GetModuleHandleA still finds the module while it is set.
  return bindingFails_ || AsciiUpperCopy(name) != "USER32.DLL" ? 0 : kUser32;
}

HandleValue SimInput::GetModuleHandleA(ByteText name) {
  core_.Record("GetModuleHandleA", name);
  return AsciiUpperCopy(name) == "USER32.DLL" ? kUser32 : 0;
}

uintptr_t SimInput::GetProcAddress(HandleValue module, ByteText name) {
  core_.Record("GetProcAddress", module, name);
  // Unlike the module name, the procedure name must match in case.
  return module == kUser32 && name == "BlockInput" ? kBlockInput : 0;
}

bool SimInput::CallBlockInput(uintptr_t proc, int32_t block) {
  core_.Record("BlockInput", proc, block);
  if (proc != kBlockInput) return false;
  // Any nonzero value blocks. The state is only kept for inspection: keybd_event and mouse_event
  // do not consult it.
  inputBlocked_ = block != 0;
  return true;
}

}  // namespace tamblo
