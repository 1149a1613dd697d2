// The tools' operating-system pieces on Windows: the code page 936 table,
// inputs read with a bound, outputs written through a temporary file.
// Paths and arguments are UTF-8 inside the tools, as on every system: the
// file calls here are the wide ones, and the arguments are read again from
// the wide command line (argv holds them in the ANSI code page, which
// prints garbled on the UTF-8 terminal and cannot hold every name).
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tool_error.h"
#include "tool_platform.h"

namespace tamblo {

namespace {

constexpr UINT kGbk = 936;

// Marks the open file for deletion when its last handle closes, or takes
// the mark back.
bool SetDisposition(HANDLE file, bool remove) {
  FILE_DISPOSITION_INFO disposition;
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

std::string Utf8Of(const wchar_t* wide, int n) {
  if (n <= 0) return "";
  const int k = WideCharToMultiByte(CP_UTF8, 0, wide, n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(std::max(k, 0)), '\0');
  if (k > 0) WideCharToMultiByte(CP_UTF8, 0, wide, n, out.data(), k, nullptr, nullptr);
  return out;
}

// A UTF-8 path as the wide calls take it. Every path comes from the wide
// command line or from the tools' own UTF-8 text, so it converts; a byte
// that is no UTF-8 (none should arrive) becomes U+FFFD and names no file.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return L"";
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string LastErrorText(DWORD error) {
  // The wide message: the narrow one is in the ANSI code page, garbled on
  // the UTF-8 terminal.
  wchar_t buffer[512];
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, buffer,
                                 sizeof buffer / sizeof buffer[0], nullptr);
  std::string text = Utf8Of(buffer, static_cast<int>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return U8(u8"系统错误 ") + std::to_string(error) + (text.empty() ? "" : " (" + text + ")");
}

bool IsDisk(HANDLE h) { return GetFileType(h) == FILE_TYPE_DISK; }

}  // namespace

uint64_t MonotonicMs() { return GetTickCount64(); }

int ProcessorCount() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return __builtin_popcountll(static_cast<unsigned long long>(process));
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return std::max<int>(1, static_cast<int>(info.dwNumberOfProcessors));
}

namespace {

struct ThreadStart {
  void (*run)(void*);
  void* arg;
};

DWORD WINAPI StartRoutine(LPVOID start) {
  const ThreadStart s = *static_cast<ThreadStart*>(start);
  delete static_cast<ThreadStart*>(start);
  s.run(s.arg);
  return 0;
}

}  // namespace

intptr_t StartThread(void (*run)(void*), void* arg) {
  auto* start = new ThreadStart{run, arg};
  const HANDLE thread = CreateThread(nullptr, 0, StartRoutine, start, 0, nullptr);
  if (thread == nullptr) {
    delete start;
    return 0;
  }
  return reinterpret_cast<intptr_t>(thread);
}

void JoinThread(intptr_t thread) {
  const auto handle = reinterpret_cast<HANDLE>(thread);
  WaitForSingleObject(handle, INFINITE);
  CloseHandle(handle);
}

void PrepareTerminal() {
  static UINT previous = GetConsoleOutputCP();
  if (previous == 0 || previous == CP_UTF8) return;
  SetConsoleOutputCP(CP_UTF8);
  atexit([] { SetConsoleOutputCP(previous); });
}

int StdoutTerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 0;
  // A console moves to the next line after its last column by itself: a
  // line as wide as the window would leave an empty line after it.
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 1 ? columns - 1 : 80;
}

void FillGbkToUnicode(uint16_t* table) {
  auto one = [](const char* in, int n) -> uint16_t {
    wchar_t wide[4];
    const int k = MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, in, n, wide, 4);
    return k == 1 ? static_cast<uint16_t>(wide[0]) : 0;
  };
  const char euro = '\x80';
  table[0x80] = one(&euro, 1);
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      table[lead << 8 | trail] = one(pair, 2);
    }
  }
}

std::vector<std::string> ToolArguments(int argc, char** argv) {
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide == nullptr || n != argc) {
    // Never seen; the arguments as they came are better than none.
    if (wide != nullptr) LocalFree(wide);
    return std::vector<std::string>(argv, argv + argc);
  }
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(Utf8Of(wide[i], static_cast<int>(wcslen(wide[i]))));
  LocalFree(wide);
  return out;
}

