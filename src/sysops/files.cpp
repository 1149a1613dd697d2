/*
 * Runs file copies, moves, deletions and renames through the shell and reads where a shortcut
 * points. DeleteFiles handles all four operations: it fills one request, may send it early for
 * drives or patterns, then checks what the source is and sends it a last time for the result.
 * ResolveShortcut creates a shell link, loads the file into it through a second interface,
 * resolves it and only then asks for the path.
 */
#include "sysops/files.h"

#include <exception>

#include "script/script_errors.h"

namespace tamblo {

namespace {

constexpr uint32_t kFoMove = 1, kFoCopy = 2, kFoDelete = 3, kFoRename = 4;

bool FileAt(const Desktop& desktop, std::string_view path) {
  const uint32_t a = desktop.files.GetFileAttributesA(path);
  return a != win::kInvalidFileAttributes && (a & win::kFileAttributeDirectory) == 0;
}

bool DirectoryAt(const Desktop& desktop, std::string_view path) {
  const uint32_t a = desktop.files.GetFileAttributesA(path);
  // A missing path must be ruled out first: the invalid value has all bits set and would pass the
  // directory test.
  return a != win::kInvalidFileAttributes && (a & win::kFileAttributeDirectory) != 0;
}

std::string Buffer(std::string_view text) {
  // The shell reads a list of names ended by two zero bytes; the fill supplies them as long as
  // text has at most 1023 bytes, which DeleteFiles checks beforehand.
  std::string buffer(kFileOpBufferBytes, '\0');
  buffer.replace(0, text.size(), text);
  return buffer;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Releases a COM object on every way out.
struct ComObject {
  FileService& files;
  HandleValue object = 0;
  ~ComObject() {
    // An object still 0 was never obtained. The struct must not be copied, since each copy would
    // release the same object.
    if (object != 0) files.Release(object);
  }
};

[[noreturn]] void RaiseShellObjectError(FileService& files, int32_t hr) {
  std::string text = files.SystemErrorText(hr);
  if (text.empty()) {
    static const char kHex[] = "0123456789abcdef";
    text = "OLE error ";
    for (int shift = 28; shift >= 0; shift -= 4) text.push_back(kHex[(static_cast<uint32_t>(hr) >> shift) & 0xF]);
  }
  throw ShellObjectError(text);
}

}  // namespace

std::string_view DirectoryPart(std::string_view path) {
  size_t end = 0;
  // Scans forward because the second byte of a character can equal a backslash, and only the lead
  // byte before it tells. "C:\dir\a.txt" gives its first 7 bytes.
  for (size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < path.size()) {
      ++i;
    } else if (c == '\\' || c == ':') {
      end = i + 1;
    }
  }
  return path.substr(0, end);
}

bool DeleteFiles(const Desktop& desktop, std::string_view source, std::string_view destination, int32_t kind,
                 int32_t operation) {
  bool result = false;
  try {
    if (source.size() > kFileOpBufferBytes - 2 || destination.size() > kFileOpBufferBytes - 2) return false;
    FileOperationRequest request;
    bool expandedDrives = false;
    request.hwnd = desktop.host.HostWindow();
    request.from = Buffer(source);
    request.to = Buffer(destination);
    request.fFlags = kFileOpFlags;
    switch (operation) {
      case kFileCopy:
      case kFileMove:
        request.hasProgressTitle = true;
        request.lpszProgressTitle = "正在拷贝数据文件...";
        request.wFunc = operation == kFileCopy ? kFoCopy : kFoMove;
        break;
      case kFileDelete:
        request.hasProgressTitle = true;
        request.lpszProgressTitle = "正在删除数据文件...";
        if (source.substr(0, 2) == "?:") {
          expandedDrives = true;
          // Drive expansion: the file on every present drive, in letter order.
          const uint32_t drives = desktop.files.GetLogicalDrives();
          for (int drive = 0; drive < 26; ++drive) {
            if ((drives & (1u << drive)) == 0) continue;
            std::string candidate(source);
            candidate[0] = static_cast<char>('A' + drive);
            if (!FileAt(desktop, candidate)) continue;
            request.from = Buffer(candidate);
            request.wFunc = kFoDelete;
            // The shell writes this field, and the same request is used again for the next drive.
            request.fAnyOperationsAborted = false;
            // A drive that fails does not stop the ones after it.
            try {
              desktop.files.SHFileOperationA(request);
            } catch (const std::exception&) {
            }
          }
        } else {
          request.wFunc = kFoDelete;
        }
        break;
      case kFileRename:
        // The views point into lowered temporaries that live only to the end of this condition, so
        // they cannot be kept in variables.
        if (DirectoryPart(AsciiLower(source)) != DirectoryPart(AsciiLower(destination))) {
          desktop.dialogs.MessageBoxA(desktop.host.HostWindow(), "文件夹制定路径不一致！", "注意",
                                      win::kMbIconInformation | win::kMbOk);
          return false;
        }
        request.wFunc = kFoRename;
        break;
      default: return false;
    }
    // A pattern is expanded by the shell. After a drive expansion the "?"
    // of "?:" would make this call too, with the last candidate again (a
    // second deletion of a file already gone, for which the shell shows an
    // error box that holds the run) or with the "?:" text and operation 0:
    // it adds nothing, so it is not made.
    if (!expandedDrives && source.find_first_of("*?") != std::string_view::npos) {
      request.fAnyOperationsAborted = false;
      // The return value is dropped; only the last call sets the result.
      desktop.files.SHFileOperationA(request);
    }
    // Another kind skips both tests. They come after the early calls, so false does not mean that
    // nothing was done.
    if (kind == kMustBeDirectory && !DirectoryAt(desktop, source)) return false;
    if (kind == kMustBeFile && !FileAt(desktop, source)) return false;
    result = desktop.files.SHFileOperationA(request) == 0;
  } catch (const std::exception&) {
    // Errors end the operation quietly.
  }
  return result;
}

void ResolveShortcut(const Desktop& desktop, std::string_view linkPath, std::string& target) {
  ComObject link{desktop.files};
  int32_t hr = desktop.files.CoCreateShellLink(link.object);
  if (hr < 0) RaiseShellObjectError(desktop.files, hr);
  ComObject file{desktop.files};
  hr = desktop.files.QueryPersistFile(link.object, file.object);
  if (hr < 0) RaiseShellObjectError(desktop.files, hr);
  const std::u16string widePath = desktop.files.AnsiToUtf16(linkPath);
  // Set before the steps that can fail, so each early return below leaves this text; the throws
  // above leave target as it was.
  target = kUnresolvedLink;
  if (desktop.files.PersistFileLoad(file.object, widePath, 0) < 0) return;
  if (desktop.files.ShellLinkResolve(link.object, desktop.dialogs.GetActiveWindow(), 8) < 0) return;
  std::string path;
  if (desktop.files.ShellLinkGetPath(link.object, path, 261, 2) < 0) return;
  // Without a zero byte find gives npos and the whole path is kept.
  target = path.substr(0, path.find('\0'));
}

}  // namespace tamblo
