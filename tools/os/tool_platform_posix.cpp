#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "tool_error.h"
#include "tool_platform.h"

namespace tamblo {

namespace {

// The temporary file being written, for the signal handler: a fixed buffer,
// since a handler may not allocate.
char gTempPath[4096];
volatile sig_atomic_t gTempSet = 0;

void RemoveTempAndDie(int sig) {
  if (gTempSet) unlink(gTempPath);
  signal(sig, SIG_DFL);
  raise(sig);
}

// A signal the tool was started to ignore stays ignored: `nohup tamblo pack`
// must finish when the terminal hangs up, and a background job of a
// non-interactive shell ignores SIGINT and SIGQUIT. Only a signal that would
// kill the tool gets the handler that removes the temporary file first.
void InstallCleanup() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) != 0 || current.sa_handler == SIG_IGN ||
        current.sa_handler == RemoveTempAndDie)
      continue;
    struct sigaction action {};
    action.sa_handler = RemoveTempAndDie;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Blocks every signal the cleanup handles while the temporary path changes hands.
struct SignalBlock {
  sigset_t old;
  SignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &old);
  }
  ~SignalBlock() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

}  // namespace

// A reader that goes away (`tamblo sim ... | head`) must end the command
// with exit status 1 and a message, like a full disk, not kill it by SIGPIPE
// with status 141: the write then fails with EPIPE and the command says so.
// A file-size limit (`ulimit -f`) alike: SIGXFSZ would kill the command with
// status 153 and no word, leaving a pack's half-written temporary file; with
// it ignored the write fails with EFBIG and the output is cleaned up.
void PrepareTerminal() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

int StdoutTerminalColumns() {
  if (!isatty(STDOUT_FILENO)) return 0;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
  return size.ws_col;
}

int ProcessorCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

namespace {

struct ThreadStart {
  void (*run)(void*);
  void* arg;
};

void* StartRoutine(void* start) {
  const ThreadStart s = *static_cast<ThreadStart*>(start);
  delete static_cast<ThreadStart*>(start);
  s.run(s.arg);
  return nullptr;
}

}  // namespace

intptr_t StartThread(void (*run)(void*), void* arg) {
  auto* start = new ThreadStart{run, arg};
  pthread_t thread;
  if (pthread_create(&thread, nullptr, StartRoutine, start) != 0) {
    delete start;
    return 0;
  }
  static_assert(sizeof(pthread_t) <= sizeof(intptr_t));
  return static_cast<intptr_t>(thread);
}

void JoinThread(intptr_t thread) { pthread_join(static_cast<pthread_t>(thread), nullptr); }

uint64_t MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1'000'000;
}

void FillGbkToUnicode(uint16_t* table) {
  iconv_t cd = iconv_open("UTF-16LE", "CP936");
  if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-16LE", "GBK");
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  auto one = [&](const char* in, size_t inLen) -> uint16_t {
    char* src = const_cast<char*>(in);
    char out[8];
    char* dst = out;
    size_t srcLeft = inLen, dstLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0 || dst - out != 2)
      return 0;
    return static_cast<uint16_t>(static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8);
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
  iconv_close(cd);
}

std::vector<std::string> ToolArguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

bool PathExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ReadInputFile(const std::string& path) {
  // Non-blocking, so that opening a FIFO without a writer does not hang
  // before it can be refused.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw ToolError(path + U8(u8"：无法打开：") + ErrorText(errno));
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool dir = S_ISDIR(st.st_mode);
    close(fd);
    throw ToolError(path + (dir ? U8(u8"：是一个目录，不是文件") : U8(u8"：不是普通文件（设备、FIFO 等不读）")));
  }
  const auto tooLarge = [&] {
    return ToolError(path + U8(u8"：文件太大（最多读 ") + std::to_string(kMaxInputBytes >> 20) + U8(u8" MiB）"));
  };
  if (static_cast<uint64_t>(st.st_size) > kMaxInputBytes) {
    close(fd);
    throw tooLarge();
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string out;
  // One byte more than the size, so that a file that grows is seen to.
  out.resize(static_cast<size_t>(st.st_size) + 1);
  size_t used = 0;
  for (;;) {
    if (used == out.size()) {
      if (out.size() > kMaxInputBytes) {
        close(fd);
        throw tooLarge();
      }
      out.resize(std::min<size_t>(out.size() * 2 + 4096, kMaxInputBytes + 1));
    }
    const ssize_t n = read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      close(fd);
      throw ToolError(path + U8(u8"：读取出错：") + ErrorText(e));
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  close(fd);
  out.resize(used);
  return out;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

OutputFile::OutputFile(const std::string& path, bool executable, bool replace)
    : path_(path), executable_(executable), replace_(replace) {
  if (path.empty() || path.back() == '/') throw ToolError(path + U8(u8"：不是文件名"));
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode))
      throw ToolError(path + U8(u8"：已存在，但不是普通文件（目录、设备、FIFO 和符号链接都不会被替换）"));
    if (!replace) throw ToolError(path + U8(u8"：已存在；要替换它，请加 --force"));
  } else if (errno != ENOENT) {
    throw ToolError(path + U8(u8"：无法访问：") + ErrorText(errno));
  }
  InstallCleanup();
  // A name of its own in the output's directory, so that the rename is one
  // step on one file system; O_EXCL refuses any file or link already there.
  std::string temp = DirectoryOf(path) + "/." + BaseOf(path) + ".tamblo-XXXXXX";
  if (temp.size() >= sizeof gTempPath) throw ToolError(path + U8(u8"：文件名太长"));
  SignalBlock block;
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) throw ToolError(path + U8(u8"：无法在它的目录里建临时文件：") + ErrorText(errno));
  temp_ = temp;
  handle_ = fd;
  memcpy(gTempPath, temp_.c_str(), temp_.size() + 1);
  gTempSet = 1;
}

