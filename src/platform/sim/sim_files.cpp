/*
 * Answers file, shell and shortcut calls from in-memory maps instead of a disk. FullPath turns the
 * caller's path into the absolute key under which files_ holds attributes and fileBytes_ holds
 * contents, so set-up and calls meet on the same entry. Opening a file yields a handle whose path
 * and position live in openFiles_, and the size, seek and read calls work through that entry until
 * CloseHandle drops it; a failed open, size, seek or read leaves its reason in lastError_ for
 * GetLastError. A shortcut is read in order: create the link, query its persist-file interface,
 * load, then resolve or get the path.
 */
#include "platform/sim/sim_files.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace tamblo {

namespace {

// Position just after the last backslash that is not the second byte of a
// double-byte character; 0 when there is none.
size_t AfterLastBackslash(std::string_view path) {
  size_t after = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    // A lead byte takes the next byte with it, so the pair 0x83 0x5C counts as one character and
    // not as a separator. A lead byte at the very end has no partner and is passed over alone.
    if (IsLeadByte(path[i]) && i + 1 < path.size()) {
      ++i;
    } else if (path[i] == '\\') {
      after = i + 1;
    }
  }
  return after;
}

// Both texts case-folded already.
bool GlobMatch(std::string_view pattern, std::string_view name) {
  // An used-up pattern matches just a used-up name, so "a" does not match "ab".
  if (pattern.empty()) return name.empty();
  // A star either stands for nothing and is dropped, or swallows one byte of the name and stays.
  // For "*.log" and "a.log" it swallows "a", is then dropped, and ".log" is compared byte by byte.
  // "*.*" gets no special treatment: the name must contain a dot.
  if (pattern[0] == '*')
    return GlobMatch(pattern.substr(1), name) || (!name.empty() && GlobMatch(pattern, name.substr(1)));
  if (name.empty()) return false;
  if (pattern[0] != '?' && pattern[0] != name[0]) return false;
  return GlobMatch(pattern.substr(1), name.substr(1));
}

}  // namespace

// ---- files ----

void SimFiles::AddFile(const std::string& path, uint32_t attributes) {
  // The folders are entered with emplace, which keeps the attributes of a folder already there,
  // while the path itself is assigned and takes the new attributes.
  const std::string full = FullPath(path);
  // Every folder on the way after the drive's root: "C:\\a\\b.txt" makes "C:\\a".
  for (size_t i = 3; i + 1 < full.size(); ++i) {
    if (IsLeadByte(full[i])) {
      ++i;  // its second byte may be 0x5C, which is no backslash
    } else if (full[i] == '\\') {
      files_.emplace(full.substr(0, i), win::kFileAttributeDirectory);
    }
  }
  files_[full] = attributes;
  // Adding a path again empties it, since a file without an entry in fileBytes_ has size 0.
  fileBytes_.erase(full);
}

void SimFiles::AddFileWithBytes(const std::string& path, std::string bytes) {
  // AddFile has to come first because it erases any bytes held for the path.
  AddFile(path);
  fileBytes_[FullPath(path)] = std::move(bytes);
}

void SimFiles::SetCurrentDirectory(std::string directory) {
  // FullPath appends relative names straight to the working directory, so the closing backslash
  // must be there. It is added before the directory is itself resolved, which lets a relative
  // directory build on the previous one.
  if (directory.empty() || directory.back() != '\\') directory.push_back('\\');
  currentDirectory_ = FullPath(directory);
}

