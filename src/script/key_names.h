// Key and modifier names of scripts and the package header.
#pragma once

#include <cstdint>
#include <string_view>

namespace tamblo {

// The result for a name that is no key name. It differs from 0, which means
// "any key" to the key-press trigger, and from every virtual-key code, so
// callers can tell it apart: the hotkey registration skips it (the hotkey
// never arrives), the keyboard statement sends nothing for it.
inline constexpr int32_t kNoKeyCode = -1;
// The result for a text that is no modifier name.
inline constexpr int32_t kNoModifierFlag = -1;

// Win32 virtual-key code of a key name (exact, case-sensitive), or kNoKeyCode.
int32_t KeyNameToVk(std::string_view name);
// The first key name that KeyNameToVk maps to `vk` ("CONTROL", "A", "F5"),
// or an empty text when no name gives it.
std::string_view VkToKeyName(int32_t vk);
// Hotkey modifier flag of "CTRL" (2), "SHIFT" (4) or "ALT" (1), or kNoModifierFlag.
int32_t ModifierNameToFlag(std::string_view name);

}  // namespace tamblo
