// What the tools need from the operating system beyond standard C++: files
// read with a bound, outputs written so that nothing half-done or foreign is
// ever left in place, and the code page 936 table (encoding.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Every path and argument the tools handle is UTF-8, on Windows too.

namespace tamblo {

// The arguments of main as UTF-8, argv[0] included: on Windows read again
// from the wide command line (argv holds the ANSI code page there);
// elsewhere argv as it is.
std::vector<std::string> ToolArguments(int argc, char** argv);

// Whether something exists at `path`, and whether it is a regular file
// (following links).
bool PathExists(const std::string& path);
bool IsRegularFile(const std::string& path);

// The most a tool reads of one input: a runner is about 100 KB and a real
// script some kilobytes, so 256 MiB covers any package with room to spare
// while /dev/zero or a mistaken disk image is refused at once instead of
// filling memory.
inline constexpr uint64_t kMaxInputBytes = uint64_t{256} << 20;

// The bytes of the regular file at `path`, at most kMaxInputBytes. Devices,
// FIFOs, directories and larger files are refused. Throws ToolError.
std::string ReadInputFile(const std::string& path);

// True when both paths name one existing file (hard links and symbolic
// links included).
bool SameFile(const std::string& a, const std::string& b);

// A file written in place of `path` in one step: the bytes go to a new
// temporary file in the same directory, created exclusively (never through
// a link), which Commit renames into place. The output must be a regular
// file or absent; an existing one is replaced only when `replace` is set,
// and never by a second writer that raced this one. A temporary file that
// was not committed is removed, also on SIGINT, SIGTERM, SIGHUP and SIGQUIT.
class OutputFile {
 public:
  OutputFile(const std::string& path, bool executable, bool replace);  // throws ToolError
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  void Write(std::string_view bytes);  // throws ToolError
  // Drops what was written after the first `size` bytes; the next Write
  // goes on from there. Throws ToolError.
  void Rewind(uint64_t size);
  // Moves what was written from byte `at` on `count` bytes further and
  // fills the room it leaves with zero bytes; the next Write goes on at the
  // new end. Nothing moves when `count` is 0. Throws ToolError.
  void InsertZeros(uint64_t at, uint32_t count);
  void Commit();  // throws ToolError

 private:
  std::string path_, temp_;
  bool executable_, replace_;
  intptr_t handle_ = -1;
};

// Makes the terminal show the UTF-8 the tools write (a Windows console
// otherwise reads it in its own code page); put back at exit.
void PrepareTerminal();

// The columns of the terminal standard output writes to, or 0 when it is
// no terminal (a pipe or a file).
int StdoutTerminalColumns();

// The processors this process may run on at once; at least 1.
int ProcessorCount();

// Runs job(0) .. job(n - 1) at once, job(0) on the calling thread and each
// other on a thread of its own, and returns when every one has ended. A job
// that cannot get a thread runs on the caller's after job(0). When jobs
// throw, the exception of the lowest index is rethrown, after all ended.
// (run_jobs.cpp, on the two calls below.)
void RunJobs(int n, const std::function<void(int)>& job);

// A thread running run(arg), or 0 when none could be started; JoinThread
// waits for it to end and lets it go.
intptr_t StartThread(void (*run)(void*), void* arg);
void JoinThread(intptr_t thread);

// Milliseconds of a clock that only goes forward, for real-time limits.
uint64_t MonotonicMs();

// Text for the terminal: the system's message for an error number, in Chinese.
std::string ErrorText(int error);

// The code page 936 table of the conversions (encoding.h), from the system's
// own: table[lead * 256 + trail] is the code point of the two-byte
// character, table[b] that of a byte above 0x7F that stands alone (the euro
// sign 0x80), 0 where there is none.
void FillGbkToUnicode(uint16_t* table);

}  // namespace tamblo

namespace tamblo {

// The full path of the running tool's own executable, or "" when the system
// does not say.
std::string ToolExecutablePath();

}  // namespace tamblo