// Makes the key used by the maps by adding the missing front part of a path. With "C:\work\" as
// working directory, "a.txt" and ".\a.txt" give "C:\work\a.txt", "\a.txt" gives "C:\a.txt" and
// "D:a.txt" gives "D:\a.txt". An empty path stays empty, and ".." parts are kept as written.
std::string SimFiles::FullPath(std::string_view path) const {
  if (path.empty()) return std::string();
  const bool hasDrive = path.size() >= 2 && path[1] == ':' && !IsLeadByte(path[0]);
  if (hasDrive && path.size() >= 3 && path[2] == '\\') return std::string(path);         // C:\x
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return std::string(path);  // \\server\share
  if (path[0] == '\\') return currentDirectory_.substr(0, 2) + std::string(path);        // \x: the drive's root
  if (hasDrive) {
    // D:x: against the working directory when it is on D:, else D:'s root.
    const std::string rest(path.substr(2));
    if (FoldCase(path.substr(0, 1)) == FoldCase(std::string_view(currentDirectory_).substr(0, 1)))
      return currentDirectory_ + rest;
    return std::string(path.substr(0, 2)) + "\\" + rest;
  }
  if (path.size() >= 2 && path[0] == '.' && path[1] == '\\') path.remove_prefix(2);
  return currentDirectory_ + std::string(path);
}

uint32_t SimFiles::GetFileAttributesA(ByteText path) {
  core_.Record("GetFileAttributesA", path);
  auto it = files_.find(FullPath(path));
  return it == files_.end() ? win::kInvalidFileAttributes : it->second;
}

// ---- reading a file ----

int64_t SimFiles::FileSize(const std::string& fullPath) const {
  // A file without an entry in fileBytes_ is empty, not an error. The size is looked up by path at
  // each call, so an open handle sees contents replaced after it was opened.
  auto it = fileBytes_.find(fullPath);
  return it == fileBytes_.end() ? 0 : static_cast<int64_t>(it->second.size());
}

// The shared body of CreateFileA and CreateFileW; `call` is the name that goes into the log. Of
// the options, just the share mode affects the outcome: access, creation and flags are logged, and
// a missing file is not created.
HandleValue SimFiles::OpenModelFile(const char* call, ByteText path, uint32_t access, uint32_t shareMode,
                                    uint32_t creation, uint32_t flags) {
  if (logFileReads_) core_.Record(call, path, access, shareMode, creation, flags);
  const std::string full = FullPath(path);
  auto it = files_.find(full);
  if (it == files_.end()) {
    // No such file, or no such folder on the way to it.
    const size_t slash = full.find_last_of('\\');
    // A backslash at index 2 or below belongs to a drive's root, as in "C:\a.txt", and the root
    // counts as present because AddFile makes no entry for it. Deeper down, the parent folder must
    // be in files_ for the error to be "file not found" rather than "path not found".
    const bool folderThere = slash == std::string::npos || slash <= 2 || files_.count(full.substr(0, slash)) != 0;
    lastError_ = folderThere ? win::kErrorFileNotFound : win::kErrorPathNotFound;
  } else if ((it->second & win::kFileAttributeDirectory) != 0) {
    lastError_ = win::kErrorAccessDenied;  // a directory opens only with backup semantics
  } else if (lockedFiles_.count(full) != 0 ||
             (deleteHeldFiles_.count(full) != 0 && (shareMode & win::kFileShareDelete) == 0)) {
    lastError_ = win::kErrorSharingViolation;
  } else {
    const HandleValue handle = core_.NewHandleApart();
    // The handle keeps the spelling stored in files_, not the caller's, and starts reading at byte
    // 0.
    openFiles_[handle] = {it->first, 0};
    if (logFileReads_) core_.Result(handle);
    return handle;
  }
  if (logFileReads_) core_.Result("INVALID_HANDLE_VALUE");
  return win::kInvalidHandleValue;
}

HandleValue SimFiles::CreateFileA(ByteText path, uint32_t access, uint32_t shareMode, uint32_t creation,
                                  uint32_t flags) {
  return OpenModelFile("CreateFileA", path, access, shareMode, creation, flags);
}

// The model's paths are bytes: the code units narrow back to them (see
// AnsiToUtf16), and one beyond a byte is a character no path of the model
// holds.
HandleValue SimFiles::CreateFileW(const std::u16string& path, uint32_t access, uint32_t shareMode, uint32_t creation,
                                  uint32_t flags) {
  return OpenModelFile("CreateFileW", Utf16ToAnsi(path), access, shareMode, creation, flags);
}

