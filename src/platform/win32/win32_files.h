// Files and the shell on the real desktop: file attributes, the reading of
// a file (the program's own, for its package), the shell's file operation,
// drives, ShellExecute, and shortcuts read through the shell-link COM
// objects.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace tamblo {

class Win32Files final : public FileService {
 public:
  uint32_t GetFileAttributesA(ByteText path) override;
  HandleValue CreateFileA(ByteText path, uint32_t access, uint32_t shareMode, uint32_t creation,
                          uint32_t flags) override;
  HandleValue CreateFileW(const std::u16string& path, uint32_t access, uint32_t shareMode, uint32_t creation,
                          uint32_t flags) override;
  bool GetFileSizeEx(HandleValue file, int64_t& size) override;
  bool SetFilePointerEx(HandleValue file, int64_t distance, uint32_t moveMethod) override;
  bool ReadFile(HandleValue file, char* buffer, uint32_t count, uint32_t& read) override;
  bool CloseHandle(HandleValue file) override;
  uint32_t GetLastError() override;
  std::string GetFullPathNameA(ByteText path) override;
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
};

}  // namespace tamblo
