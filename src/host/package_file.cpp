#include "host/package_file.h"

#include <new>

#include "script/script_errors.h"

namespace tamblo {

namespace {

// Closes the file however the reading ends, an exception included.
struct FileCloser {
  Platform& platform;
  HandleValue file;
  ~FileCloser() { platform.CloseHandle(file); }
};

}  // namespace

bool LoadScriptPackage(Platform& platform, const std::string& path, ScriptPackage& package) {
  package.Clear();
  const HandleValue file = platform.CreateFileA(path, win::kGenericRead, win::kFileShareRead | win::kFileShareWrite,
                                                win::kOpenExisting, win::kFileAttributeNormal);
  if (file == win::kInvalidHandleValue) {
    const uint32_t error = platform.GetLastError();
    throw FileOpenError("Cannot open file \"" + platform.GetFullPathNameA(path) + "\". " +
                        platform.SystemErrorText(static_cast<int32_t>(error)));
  }
  FileCloser closer{platform, file};
  int64_t size = 0;
  if (!platform.GetFileSizeEx(file, size) || size < 4 || !platform.SetFilePointerEx(file, -4, win::kFileEnd))
    return false;
  char length[4];
  uint32_t got = 0;
  if (!platform.ReadFile(file, length, 4, got) || got != 4) return false;
  const int32_t n = PackageLengthOf(length);
  // A negative N or one beyond the file would move before its start:
  // nothing is taken.
  if (n <= 0 || n > size) return true;
  try {
    std::string taken(static_cast<size_t>(n), '\0');
    if (!platform.SetFilePointerEx(file, -static_cast<int64_t>(n), win::kFileEnd)) return true;
    size_t used = 0;
    while (used < taken.size()) {
      uint32_t chunk = 0;
      if (!platform.ReadFile(file, taken.data() + used, static_cast<uint32_t>(taken.size() - used), chunk) ||
          chunk == 0)
        break;
      used += chunk;
    }
    taken.resize(used);
    package.TakeText(std::move(taken));
  } catch (const std::bad_alloc&) {
    package.Clear();
    return false;
  }
  return true;
}

}  // namespace tamblo