bool SimFiles::GetFileSizeEx(HandleValue file, int64_t& size) {
  if (logFileReads_) core_.Record("GetFileSizeEx", file);
  auto it = openFiles_.find(file);
  if (it == openFiles_.end()) {
    lastError_ = win::kErrorInvalidHandle;
    return false;
  }
  size = FileSize(it->second.path);
  return true;
}

bool SimFiles::SetFilePointerEx(HandleValue file, int64_t distance, uint32_t moveMethod) {
  if (logFileReads_) core_.Record("SetFilePointerEx", file, distance, moveMethod);
  auto it = openFiles_.find(file);
  if (it == openFiles_.end() || moveMethod > win::kFileEnd) {
    // The handle is judged first, so a bad handle with a bad move method reports the handle.
    lastError_ = it == openFiles_.end() ? win::kErrorInvalidHandle : 87;  // ERROR_INVALID_PARAMETER
    return false;
  }
  const int64_t size = FileSize(it->second.path);
  // With a size of 10, moving by -4 from the end lands on 6. A target past the end is accepted,
  // while one below 0 fails and leaves the old position.
  const int64_t base = moveMethod == win::kFileBegin ? 0 : moveMethod == win::kFileEnd ? size : it->second.position;
  if (base + distance < 0) {
    lastError_ = win::kErrorNegativeSeek;
    return false;
  }
  it->second.position = base + distance;
  return true;
}

bool SimFiles::ReadFile(HandleValue file, char* buffer, uint32_t count, uint32_t& read) {
  if (logFileReads_) core_.Record("ReadFile", file, count);
  // Zeroed before the handle is checked, so a failed read also reports no bytes.
  read = 0;
  auto it = openFiles_.find(file);
  if (it == openFiles_.end()) {
    lastError_ = win::kErrorInvalidHandle;
    return false;
  }
  const int64_t size = FileSize(it->second.path);
  // A position past the end reads nothing, as on Windows.
  if (it->second.position < size) {
    // The count is cut to what is left: with 10 bytes, position 8 and a count of 4, two bytes are
    // read and the position becomes 10. The next read succeeds with 0 bytes, which is how a caller
    // sees the end.
    read = static_cast<uint32_t>(std::min<int64_t>(count, size - it->second.position));
    // at() finds an entry here, because a position below the size means the size is above 0, and
    // that comes from fileBytes_ alone.
    std::memcpy(buffer, fileBytes_.at(it->second.path).data() + it->second.position, read);
    it->second.position += read;
  }
  if (logFileReads_) core_.Result(read);
  return true;
}

uint32_t SimFiles::GetLastError() {
  if (logFileReads_) core_.Record("GetLastError");
  return lastError_;
}

std::string SimFiles::GetFullPathNameA(ByteText path) {
  if (logFileReads_) core_.Record("GetFullPathNameA", path);
  return path.empty() ? std::string() : FullPath(path);
}

bool SimFiles::CloseHandle(HandleValue file) {
  if (logFileReads_) core_.Record("CloseHandle", file);
  if (openFiles_.erase(file) == 0) return false;
  core_.CloseKernelHandle(file);
  return true;
}

// ---- shell ----