bool PathExists(const std::string& path) { return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsRegularFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ReadInputFile(const std::string& path) {
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw ToolError(path + U8(u8"：无法打开：") + LastErrorText(GetLastError()));
  BY_HANDLE_FILE_INFORMATION info;
  if (!IsDisk(h) || !GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(h);
    throw ToolError(path + U8(u8"：不是普通文件（目录、设备等不读）"));
  }
  const uint64_t size = uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
  if (size > kMaxInputBytes) {
    CloseHandle(h);
    throw ToolError(path + U8(u8"：文件太大（最多读 ") + std::to_string(kMaxInputBytes >> 20) + U8(u8" MiB）"));
  }
  std::string out(static_cast<size_t>(size), '\0');
  size_t used = 0;
  while (used < out.size()) {
    DWORD n = 0;
    if (!ReadFile(h, &out[used], static_cast<DWORD>(std::min<size_t>(out.size() - used, 1 << 24)), &n, nullptr)) {
      const DWORD e = GetLastError();
      CloseHandle(h);
      throw ToolError(path + U8(u8"：读取出错：") + LastErrorText(e));
    }
    if (n == 0) break;
    used += n;
  }
  CloseHandle(h);
  out.resize(used);
  return out;
}

bool SameFile(const std::string& a, const std::string& b) {
  auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE h = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return ok;
  };
  BY_HANDLE_FILE_INFORMATION ia, ib;
  return identity(a, ia) && identity(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

OutputFile::OutputFile(const std::string& path, bool executable, bool replace)
    : path_(path), executable_(executable), replace_(replace) {
  if (path.empty() || path.back() == '/' || path.back() == '\\') throw ToolError(path + U8(u8"：不是文件名"));
  const std::wstring widePath = Wide(path);
  const DWORD attributes = GetFileAttributesW(widePath.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    HANDLE h = CreateFileW(widePath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    const bool disk = h != INVALID_HANDLE_VALUE && IsDisk(h);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (!disk || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
      throw ToolError(path + U8(u8"：已存在，但不是普通文件（目录、设备和链接都不会被替换）"));
    if (!replace) throw ToolError(path + U8(u8"：已存在；要替换它，请加 --force"));
  }
  const size_t slash = path.find_last_of("\\/");
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    char suffix[48];
    snprintf(suffix, sizeof suffix, ".tamblo-%lu-%u", GetCurrentProcessId(),
             static_cast<unsigned>(GetTickCount() + attempt * 7919u));
    const std::string temp = dir + base + suffix;
    const std::wstring wideTemp = Wide(temp);
    // CREATE_NEW fails on any existing name, a link included.
    // Read access too: InsertZeros moves what was written.
    HANDLE h = CreateFileW(wideTemp.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      throw ToolError(path + U8(u8"：无法在它的目录里建临时文件：") + LastErrorText(GetLastError()));
    }
    // Marked for deletion from the start: however the tool ends (Ctrl+C,
    // the console window closed, logoff, a crash, a kill), the system
    // removes the file as it closes the handle. A console handler could
    // not: it runs while the main thread holds the file open. Commit takes
    // the mark back.
    if (!SetDisposition(h, true)) {
      const DWORD e = GetLastError();
      CloseHandle(h);
      DeleteFileW(wideTemp.c_str());
      throw ToolError(path + U8(u8"：无法在它的目录里建临时文件：") + LastErrorText(e));
    }
    temp_ = temp;
    handle_ = reinterpret_cast<intptr_t>(h);
    return;
  }
  throw ToolError(path + U8(u8"：无法在它的目录里建临时文件"));
}

OutputFile::~OutputFile() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  if (!temp_.empty()) DeleteFileW(Wide(temp_).c_str());
}

void OutputFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 24));
    if (!WriteFile(reinterpret_cast<HANDLE>(handle_), bytes.data(), chunk, &n, nullptr) || n == 0)
      throw ToolError(path_ + U8(u8"：写入出错：") + LastErrorText(GetLastError()));
    bytes.remove_prefix(n);
  }
}

void OutputFile::Rewind(uint64_t size) {
  const auto h = reinterpret_cast<HANDLE>(handle_);
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN) || !SetEndOfFile(h))
    throw ToolError(path_ + U8(u8"：写入出错：") + LastErrorText(GetLastError()));
}

void OutputFile::InsertZeros(uint64_t at, uint32_t count) {
  if (count == 0) return;
  const auto h = reinterpret_cast<HANDLE>(handle_);
  const auto fail = [this] { throw ToolError(path_ + U8(u8"：写入出错：") + LastErrorText(GetLastError())); };
  const auto seek = [&](uint64_t to) {
    LARGE_INTEGER at64;
    at64.QuadPart = static_cast<LONGLONG>(to);
    if (!SetFilePointerEx(h, at64, nullptr, FILE_BEGIN)) fail();
  };
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) fail();
  // From the end backwards, so that no byte is overwritten before it moved.
  std::string buffer(size_t{1} << 20, '\0');
  for (uint64_t pos = static_cast<uint64_t>(size.QuadPart); pos > at;) {
    const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(buffer.size(), pos - at));
    pos -= chunk;
    DWORD n = 0;
    seek(pos);
    if (!ReadFile(h, buffer.data(), chunk, &n, nullptr) || n != chunk) fail();
    seek(pos + count);
    if (!WriteFile(h, buffer.data(), chunk, &n, nullptr) || n != chunk) fail();
  }
  const std::string zeros(count, '\0');
  DWORD n = 0;
  seek(at);
  if (!WriteFile(h, zeros.data(), count, &n, nullptr) || n != count) fail();
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(h, zero, nullptr, FILE_END)) fail();
}

void OutputFile::Commit() {
  (void)executable_;  // Windows marks no file executable
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  if (!SetDisposition(h, false)) throw ToolError(path_ + U8(u8"：写入出错：") + LastErrorText(GetLastError()));
  handle_ = -1;
  if (!CloseHandle(h)) throw ToolError(path_ + U8(u8"：写入出错：") + LastErrorText(GetLastError()));
  const std::wstring wideTemp = Wide(temp_);
  SetFileAttributesW(wideTemp.c_str(), FILE_ATTRIBUTE_NORMAL);
  // Without MOVEFILE_REPLACE_EXISTING the move fails on a file that appeared meanwhile.
  if (!MoveFileExW(wideTemp.c_str(), Wide(path_).c_str(), replace_ ? MOVEFILE_REPLACE_EXISTING : 0)) {
    const DWORD e = GetLastError();
    if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS)
      throw ToolError(path_ + U8(u8"：已存在；要替换它，请加 --force"));
    throw ToolError(path_ + U8(u8"：无法放到位：") + LastErrorText(e));
  }
  temp_.clear();
}

std::string ToolExecutablePath() {
  wchar_t path[32768];
  const DWORD n = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
  if (n == 0 || n >= sizeof path / sizeof path[0]) return "";
  return Utf8Of(path, static_cast<int>(n));
}

}  // namespace tamblo
