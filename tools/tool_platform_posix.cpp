/*
 * Creates temporary files with mkstemp and finds the tool's own path through the /proc/self/exe
 * link.
 */
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "script_source.h"
#include "tool_platform.h"

namespace tamblo {

std::string WriteTempFile(const std::string& bytes) {
  const char* dir = getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/tamblo-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) throw ToolError("cannot create a temporary file in " + path);
  bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  // close comes first in the condition so that it runs even after a failed write.
  ok = close(fd) == 0 && ok;
  if (!ok) {
    remove(path.c_str());
    throw ToolError("cannot write the temporary file " + path);
  }
  return path;
}

std::string ToolExecutablePath() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink cuts a long path silently, so a completely filled buffer counts as failure.
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer)) return "";
  return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace tamblo
