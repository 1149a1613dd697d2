#include "host/package_file.h"

#include <new>

#include "script/script_errors.h"

namespace tamblo {

namespace {

// Closes the file however the reading ends, an exception included.
struct FileCloser {
  FileService& files;
  HandleValue file;
  ~FileCloser() { files.CloseHandle(file); }
};

}  // namespace

bool LoadScriptPackage(const Desktop& desktop, const std::string& path, ScriptPackage& package) {
  package.Clear();
  FileService& files = desktop.files;
  const HandleValue file = files.CreateFileA(path, win::kGenericRead, win::kFileShareRead | win::kFileShareWrite,
                                             win::kOpenExisting, win::kFileAttributeNormal);
  if (file == win::kInvalidHandleValue) {
    const uint32_t error = files.GetLastError();
    throw FileOpenError("Cannot open file \"" + files.GetFullPathNameA(path) + "\". " +
                        files.SystemErrorText(static_cast<int32_t>(error)));
  }
  FileCloser closer{files, file};
  int64_t size = 0;
  if (!files.GetFileSizeEx(file, size) || size < 4 || !files.SetFilePointerEx(file, -4, win::kFileEnd)) return false;
  char length[4];
  uint32_t got = 0;
  if (!files.ReadFile(file, length, 4, got) || got != 4) return false;
  const int32_t n = PackageLengthOf(length);
  // A negative N or one beyond the file would move before its start:
  // nothing is taken.
  if (n <= 0 || n > size) return true;
  try {
    std::string taken(static_cast<size_t>(n), '\0');
    if (!files.SetFilePointerEx(file, -static_cast<int64_t>(n), win::kFileEnd)) return true;
    size_t used = 0;
    while (used < taken.size()) {
      uint32_t chunk = 0;
      if (!files.ReadFile(file, taken.data() + used, static_cast<uint32_t>(taken.size() - used), chunk) || chunk == 0)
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
