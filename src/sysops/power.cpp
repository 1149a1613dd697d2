/*
 * Switches a named privilege on the process token and uses that to ask the system for a shutdown
 * or restart.
 */
#include "sysops/power.h"

namespace tamblo {

bool SetNamedPrivilege(const Desktop& desktop, std::string_view name, bool enable) {
  const HandleValue token = desktop.system.OpenProcessToken(0x28);  // TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY
  if (token == 0) return false;
  bool result = false;
  TokenPrivilegeRecord request;
  request.PrivilegeCount = 1;
  if (desktop.system.LookupPrivilegeValueA(name, request.Luid)) {
    request.Attributes = enable ? 2 : 0;  // SE_PRIVILEGE_ENABLED
    TokenPrivilegeRecord previous;
    uint32_t returnLength = 0;
    result = desktop.system.AdjustTokenPrivileges(token, false, request, 16, previous, returnLength);
  }
  // Reached whether or not the lookup worked, so an opened token is closed either way.
  desktop.system.CloseHandle(token);
  return result;
}

bool ExitWindowsWithPrivilege(const Desktop& desktop, uint32_t flags) {
  if (!SetNamedPrivilege(desktop, "SeShutdownPrivilege", true)) return false;
  const bool accepted = desktop.system.ExitWindowsEx(flags, 0);
  // Runs even when the request was refused; its own outcome does not change what is returned.
  SetNamedPrivilege(desktop, "SeShutdownPrivilege", false);
  return accepted;
}

}  // namespace tamblo