OutputFile::~OutputFile() {
  SignalBlock block;
  if (handle_ >= 0) close(static_cast<int>(handle_));
  if (!temp_.empty()) unlink(temp_.c_str());
  gTempSet = 0;
}

void OutputFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw ToolError(path_ + U8(u8"：写入出错：") + ErrorText(n < 0 ? errno : ENOSPC));
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void OutputFile::Rewind(uint64_t size) {
  const int fd = static_cast<int>(handle_);
  if (ftruncate(fd, static_cast<off_t>(size)) != 0 || lseek(fd, static_cast<off_t>(size), SEEK_SET) < 0)
    throw ToolError(path_ + U8(u8"：写入出错：") + ErrorText(errno));
}

void OutputFile::InsertZeros(uint64_t at, uint32_t count) {
  if (count == 0) return;
  const int fd = static_cast<int>(handle_);
  const off_t end = lseek(fd, 0, SEEK_END);
  if (end < 0) throw ToolError(path_ + U8(u8"：写入出错：") + ErrorText(errno));
  const auto fail = [this](int error) { throw ToolError(path_ + U8(u8"：写入出错：") + ErrorText(error)); };
  // From the end backwards, so that no byte is overwritten before it moved.
  std::string buffer(size_t{1} << 20, '\0');
  for (uint64_t pos = static_cast<uint64_t>(end); pos > at;) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(buffer.size(), pos - at));
    pos -= chunk;
    for (size_t done = 0; done < chunk;) {
      const ssize_t n = pread(fd, buffer.data() + done, chunk - done, static_cast<off_t>(pos + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) fail(n < 0 ? errno : EIO);
      done += static_cast<size_t>(n);
    }
    for (size_t done = 0; done < chunk;) {
      const ssize_t n = pwrite(fd, buffer.data() + done, chunk - done, static_cast<off_t>(pos + count + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) fail(n < 0 ? errno : ENOSPC);
      done += static_cast<size_t>(n);
    }
  }
  const std::string zeros(count, '\0');
  for (size_t done = 0; done < zeros.size();) {
    const ssize_t n = pwrite(fd, zeros.data() + done, zeros.size() - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(n < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(n);
  }
  if (lseek(fd, 0, SEEK_END) < 0) throw ToolError(path_ + U8(u8"：写入出错：") + ErrorText(errno));
}

void OutputFile::Commit() {
  const mode_t mask = umask(0);
  umask(mask);
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  if (fchmod(fd, (executable_ ? 0777 : 0666) & ~mask) != 0 || close(fd) != 0)
    throw ToolError(path_ + U8(u8"：写入出错：") + ErrorText(errno));
  SignalBlock block;
  if (replace_) {
    if (rename(temp_.c_str(), path_.c_str()) != 0) throw ToolError(path_ + U8(u8"：无法放到位：") + ErrorText(errno));
  } else {
    // Never over a file that appeared meanwhile: a second pack to the same
    // output loses here instead of being silently replaced.
    if (renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) throw ToolError(path_ + U8(u8"：已存在；要替换它，请加 --force"));
      if (errno != EINVAL && errno != ENOSYS) throw ToolError(path_ + U8(u8"：无法放到位：") + ErrorText(errno));
      // A file system without the no-replace rename: a hard link fails just as atomically.
      if (link(temp_.c_str(), path_.c_str()) != 0) {
        if (errno == EEXIST) throw ToolError(path_ + U8(u8"：已存在；要替换它，请加 --force"));
        throw ToolError(path_ + U8(u8"：无法放到位：") + ErrorText(errno));
      }
      unlink(temp_.c_str());
    }
  }
  temp_.clear();
  gTempSet = 0;
}

std::string ToolExecutablePath() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer)) return "";
  return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace tamblo
