#include "sysops/power.h"

namespace tamblo {

bool SetNamedPrivilege(Platform& platform, std::string_view name, bool enable) {
  const HandleValue token = platform.OpenProcessToken(0x28);  // TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY
  if (token == 0) return false;
  bool result = false;
  TokenPrivilegeRecord request;
  request.PrivilegeCount = 1;
  if (platform.LookupPrivilegeValueA(name, request.Luid)) {
    request.Attributes = enable ? 2 : 0;  // SE_PRIVILEGE_ENABLED
    TokenPrivilegeRecord previous;
    uint32_t returnLength = 0;
    result = platform.AdjustTokenPrivileges(token, false, request, 16, previous, returnLength);
  }
  platform.CloseHandle(token);
  return result;
}

bool ExitWindowsWithPrivilege(Platform& platform, uint32_t flags) {
  if (!SetNamedPrivilege(platform, "SeShutdownPrivilege", true)) return false;
  const bool accepted = platform.ExitWindowsEx(flags, 0);
  SetNamedPrivilege(platform, "SeShutdownPrivilege", false);
  return accepted;
}

}  // namespace tamblo
