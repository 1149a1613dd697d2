// The simulated files and shell: files and folders by absolute path (names
// compared as Windows compares them), the working directory relative paths
// resolve against, the shell's file operation and its trash, ShellExecute,
// the present drives, shortcuts and the shell-link COM objects that read them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/sim_core.h"

namespace tamblo {

class SimFiles : public FileService {
 public:
  explicit SimFiles(SimCore& core) : core_(core) {}

  // ---- set-up and inspection ----
  // A file (or, with attribute 0x10, a directory), and the folders it lies
  // in; a relative path is made absolute against the working directory.
  void AddFile(const std::string& path, uint32_t attributes = 0x20);
  // A file holding `bytes` (a packaged program, say), which CreateFileA and
  // ReadFile serve; AddFile makes an empty one.
  void AddFileWithBytes(const std::string& path, std::string bytes);
  // Another program holds the file open without sharing it: opening it
  // fails with a sharing violation (32).
  void LockFileElsewhere(const std::string& path) { lockedFiles_.insert(FullPath(path)); }
  // Another program (an indexer, a virus scan) holds the file with delete
  // access and shares everything: an opening that does not share deleting
  // fails with a sharing violation.
  void HoldFileWithDeleteAccess(const std::string& path) { deleteHeldFiles_.insert(FullPath(path)); }
  void UnlockFiles() {
    lockedFiles_.clear();
    deleteHeldFiles_.clear();
  }
  size_t OpenFiles() const { return openFiles_.size(); }
  // Leaves the reading of files (CreateFileA, GetFileSizeEx,
  // SetFilePointerEx, ReadFile, GetLastError, GetFullPathNameA and the
  // CloseHandle of a file) out of the log.
  void SetLogFileReads(bool log) { logFileReads_ = log; }
  // The working directory, against which relative paths and bare wildcards
  // resolve: for the runner, the folder it was started in (default C:\).
  void SetCurrentDirectory(std::string directory);
  const std::string& CurrentDirectory() const { return currentDirectory_; }
  // The absolute form Windows gives a path: against the working directory,
  // or against the root of its drive ("\\x" and "D:x").
  std::string FullPath(std::string_view path) const;

  // The shell: present drives (bit 0 = A:), what the file operation did.
  void SetLogicalDrives(uint32_t drives) { drives_ = drives; }
  void FailShellOperations(int code) { shellFailure_ = code; }
  const std::vector<std::string>& Trash() const { return trash_; }
  bool FileExistsInModel(const std::string& path) const { return files_.count(FullPath(path)) != 0; }
  // A file or directory goes, as another program deletes it.
  void RemoveFile(const std::string& path) { files_.erase(FullPath(path)); }
  // Asked what ShellExecuteA's file brings up: true when something opens it
  // (a program the system finds, a document with its program), which the
  // handler sets up itself; false leaves the answer to the files.
  void SetOpenHandler(std::function<bool(const std::string& file)> handler) { openHandler_ = std::move(handler); }
  struct ShellOpen {
    WindowHandle window;
    std::string operation, file;
    uint32_t show;
  };
  const std::vector<ShellOpen>& ShellOpens() const { return shellOpens_; }
  // Shortcuts: a .lnk path and its target; an unresolvable one fails Resolve.
  void AddShortcut(const std::string& path, const std::string& target, bool resolvable = true);
  void FailShellLinkCreation(int32_t hr) { shellLinkFailure_ = hr; }
  void FailPersistFile(int32_t hr) { persistFileFailure_ = hr; }
  size_t LiveComObjects() const { return comObjects_.size(); }
  // The process has ended: its files are closed and its COM objects gone.
  void ReleaseFilesAtExit() {
    openFiles_.clear();
    comObjects_.clear();
  }

  // ---- the calls ----
  uint32_t GetFileAttributesA(ByteText path) override;
  HandleValue CreateFileA(ByteText path, uint32_t access, uint32_t shareMode, uint32_t creation,
                          uint32_t flags) override;
  HandleValue CreateFileW(const std::u16string& path, uint32_t access, uint32_t shareMode, uint32_t creation,
                          uint32_t flags) override;
  bool GetFileSizeEx(HandleValue file, int64_t& size) override;
  bool SetFilePointerEx(HandleValue file, int64_t distance, uint32_t moveMethod) override;
  bool ReadFile(HandleValue file, char* buffer, uint32_t count, uint32_t& read) override;
  uint32_t GetLastError() override;
  std::string GetFullPathNameA(ByteText path) override;
  // Closes a file this service opened; any other handle (one closed
  // already, or another service's) is refused and left alone.
  bool CloseHandle(HandleValue file) override;
  int SHFileOperationA(FileOperationRequest& request) override;
  uint32_t GetLogicalDrives() override;
  intptr_t ShellExecuteA(WindowHandle window, ByteText operation, ByteText file, uint32_t showCommand) override;
  int32_t CoCreateShellLink(HandleValue& shellLink) override;
  int32_t QueryPersistFile(HandleValue shellLink, HandleValue& persistFile) override;
  int32_t PersistFileLoad(HandleValue persistFile, const std::u16string& path, uint32_t mode) override;
  int32_t ShellLinkResolve(HandleValue shellLink, WindowHandle owner, uint32_t flags) override;
  int32_t ShellLinkGetPath(HandleValue shellLink, std::string& path, int bufferSize, uint32_t flags) override;
  uint32_t Release(HandleValue object) override;
  std::u16string AnsiToUtf16(ByteText text) override;
  std::string Utf16ToAnsi(const std::u16string& text) override;
  std::string SystemErrorText(int32_t code) override;

 private:
  HandleValue OpenModelFile(const char* call, ByteText path, uint32_t access, uint32_t shareMode, uint32_t creation,
                            uint32_t flags);
  SimCore& core_;
  std::map<std::string, uint32_t, FoldedLess> files_;  // by absolute path
  std::function<bool(const std::string&)> openHandler_;
  std::map<std::string, std::string, FoldedLess> fileBytes_;  // of the files that are not empty
  std::set<std::string, FoldedLess> lockedFiles_;
  std::set<std::string, FoldedLess> deleteHeldFiles_;
  struct OpenFile {
    std::string path;
    int64_t position = 0;
  };
  std::map<HandleValue, OpenFile> openFiles_;
  uint32_t lastError_ = 0;
  bool logFileReads_ = true;
  int64_t FileSize(const std::string& fullPath) const;
  std::string currentDirectory_ = "C:\\";
  uint32_t drives_ = 1u << 2;  // C:
  int shellFailure_ = 0;
  std::vector<std::string> trash_;
  std::vector<ShellOpen> shellOpens_;
  struct Shortcut {
    std::string target;
    bool resolvable;
  };
  std::map<std::string, Shortcut, FoldedLess> shortcuts_;
  struct ComObjectState {
    bool persistFile = false;
    HandleValue link = 0;    // the shell link a persist-file interface belongs to
    std::string loadedPath;  // set by a successful Load
  };
  std::map<HandleValue, ComObjectState> comObjects_;
  int32_t shellLinkFailure_ = 0, persistFileFailure_ = 0;
};

}  // namespace tamblo
