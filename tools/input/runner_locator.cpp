/*
 * Turns the tool's own path into candidate paths by text alone, then tests them on disk in order.
 */
#include "runner_locator.h"

#include "tools/os/tool_error.h"
#include "tools/os/tool_platform.h"

namespace tamblo {

std::vector<std::string> RunnerCandidates(const std::string& toolPath) {
  const size_t slash = toolPath.find_last_of("/\\");
  if (slash == std::string::npos) return {};
  // The separator is kept: "bin/tamblo" gives "bin/", and so "bin/../share/tamblo/tamblo.exe".
  const std::string dir = toolPath.substr(0, slash + 1);
  return {dir + "tamblo.exe", dir + "../share/tamblo/tamblo.exe", dir + "../win/tamblo.exe"};
}

std::string FindRunner(const std::string& toolPath) {
  const std::vector<std::string> candidates = RunnerCandidates(toolPath);
  std::string looked;
  for (const std::string& path : candidates) {
    if (IsRegularFile(path)) return path;
    looked += "\n  " + path;
  }
  // Without a folder part the loop never ran and `looked` is empty, so this message lists no
  // places.
  if (candidates.empty()) throw ToolError(U8(u8"不知道本工具装在哪里；请用 --runner FILE 指定运行程序"));
  throw ToolError(U8(u8"找不到运行程序；找过：") + looked + U8(u8"\n请用 --runner FILE 指定运行程序"));
}

}  // namespace tamblo
