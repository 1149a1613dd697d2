#include "host/package_file.h"

#include <new>

#include "script/package_end.h"
#include "script/script_errors.h"

namespace tamblo {

namespace {

// Closes the file however the reading ends, an exception included.
struct FileCloser {
  FileService& files;
  HandleValue file;
  ~FileCloser() { files.CloseHandle(file); }
};

// Up to `length` bytes from `offset`, with one move of the file pointer and
// reads until they are there or the file gives no more: how many arrived,
// or -1 when the file pointer could not move there.
int64_t ReadFrom(FileService& files, HandleValue file, uint64_t offset, char* out, uint32_t length) {
  if (!files.SetFilePointerEx(file, static_cast<int64_t>(offset), win::kFileBegin)) return -1;
  uint32_t used = 0;
  while (used < length) {
    uint32_t chunk = 0;
    if (!files.ReadFile(file, out + used, length - used, chunk) || chunk == 0) break;
    used += chunk;
  }
  return used;
}

// The open file as the package-end rule reads it: only the ranges it asks for.
class OpenFileBytes final : public FileBytes {
 public:
  OpenFileBytes(FileService& files, HandleValue file, int64_t size) : files_(files), file_(file), size_(size) {}
  uint64_t Size() const override { return static_cast<uint64_t>(size_); }
  bool ReadAt(uint64_t offset, char* out, uint32_t length) const override {
    return ReadFrom(files_, file_, offset, out, length) == length;
  }

 private:
  FileService& files_;
  HandleValue file_;
  int64_t size_;
};

}  // namespace

bool LoadScriptPackage(const Desktop& desktop, const std::string& path, ScriptPackage& package) {
  return LoadScriptPackage(desktop, desktop.files.AnsiToUtf16(path), package);
}

bool LoadScriptPackage(const Desktop& desktop, const std::u16string& path, ScriptPackage& package) {
  package.Clear();
  FileService& files = desktop.files;
  const HandleValue file =
      files.CreateFileW(path, win::kGenericRead, kPackageShareMode, win::kOpenExisting, win::kFileAttributeNormal);
  if (file == win::kInvalidHandleValue) {
    const uint32_t error = files.GetLastError();
    // The message is text of the code page, as every message of the runner's.
    throw FileOpenError("Cannot open file \"" + files.GetFullPathNameA(files.Utf16ToAnsi(path)) + "\". " +
                        files.SystemErrorText(static_cast<int32_t>(error)));
  }
  FileCloser closer{files, file};
  int64_t size = 0;
  if (!files.GetFileSizeEx(file, size) || size < 4) return false;
  // A signed file's trailer ends where its certificate table begins.
  const OpenFileBytes bytes(files, file, size);
  const int64_t end = static_cast<int64_t>(FindPackageEnd(bytes).end);
  char length[4];
  if (end < 4 || !bytes.ReadAt(static_cast<uint64_t>(end - 4), length, 4)) return false;
  const int32_t n = PackageLengthOf(length);
  // A negative N or one beyond the trailer's end would move before the
  // file's start: nothing is taken.
  if (n <= 0 || n > end) return true;
  try {
    std::string taken(static_cast<size_t>(n), '\0');
    const int64_t got = ReadFrom(files, file, static_cast<uint64_t>(end - n), taken.data(), static_cast<uint32_t>(n));
    if (got < 0) return true;
    taken.resize(static_cast<size_t>(got));
    package.TakeText(std::move(taken));
  } catch (const std::bad_alloc&) {
    package.Clear();
    return false;
  }
  return true;
}

}  // namespace tamblo