int SimFiles::SHFileOperationA(FileOperationRequest& request) {
  // The name fields can hold a list separated by NUL characters; the part before the first NUL is
  // used.
  const std::string from = request.from.substr(0, request.from.find('\0'));
  const std::string to = request.to.substr(0, request.to.find('\0'));
  const std::string fullFrom = FullPath(from), fullTo = FullPath(to);
  core_.Record("SHFileOperationA", request.hwnd, request.wFunc, from, to, request.fFlags,
               request.hasProgressTitle ? std::optional<std::string_view>(request.lpszProgressTitle) : std::nullopt);
  // A failure set up beforehand is returned after logging but before anything changes.
  if (shellFailure_ != 0) return shellFailure_;
  if (request.wFunc == 3) {  // FO_DELETE
    const std::string folded = FoldCase(fullFrom);
    // The wildcard applies to the last part of the path. "C:\t\*.log" splits into the folder
    // "C:\t\" and the pattern "*.log", so "C:\t\a.log" matches, while "C:\t\sub\b.log" leaves a
    // rest with a backslash in it and is passed over.
    const size_t dirLength = AfterLastBackslash(folded);
    const std::string_view dir = std::string_view(folded).substr(0, dirLength);
    const std::string_view pattern = std::string_view(folded).substr(dirLength);
    // Matches are copied out first, since erasing from files_ during this loop would break its
    // iteration.
    std::vector<std::string> doomed;
    for (const auto& [path, attributes] : files_) {
      const std::string candidate = FoldCase(path);
      if (candidate.size() <= dir.size() || candidate.compare(0, dir.size(), dir) != 0) continue;
      const std::string_view rest = std::string_view(candidate).substr(dir.size());
      if (AfterLastBackslash(rest) == 0 && GlobMatch(pattern, rest)) doomed.push_back(path);
    }
    if (doomed.empty()) return 2;
    for (const std::string& path : doomed) {
      // A directory goes with its contents.
      const std::string inside = FoldCase(path) + "\\";
      for (auto it = files_.begin(); it != files_.end();) {
        // The prefix ends in a backslash, so deleting "C:\a" takes "C:\a\x" along but leaves
        // "C:\ab".
        if (it->first == path || FoldCase(it->first).compare(0, inside.size(), inside) == 0) {
          trash_.push_back(it->first);
          // The bytes go before the files_ entry because the key used here belongs to that entry.
          fileBytes_.erase(it->first);
          it = files_.erase(it);
        } else {
          ++it;
        }
      }
    }
    return 0;
  }
  if (request.wFunc == 4) {  // FO_RENAME
    auto it = files_.find(fullFrom);
    if (it == files_.end()) return 2;
    const uint32_t attributes = it->second;
    // Attributes and bytes are taken out before the old entry is erased, as `it` is unusable
    // afterwards. For an empty file the extracted node is empty and no bytes are stored under the
    // new name.
    auto bytes = fileBytes_.extract(it->first);
    files_.erase(it);
    files_[fullTo] = attributes;
    if (!bytes.empty()) fileBytes_[fullTo] = std::move(bytes.mapped());
    return 0;
  }
  // Operation 0 is refused; other codes report success and change nothing.
  return request.wFunc == 0 ? 0x78 : 0;
}

uint32_t SimFiles::GetLogicalDrives() {
  core_.Record("GetLogicalDrives");
  return drives_;
}

intptr_t SimFiles::ShellExecuteA(WindowHandle window, ByteText operation, ByteText file, uint32_t showCommand) {
  core_.Record("ShellExecuteA", window, operation, file, showCommand);
  // Noted before the outcome is known, so failed attempts are listed too.
  shellOpens_.push_back({window, std::string(operation), std::string(file), showCommand});
  // ShellExecute signals success with a value above 32, hence 42 for success and 2 for failure.
  // The handler is asked first, and the files decide when it declines.
  if (openHandler_ && openHandler_(std::string(file))) return 42;
  return files_.count(FullPath(file)) ? 42 : 2;
}

// ---- shortcuts ----

void SimFiles::AddShortcut(const std::string& path, const std::string& target, bool resolvable) {
  shortcuts_[FullPath(path)] = {target, resolvable};
  // The shortcut is also a file, so attribute queries and opens find it.
  files_[FullPath(path)] = 0x20;
}

