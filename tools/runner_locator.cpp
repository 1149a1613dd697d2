/*
 * Finds the plain runner from the tool's own path by trying a fixed list of places in order; the
 * first regular file wins, and a failed search throws a ToolError listing the paths tried.
 */
#include "runner_locator.h"

#include <sys/stat.h>

#include "script_source.h"

namespace tamblo {

std::vector<std::string> RunnerCandidates(const std::string& toolPath) {
  const size_t slash = toolPath.find_last_of("/\\");
  // Without a separator there is no folder to start from; the empty list makes FindRunner report
  // that instead of listing paths.
  if (slash == std::string::npos) return {};
  const std::string dir = toolPath.substr(0, slash + 1);
  return {dir + "tamblo.exe", dir + "../share/tamblo/tamblo.exe", dir + "../win/tamblo.exe"};
}

std::string FindRunner(const std::string& toolPath) {
  const std::vector<std::string> candidates = RunnerCandidates(toolPath);
  std::string looked;
  for (const std::string& path : candidates) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
    looked += "\n  " + path;
  }
  if (candidates.empty())
    throw ToolError("cannot tell where this tool is installed; name the runner with --runner FILE");
  throw ToolError("no runner found; looked at:" + looked + "\nname the runner with --runner FILE");
}

}  // namespace tamblo
