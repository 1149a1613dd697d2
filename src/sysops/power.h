// Shutdown and restart, with the shutdown privilege held for the request only.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace tamblo {

inline constexpr uint32_t kEwxReboot = 2;
inline constexpr uint32_t kEwxPowerOff = 8;

bool SetNamedPrivilege(const Desktop& desktop, std::string_view name, bool enable);
bool ExitWindowsWithPrivilege(const Desktop& desktop, uint32_t flags);

}  // namespace tamblo