int32_t SimFiles::CoCreateShellLink(HandleValue& shellLink) {
  core_.Record("CoCreateInstance", "CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA");
  // Cleared first, so the caller holds 0 after a failure.
  shellLink = 0;
  if (shellLinkFailure_ != 0) return shellLinkFailure_;
  shellLink = core_.NewHandleValue();
  comObjects_[shellLink] = {};
  return 0;
}

int32_t SimFiles::QueryPersistFile(HandleValue shellLink, HandleValue& persistFile) {
  core_.Record("QueryInterface", "IID_IPersistFile");
  persistFile = 0;
  if (persistFileFailure_ != 0) return persistFileFailure_;
  if (!comObjects_.count(shellLink)) return static_cast<int32_t>(0x80004002u);
  persistFile = core_.NewHandleValue();
  // The interface gets a handle of its own that remembers its link. Both count as live objects
  // until each is released.
  comObjects_[persistFile] = {true, shellLink, {}};
  return 0;
}

int32_t SimFiles::PersistFileLoad(HandleValue persistFile, const std::u16string& path, uint32_t mode) {
  std::string narrow;
  for (char16_t c : path) narrow.push_back(static_cast<char>(c));
  core_.Record("IPersistFile::Load", narrow, mode);
  auto it = comObjects_.find(persistFile);
  if (it == comObjects_.end() || !shortcuts_.count(FullPath(narrow))) return static_cast<int32_t>(0x80070002u);
  // The path is stored on the link, not on the persist-file object, because Resolve and GetPath
  // are given the link's handle.
  comObjects_[it->second.link].loadedPath = FullPath(narrow);
  return 0;
}

int32_t SimFiles::ShellLinkResolve(HandleValue shellLink, WindowHandle owner, uint32_t flags) {
  core_.Record("IShellLinkA::Resolve", owner, flags);
  auto it = comObjects_.find(shellLink);
  // Without a successful load before it, there is nothing to resolve and the call fails.
  if (it == comObjects_.end() || it->second.loadedPath.empty()) return static_cast<int32_t>(0x80004005u);
  return shortcuts_[it->second.loadedPath].resolvable ? 0 : static_cast<int32_t>(0x80004005u);
}

int32_t SimFiles::ShellLinkGetPath(HandleValue shellLink, std::string& path, int bufferSize, uint32_t flags) {
  core_.Record("IShellLinkA::GetPath", bufferSize, flags);
  auto it = comObjects_.find(shellLink);
  if (it == comObjects_.end() || it->second.loadedPath.empty()) return static_cast<int32_t>(0x80004005u);
  // One place is kept for the terminating NUL: a buffer of 260 yields at most 259 characters. A
  // longer target is cut and the call still succeeds.
  path = shortcuts_[it->second.loadedPath].target.substr(0, static_cast<size_t>(bufferSize - 1));
  return 0;
}

uint32_t SimFiles::Release(HandleValue object) {
  core_.Record("Release", object);
  // There is no reference count; one release removes the object.
  comObjects_.erase(object);
  return 0;
}

std::u16string SimFiles::AnsiToUtf16(ByteText text) {
  // The model keeps the bytes as code units; Load narrows them back.
  std::u16string out;
  // The step through unsigned char stops sign extension where char is signed: byte 0x83 becomes
  // 0x0083, not 0xFF83. A double-byte character becomes two code units.
  for (char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return out;
}

std::string SimFiles::Utf16ToAnsi(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
  return out;
}

std::string SimFiles::SystemErrorText(int32_t code) {
  // Compared as unsigned because codes such as 0x80040154 are negative in an int32_t. An unlisted
  // code gives an empty text.
  switch (static_cast<uint32_t>(code)) {
    case 0x80040154u: return "Class not registered";
    case win::kErrorFileNotFound: return "The system cannot find the file specified.";
    case win::kErrorPathNotFound: return "The system cannot find the path specified.";
    case win::kErrorAccessDenied: return "Access is denied.";
    case win::kErrorSharingViolation:
      return "The process cannot access the file because it is being used by another process.";
    default: return "";
  }
}

}  // namespace tamblo
