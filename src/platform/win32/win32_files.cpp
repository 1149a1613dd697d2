/*
 * Passes requests on to Win32 and COM, turning integer handles, byte strings and UTF-16 strings
 * into the system's types and its results back. The object keeps no state, so the caller owns what
 * it is handed: a file handle goes back through CloseHandle, a COM pointer through Release. A
 * shortcut is read in a fixed order: create the link, query its persist-file interface, load the
 * .lnk through that, then resolve the link and ask for its path. Failures come back as return
 * values, never as exceptions raised here for them.
 */
#include "platform/win32/win32_files.h"

#include <windows.h>
#include <shellapi.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstring>

#include "platform/win32/win32_internal.h"

namespace tamblo {

uint32_t Win32Files::GetFileAttributesA(ByteText path) {
  std::string p(path);
  return ::GetFileAttributesA(p.c_str());
}

// ---- reading a file ----

HandleValue Win32Files::CreateFileA(ByteText path, uint32_t access, uint32_t shareMode, uint32_t creation,
                                    uint32_t flags) {
  // The copy supplies the terminating NUL that the system call needs.
  std::string p(path);
  // A failed open yields INVALID_HANDLE_VALUE, which is -1 as an integer and not 0, so a test
  // against zero misses it.
  return reinterpret_cast<HandleValue>(::CreateFileA(p.c_str(), access, shareMode, nullptr, creation, flags, nullptr));
}

// A path of MAX_PATH characters or more opens only in its "\\?\" form
// (drive paths and UNC paths; one in that form already is left alone).
HandleValue Win32Files::CreateFileW(const std::u16string& path, uint32_t access, uint32_t shareMode, uint32_t creation,
                                    uint32_t flags) {
  std::u16string p = path;
  if (p.size() >= MAX_PATH && p.rfind(u"\\\\?\\", 0) != 0) {
    // "C:\dir\f" becomes "\\?\C:\dir\f", and "\\server\share\f" loses its two leading backslashes
    // to become "\\?\UNC\server\share\f". A long relative path matches neither case and is passed
    // on as it stands.
    if (p.size() > 2 && p[1] == u':' && p[2] == u'\\')
      p.insert(0, u"\\\\?\\");
    else if (p.rfind(u"\\\\", 0) == 0)
      p.replace(0, 2, u"\\\\?\\UNC\\");
  }
  return reinterpret_cast<HandleValue>(
      ::CreateFileW(reinterpret_cast<const wchar_t*>(p.c_str()), access, shareMode, nullptr, creation, flags, nullptr));
}

bool Win32Files::GetFileSizeEx(HandleValue file, int64_t& size) {
  LARGE_INTEGER n;
  // On failure `size` keeps the caller's old value.
  if (!::GetFileSizeEx(reinterpret_cast<HANDLE>(file), &n)) return false;
  size = n.QuadPart;
  return true;
}

bool Win32Files::SetFilePointerEx(HandleValue file, int64_t distance, uint32_t moveMethod) {
  LARGE_INTEGER d;
  d.QuadPart = distance;
  return ::SetFilePointerEx(reinterpret_cast<HANDLE>(file), d, nullptr, moveMethod) != 0;
}

// At the end of a file this returns true with `read` at 0, so a reading loop must test the count
// as well as the result.
bool Win32Files::ReadFile(HandleValue file, char* buffer, uint32_t count, uint32_t& read) {
  DWORD got = 0;
  const BOOL ok = ::ReadFile(reinterpret_cast<HANDLE>(file), buffer, count, &got, nullptr);
  read = got;
  return ok != 0;
}

bool Win32Files::CloseHandle(HandleValue file) { return ::CloseHandle(reinterpret_cast<HANDLE>(file)) != 0; }

// Meaningful only straight after the call that failed, on the same thread, since later system
// calls may overwrite the code.
uint32_t Win32Files::GetLastError() { return ::GetLastError(); }

std::string Win32Files::GetFullPathNameA(ByteText path) {
  std::string p(path);
  char full[MAX_PATH + 1];
  const DWORD n = ::GetFullPathNameA(p.c_str(), sizeof full, full, nullptr);
  // When the path fits, n is its length without the NUL; when it doesn't, n is the size needed,
  // NUL included. With 261 bytes, a result of 261 or more means nothing usable was written, and
  // the path is returned as given.
  return n == 0 || n >= sizeof full ? p : std::string(full, n);
}

// ---- shell ----

int Win32Files::SHFileOperationA(FileOperationRequest& request) {
  // Packed to one byte: seven 4-byte members and the 2-byte fFlags make 30. Default alignment
  // would give 32, and a 64-bit build stops here.
  static_assert(sizeof(SHFILEOPSTRUCTA) == 30, "the packed 32-bit SHFILEOPSTRUCTA");
  SHFILEOPSTRUCTA op;
  memset(&op, 0, sizeof op);
  op.hwnd = Hwnd(request.hwnd);
  op.wFunc = request.wFunc;
  // The shell reads a list of names ended by an empty one. c_str() adds one NUL, so `from` and
  // `to` must carry the NUL after their last name themselves.
  op.pFrom = request.from.c_str();
  op.pTo = request.to.c_str();
  op.fFlags = request.fFlags;
  op.fAnyOperationsAborted = request.fAnyOperationsAborted ? TRUE : FALSE;
  op.hNameMappings = nullptr;
  op.lpszProgressTitle = request.hasProgressTitle ? request.lpszProgressTitle.c_str() : nullptr;
  const int result = ::SHFileOperationA(&op);
  // Copied back because an operation the user cancelled in part is reported here, apart from the
  // result code.
  request.fAnyOperationsAborted = op.fAnyOperationsAborted != FALSE;
  return result;
}

uint32_t Win32Files::GetLogicalDrives() { return ::GetLogicalDrives(); }

// By the system's convention a result above 32 means success; lower values are error codes.
intptr_t Win32Files::ShellExecuteA(WindowHandle window, ByteText operation, ByteText file, uint32_t showCommand) {
  std::string op(operation), f(file);
  return reinterpret_cast<intptr_t>(
      ::ShellExecuteA(Hwnd(window), op.c_str(), f.c_str(), nullptr, nullptr, static_cast<INT>(showCommand)));
}

// The shell-link identifiers, defined here so that the link does not pull
// the system's table of every GUID (35 KB).
constexpr GUID kClsidShellLink = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID kIidShellLinkA = {0x000214EE, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID kIidPersistFile = {0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// COM must already be initialised on the calling thread. On success the caller holds one
// reference; on failure `shellLink` is 0.
int32_t Win32Files::CoCreateShellLink(HandleValue& shellLink) {
  IShellLinkA* link = nullptr;
  const HRESULT hr =
      CoCreateInstance(kClsidShellLink, nullptr, CLSCTX_INPROC_SERVER, kIidShellLinkA, reinterpret_cast<void**>(&link));
  shellLink = SUCCEEDED(hr) ? reinterpret_cast<HandleValue>(link) : 0;
  return hr;
}

// The second interface carries a reference of its own, so both handles need a Release.
int32_t Win32Files::QueryPersistFile(HandleValue shellLink, HandleValue& persistFile) {
  IPersistFile* file = nullptr;
  const HRESULT hr =
      reinterpret_cast<IShellLinkA*>(shellLink)->QueryInterface(kIidPersistFile, reinterpret_cast<void**>(&file));
  persistFile = SUCCEEDED(hr) ? reinterpret_cast<HandleValue>(file) : 0;
  return hr;
}

int32_t Win32Files::PersistFileLoad(HandleValue persistFile, const std::u16string& path, uint32_t mode) {
  std::wstring wide(path.begin(), path.end());
  return reinterpret_cast<IPersistFile*>(persistFile)->Load(wide.c_str(), mode);
}

int32_t Win32Files::ShellLinkResolve(HandleValue shellLink, WindowHandle owner, uint32_t flags) {
  return reinterpret_cast<IShellLinkA*>(shellLink)->Resolve(Hwnd(owner), flags);
}

int32_t Win32Files::ShellLinkGetPath(HandleValue shellLink, std::string& path, int bufferSize, uint32_t flags) {
  std::string buffer(static_cast<size_t>(bufferSize), '\0');
  WIN32_FIND_DATAA data;
  const HRESULT hr = reinterpret_cast<IShellLinkA*>(shellLink)->GetPath(&buffer[0], bufferSize, &data, flags);
  // The whole buffer is handed over, so `path` is bufferSize bytes long, with the NUL and what
  // follows it included.
  path = buffer;
  return hr;
}

uint32_t Win32Files::Release(HandleValue object) { return reinterpret_cast<IUnknown*>(object)->Release(); }

std::u16string Win32Files::AnsiToUtf16(ByteText text) {
  // The conversion call treats a length of 0 as an error, so empty text is answered first.
  if (text.empty()) return {};
  // The first call only measures. As the length is passed explicitly, no terminating NUL is
  // counted or written.
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
  return std::u16string(wide.begin(), wide.end());
}

std::string Win32Files::Utf16ToAnsi(const std::u16string& text) {
  if (text.empty()) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, wide, length, out.data(), n, nullptr, nullptr);
  return out;
}

// An unknown code gives an empty string. Inserts are ignored because no arguments are passed to
// fill placeholders such as %1.
std::string Win32Files::SystemErrorText(int32_t code) {
  char buffer[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(code), 0, buffer, sizeof buffer, nullptr);
  while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n' || buffer[n - 1] == ' ')) --n;
  return std::string(buffer, n);
}

}  // namespace tamblo
