// The tamblo command against hostile and everyday-wrong input: devices,
// FIFOs, huge and broken files, planted links, full disks, runaway scripts
// and malformed option values. Each case checks the exit status and the
// first line of the message, and that nothing changed in the working
// directory but the case's own output (inputs untouched, no temporary file
// left, the temporary directory empty).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "pe_fixture.h"
#include "tools/input/encoding.h"
#include "tools/input/script_source.h"
#include "tools/os/tool_platform.h"

namespace tamblo {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// What a directory holds, file by file: enough to see any write, rename,
// chmod or new name (content is compared through size and modification time).
struct Entry {
  mode_t mode;
  off_t size;
  long long mtimeNs;
  ino_t inode;
  std::string link;
  bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;

// The names that differ between two snapshots, or "" when none does.
std::string Changes(const Snapshot& before, const Snapshot& after) {
  std::string out;
  for (const auto& [name, entry] : before) {
    auto it = after.find(name);
    if (it == after.end()) {
      out += " removed " + name;
    } else if (!(it->second == entry)) {
      out += " changed " + name;
    }
  }
  for (const auto& [name, entry] : after) {
    if (!before.count(name)) out += " new " + name;
  }
  return out;
}

void Walk(const std::string& root, const std::string& rel, Snapshot& out) {
  DIR* d = opendir((root + rel).c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = rel + "/" + name;
    struct stat st;
    if (lstat((root + path).c_str(), &st) != 0) continue;
    Entry entry{st.st_mode, st.st_size, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec, st.st_ino, {}};
    // A directory's own times change with any name made and removed in it;
    // its entries show what matters.
    if (S_ISDIR(st.st_mode)) entry.mtimeNs = 0;
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      const ssize_t n = readlink((root + path).c_str(), target, sizeof target);
      entry.link.assign(target, n > 0 ? static_cast<size_t>(n) : 0);
    }
    out[path] = entry;
    if (S_ISDIR(st.st_mode)) Walk(root, path, out);
  }
  closedir(d);
}

class HostileInputTest : public ::testing::Test {
 protected:
  std::string root, work;
  void SetUp() override {
    char path[] = "/tmp/tamblo-hostile-XXXXXX";
    ASSERT_NE(mkdtemp(path), nullptr);
    root = path;
    work = root + "/w";
    mkdir(work.c_str(), 0755);
    mkdir((work + "/tmp").c_str(), 0755);
  }
  void TearDown() override { system(("rm -rf '" + root + "'").c_str()); }

  std::string W(const std::string& name) const { return work + "/" + name; }
  Snapshot Take() const {
    Snapshot s;
    Walk(work, "", s);
    return s;
  }
  struct Run {
    int status;
    std::string out, err;
  };
  // `command` is a shell command run in the working directory, with $T the
  // tool and TMPDIR inside the directory; its output goes outside it.
  Run Shell(const std::string& command) {
    std::string cmd = command;
    for (size_t at; (at = cmd.find("$T")) != std::string::npos;) cmd.replace(at, 2, "'" TAMBLO_TOOL_PATH "'");
    const std::string out = root + "/stdout", err = root + "/stderr";
    const int status = system(
        ("cd '" + work + "' && TMPDIR='" + work + "/tmp' sh -c '" + Escape(cmd) + "' >'" + out + "' 2>'" + err + "'")
            .c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadAll(out), ReadAll(err)};
  }
  static std::string Escape(const std::string& s) {
    std::string r;
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r;
  }
};

std::string U(const char8_t* s) { return reinterpret_cast<const char*>(s); }
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST_F(HostileInputTest, EveryCaseFailsCleanlyAndTouchesOnlyItsOutput) {
  // The inputs.
  WriteAll(W("runner.exe"), "MZ" + std::string(200, 'x') + std::string(4, '\0'));
  WriteAll(W("s.txt"), U(u8"[CTRL+F5]<无>\n演示\nx\n鼠标移至[X1Y2]\n结束\n"));
  WriteAll(W("gbk.txt"), "[F5]<F6>\r\n测试\r\nx\r\n弹出信息[好]\r\n结束\r\n");  // code page 936 literals
  // UTF-8 with one stray byte (0xB2) that would pair up as code page 936.
  WriteAll(W("stray.txt"), U(u8"[F5]<F6>\n测试\nx\n弹出") + "\xB2" + U(u8"信息[好]\n结束\n"));
  // 2 MB of UTF-8 after a BOM, the one bad byte at the very end.
  std::string big = "\xEF\xBB\xBF";
  const std::string bigLine = U(u8"弹出信息[好]\n");
  int bigLines = 0;
  for (; big.size() < (2u << 20); ++bigLines) big += bigLine;
  big += U(u8"延时[1]秒") + "\xFF\n";
  WriteAll(W("bom-bad.txt"), big);
  mkdir(W(U(u8"目录")).c_str(), 0755);
  WriteAll(W(U(u8"目录/陷阱.txt")), U(u8"[F5]<F6>\n陷阱\nx\n延时[1.5]秒\n结束\n"));
  WriteAll(W("loop.txt"), U(u8"[自启动]<无>\n循环\nx\n：a\n鼠标移至[X1Y2]\n跳到标签[a]\n结束\n"));
  WriteAll(W("delay-loop.txt"), U(u8"[自启动]<无>\n循环\nx\n：a\n延时[1]毫秒\n跳到标签[a]\n结束\n"));
  std::string missing = U(u8"[自启动]<无>\n长段\nx\n跳到标签[没有]\n");
  for (int i = 0; i < 300; ++i) missing += U(u8"鼠标移至[X1Y2]\n");
  WriteAll(W("missing-label.txt"), missing + U(u8"结束\n"));
  WriteAll(W("error.txt"), U(u8"[自启动]<无>\n错\nx\n延时[1.5]秒\n结束\n"));
  ASSERT_EQ(Shell("$T pack runner.exe s.txt -o packed.exe").status, 0);
  // Larger than any stdio buffer, so that a write fails in the middle.
  std::string longScript = U(u8"[F5]<F6>\n长\nx\n");
  for (int i = 0; i < 20000; ++i) longScript += U(u8"鼠标移至[X1Y2]\n");
  WriteAll(W("long.txt"), longScript + U(u8"结束\n"));
  ASSERT_EQ(Shell("$T pack runner.exe long.txt -o long.exe").status, 0);
  WriteAll(W("taken.exe"), "an earlier output");
  WriteAll(W("taken.txt"), "an earlier script");
  WriteAll(W("victim.txt"), "must stay as it is");
  // Where the tool once put its temporary file, a link to a file it must not touch.
  ASSERT_EQ(symlink("victim.txt", W("taken.exe.tmp-tamblo").c_str()), 0);
  ASSERT_EQ(mkfifo(W("fifo").c_str(), 0644), 0);
  mkdir(W("dir").c_str(), 0755);
  // Sparse: one byte more than the limit, costing no disk.
  const int huge = open(W("huge.bin").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(huge, 0);
  ASSERT_EQ(ftruncate(huge, static_cast<off_t>(kMaxInputBytes + 1)), 0);
  close(huge);
  // One line break more than the limit allows; and exactly the limit, in
  // CR LF pairs that count one each (counted as bytes, twice the limit).
  const std::string head = U(u8"[F5]<F6>\n主\n");
  WriteAll(W("breaks.txt"), head + std::string(kMaxScriptLines - 1, '\n'));
  std::string pairs = head;
  for (size_t i = 0; i + 3 < kMaxScriptLines; ++i) pairs += "\r\n";
  WriteAll(W("pairs.txt"), pairs + U(u8"结束\n"));

  // Programs with a security directory: sound, and malformed in each way
  // (read as files without one), and runners to pack onto.
  {
    using namespace pe_fixture;
    WriteAll(W("signed.exe"), Signed());
    const std::string plain = Unsigned();
    const uint32_t size = static_cast<uint32_t>(plain.size());
    auto withEntry = [](std::string b, uint32_t offset, uint32_t length) {
      SetSecurityEntry(b, offset, length);
      return b;
    };
    WriteAll(W("sig-outside.exe"), withEntry(plain, size + 64, 64));
    WriteAll(W("sig-zero.exe"), withEntry(plain, size - 8, 0));
    WriteAll(W("sig-overlap.exe"), withEntry(plain, size - 8, 8));
    WriteAll(W("sig-short.exe"), Signed() + BuildPackageTrailer(kText));
    std::string notCertificate = Signed();
    notCertificate.replace(notCertificate.size() - Table().size(), 8, 8, 'C');
    WriteAll(W("sig-notcert.exe"), notCertificate);
    const std::string runner = Image() + std::string(4, '\0');
    WriteAll(W("sig-runner.exe"),
             withEntry(runner + Table(), static_cast<uint32_t>(runner.size()), static_cast<uint32_t>(Table().size())));
    // Packed unaligned, then signed: the signing tool's zeros between the trailer and the table.
    std::string padded = Image() + BuildPackageTrailer(kText);
    padded += std::string(GapBeforePackage(padded.size(), 0), '\0');
    const uint32_t paddedAt = static_cast<uint32_t>(padded.size());
    WriteAll(W("sig-padded.exe"), withEntry(padded + Table(), paddedAt, static_cast<uint32_t>(Table().size())));
    WriteAll(W("sig-bad-runner.exe"), withEntry(runner, static_cast<uint32_t>(runner.size()) + 8, 64));
  }
  const std::string malformed = U(u8"签名：签名目录损坏（指向第 ");
  const std::string bad = std::to_string(bigLines + 1);
  const std::string notRegular = U(u8"：不是普通文件（设备、FIFO 等不读）");
  const std::string refusedOutput = U(u8"：已存在，但不是普通文件（目录、设备、FIFO 和符号链接都不会被替换）");
  const std::string stdoutFull = U(u8"tamblo：写标准输出出错：磁盘已满");
  const std::string stdoutTooLarge = U(u8"tamblo：写标准输出出错：文件太大");
  const std::string pipeClosed = U(u8"tamblo：写标准输出出错：读的一方已关闭");
  const std::string timeValue = U(u8"tamblo sim：--time 要一个大于 0、最多 10000000 的秒数，不是 ");
  const std::string strayMessage =
      U(u8":4:3：无效的 UTF-8 字节 0xB2，共 1 处（其余部分是 UTF-8；若文件确是代码页 936，请加 --encoding gbk）");
  struct Case {
    std::string command;
    int status;
    std::string firstLine;  // of standard error; empty: standard error stays empty
    std::string stdoutHas;  // a text standard output holds, or empty
    std::string output;     // the one name the case may create or change
  };
  const std::vector<Case> cases = {
      // Unbounded reads: devices, FIFOs, directories and huge files are refused at once.
      {"$T check /dev/zero", 1, U(u8"tamblo check：/dev/zero") + notRegular, "", ""},
      {"$T check /dev/urandom", 1, U(u8"tamblo check：/dev/urandom") + notRegular, "", ""},
      {"$T pack runner.exe /dev/zero -o z.exe", 1, U(u8"tamblo pack：/dev/zero") + notRegular, "", ""},
      {"$T pack /dev/zero s.txt -o z.exe", 1, U(u8"tamblo pack：/dev/zero") + notRegular, "", ""},
      {"$T sim /dev/zero", 1, U(u8"tamblo sim：/dev/zero") + notRegular, "", ""},
      {"$T info /dev/zero", 1, U(u8"tamblo info：/dev/zero") + notRegular, "", ""},
      {"$T unpack /dev/zero", 1, U(u8"tamblo unpack：/dev/zero") + notRegular, "", ""},
      {"$T check fifo", 1, U(u8"tamblo check：fifo") + notRegular, "", ""},
      {"$T check dir", 1, U(u8"tamblo check：dir：是一个目录，不是文件"), "", ""},
      {"$T check huge.bin", 1, U(u8"tamblo check：huge.bin：文件太大（最多读 256 MiB）"), "", ""},
      // Bare line breaks: each line costs an index entry, however short.
      {"$T check breaks.txt", 1, U(u8"tamblo check：breaks.txt：行数太多（最多读 16777216 行）"), "", ""},
      {"$T pack runner.exe breaks.txt -o l.exe", 1, U(u8"tamblo pack：breaks.txt：行数太多（最多读 16777216 行）"), "",
       ""},
      {"$T sim breaks.txt", 1, U(u8"tamblo sim：breaks.txt：行数太多（最多读 16777216 行）"), "", ""},
      {"$T check --quiet pairs.txt", 0, "", U(u8"0 个错误"), ""},
      // Validation: one pass, naming the real line and column of the first bad byte.
      {"$T check bom-bad.txt", 1,
       U(u8"tamblo check：bom-bad.txt:") + bad + U(u8":7：无效的 UTF-8 字节 0xFF，共 1 处（文件以 UTF-8 BOM 开头）"),
       "", ""},
      {"$T pack runner.exe bom-bad.txt -o b.exe", 1,
       U(u8"tamblo pack：bom-bad.txt:") + bad + U(u8":7：无效的 UTF-8 字节 0xFF，共 1 处（文件以 UTF-8 BOM 开头）"), "",
       ""},
      // Mostly UTF-8 with a stray byte: broken UTF-8, never re-read as code page 936.
      {"$T check stray.txt", 1, U(u8"tamblo check：stray.txt") + strayMessage, "", ""},
      {"$T pack runner.exe stray.txt -o st.exe", 1, U(u8"tamblo pack：stray.txt") + strayMessage, "", ""},
      {"$T check --encoding utf-8 gbk.txt", 1, U(u8"tamblo check：gbk.txt:2:1：无效的 UTF-8 字节 0xB2，共 "), "", ""},
      {"$T check gbk.txt", 0, "", U(u8"检查完成（编码：代码页 936）"), ""},
      {"$T check --encoding gbk gbk.txt", 0, "", U(u8"检查完成（编码：代码页 936，由 --encoding 指定）"), ""},
      {"$T check --encoding latin1 gbk.txt", 2, U(u8"tamblo check：--encoding 后面要跟 utf-8 或 gbk"), "", ""},
      {"$T pack runner.exe gbk.txt -o g.exe", 0, U(u8"tamblo pack：已写出 g.exe（脚本编码：代码页 936，"), "",
       "/g.exe"},
      // Paths exactly as given, help and messages in UTF-8.
      {U(u8"$T check 目录/陷阱.txt"), 1, "", U(u8"目录/陷阱.txt:4: 错误 T021: "), ""},
      {U(u8"$T check 目录/没有.txt"), 1, U(u8"tamblo check：目录/没有.txt：无法打开：没有这个文件或目录"), "", ""},
      {"$T check --help", 0, "", U(u8"用法：tamblo check FILE"), ""},
      {"$T sim --help", 0, "", U(u8"用法：tamblo sim FILE"), ""},
      {"$T check --frob", 2, U(u8"tamblo check：没有这个选项：--frob"), "", ""},
      // Writes: never through a link, never over a device, FIFO, directory or
      // (without --force) an existing file; the planted link and its target stay.
      {"$T pack runner.exe s.txt -o taken.exe", 1, U(u8"tamblo pack：taken.exe：已存在；要替换它，请加 --force"), "",
       ""},
      {"$T pack runner.exe s.txt -o taken.exe --force", 0, U(u8"tamblo pack：已写出 taken.exe（脚本编码：UTF-8，"), "",
       "/taken.exe"},
      {"$T pack runner.exe s.txt -o fifo --force", 1, U(u8"tamblo pack：fifo") + refusedOutput, "", ""},
      {"$T pack runner.exe s.txt -o dir --force", 1, U(u8"tamblo pack：dir") + refusedOutput, "", ""},
      {"$T pack runner.exe s.txt -o taken.exe.tmp-tamblo --force", 1,
       U(u8"tamblo pack：taken.exe.tmp-tamblo") + refusedOutput, "", ""},
      {"$T pack runner.exe s.txt -o /dev/null --force", 1, U(u8"tamblo pack：/dev/null") + refusedOutput, "", ""},
      {"$T pack runner.exe s.txt -o nowhere/o.exe", 1,
       U(u8"tamblo pack：nowhere/o.exe：无法在它的目录里建临时文件：没有这个文件或目录"), "", ""},
      {"$T pack runner.exe s.txt -o runner.exe --force", 1,
       U(u8"tamblo pack：runner.exe：输出不能是运行程序或脚本本身"), "", ""},
      {"$T unpack packed.exe -o taken.txt", 1, U(u8"tamblo unpack：taken.txt：已存在；要替换它，请加 --force"), "", ""},
      {"$T unpack packed.exe -o taken.txt --force", 0, U(u8"tamblo unpack：已写出 taken.txt"), "", "/taken.txt"},
      {"$T unpack packed.exe -o fifo --force", 1, U(u8"tamblo unpack：fifo") + refusedOutput, "", ""},
      {"$T unpack packed.exe -o packed.exe --force", 1, U(u8"tamblo unpack：packed.exe：输出不能是输入本身"), "", ""},
      // Security directories: a sound one is said; a malformed one is said
      // and the file read as one without it; a runner's is dropped or refused.
      {"$T info signed.exe", 0, "", U(u8"签名：已签名（证书表 64 字节"), ""},
      {"$T info sig-outside.exe", 0, "", malformed, ""},
      {"$T info sig-zero.exe", 0, "", malformed, ""},
      {"$T info sig-overlap.exe", 0, "", malformed, ""},
      {"$T info sig-short.exe", 0, "", malformed, ""},
      {"$T unpack sig-outside.exe", 0, "", "demo", ""},
      {"$T info sig-notcert.exe", 1, U(u8"tamblo info：sig-notcert.exe：是没有脚本包的运行程序"), "", ""},
      {"$T unpack sig-notcert.exe", 1, U(u8"tamblo unpack：sig-notcert.exe：是没有脚本包的运行程序"), "", ""},
      {"$T info sig-padded.exe", 1, U(u8"tamblo info：sig-padded.exe：已签名，但证书表前面没有脚本包"), "", ""},
      {"$T pack sig-bad-runner.exe s.txt -o sb.exe", 1,
       U(u8"tamblo pack：sig-bad-runner.exe：签名目录损坏（证书表不在文件末尾或不是证书）；请用未签名的运行程序"), "",
       ""},
      {"$T pack sig-runner.exe s.txt -o sr.exe", 0, U(u8"tamblo pack：已写出 sr.exe（脚本编码：UTF-8，"), "",
       "/sr.exe"},
      // A failed write to standard output is a failure.
      {"$T unpack packed.exe >/dev/full", 1, stdoutFull, "", ""},
      {"$T info packed.exe >/dev/full", 1, stdoutFull, "", ""},
      {"$T check s.txt >/dev/full", 1, stdoutFull, "", ""},
      // A script with errors exits 1 anyway; the lost findings are still said.
      {"$T check error.txt >/dev/full", 1, stdoutFull, "", ""},
      {"$T sim error.txt >/dev/full", 1, stdoutFull, "", ""},
      {"$T sim s.txt --time 1 >/dev/full", 1, stdoutFull, "", ""},
      {"$T unpack long.exe >/dev/full", 1, stdoutFull, "", ""},
      // A file-size limit: the write fails with EFBIG (not death by SIGXFSZ),
      // the command says so and leaves no half-written temporary file.
      {"ulimit -f 8; $T pack runner.exe long.txt -o lim.exe", 1, U(u8"tamblo pack：lim.exe：写入出错：文件太大"), "",
       ""},
      {"ulimit -f 8; $T unpack long.exe -o lim.txt", 1, U(u8"tamblo unpack：lim.txt：写入出错：文件太大"), "", ""},
      {"ulimit -f 8; $T unpack long.exe >lim.txt", 1, stdoutTooLarge, "", "/lim.txt"},
      {"ulimit -f 8; $T sim loop.txt --time 5 >lim-sim.txt", 1, stdoutTooLarge, "", "/lim-sim.txt"},
      // A reader that has gone: exit status 1 and a message, not death by SIGPIPE.
      {"{ { $T sim loop.txt --time 5; echo \"exit $?\" >&3; } | (exec <&-; sleep 0.2); } 3>&1", 0, pipeClosed, "exit 1",
       ""},
      {"{ { $T check s.txt; echo \"exit $?\" >&3; } | (exec <&-; sleep 0.2); } 3>&1", 0, pipeClosed, "exit 1", ""},
      // Runaway runs stop at their limits, with a note that says which.
      {"$T sim loop.txt --time 5 --wall-limit 1", 3, "", U(u8"注意：到了真实时间上限 1 秒（--wall-limit）"), ""},
      {"$T sim loop.txt --step-limit 100000", 3, "", U(u8"注意：到了步数上限 100000（--step-limit），运行在第 "), ""},
      {"$T sim missing-label.txt --step-limit 200000", 3, "", U(u8"注意：到了步数上限 200000（--step-limit）"), ""},
      {"$T sim delay-loop.txt --time 1e7 --step-limit 300000", 3, "", U(u8"注意：到了步数上限 300000（--step-limit）"),
       ""},
      {"$T sim error.txt", 1, "", U(u8"静默中止：第 4 行“延时[1.5]秒”"), ""},
      // A killed simulation leaves nothing in the temporary directory.
      {"timeout -s KILL 1 $T sim loop.txt --wall-limit 30 >/dev/null 2>&1", 137, "", "", ""},
      // Option values: finite numbers in range, whole words, real dates.
      {"$T sim s.txt --time nan", 2, timeValue + "nan", "", ""},
      {"$T sim s.txt --time inf", 2, timeValue + "inf", "", ""},
      {"$T sim s.txt --time -1", 2, timeValue + "-1", "", ""},
      {"$T sim s.txt --time 1e8", 2, timeValue + "1e8", "", ""},
      {"$T sim s.txt --time 0x10", 2, timeValue + "0x10", "", ""},
      {"$T sim s.txt --time 0", 2, timeValue + "0", "", ""},
      {"$T sim s.txt --time 0.0001", 0, "", U(u8"运行结束时"), ""},  // above 0, if under a millisecond
      {"$T sim s.txt --wall-limit 0", 2, U(u8"tamblo sim：--wall-limit 要一个大于 0、最多 86400 的秒数，不是 0"), "",
       ""},
      {"$T sim s.txt --step-limit 1.5", 2, U(u8"tamblo sim：--step-limit 要一个 1..1000000000000 的整数，不是 1.5"), "",
       ""},
      {"$T sim s.txt --mixer abc", 2, U(u8"tamblo sim：--mixer 要一个 0..65535 的整数，不是 abc"), "", ""},
      {"$T sim s.txt --mixer 65536", 2, U(u8"tamblo sim：--mixer 要一个 0..65535 的整数，不是 65536"), "", ""},
      {"$T sim s.txt --screen 0x10", 2, U(u8"tamblo sim：--screen 要 WxH，每边 1..16384，不是 0x10"), "", ""},
      {"$T sim s.txt --cursor 1,2,3", 2, U(u8"tamblo sim：--cursor 要 X,Y，不是 1,2,3"), "", ""},
      {"$T sim s.txt --box-open 5x", 2, U(u8"tamblo sim：--box-open 要 0..86400000 毫秒，不是 5x"), "", ""},
      {"$T sim s.txt --paint 0,0,1,1=GG", 2, U(u8"tamblo sim：--paint 要 L,T,R,B=BBGGRR，不是 0,0,1,1=GG"), "", ""},
      {"$T sim s.txt --start \"2026-02-30 00:00:00\"", 2,
       U(u8"tamblo sim：--start 要一个真实的时间 \"YYYY-MM-DD hh:mm:ss\"，不是 2026-02-30 00:00:00"), "", ""},
      {"$T sim s.txt --start \"2027-02-29 00:00:00\"", 2,
       U(u8"tamblo sim：--start 要一个真实的时间 \"YYYY-MM-DD hh:mm:ss\"，不是 2027-02-29 00:00:00"), "", ""},
      {"$T sim s.txt --start \"2026-1-1 0:0:0\"", 2,
       U(u8"tamblo sim：--start 要一个真实的时间 \"YYYY-MM-DD hh:mm:ss\"，不是 2026-1-1 0:0:0"), "", ""},
      {"$T sim s.txt --time 1 --start \"2028-02-29 23:59:59\"", 0, "", U(u8"运行结束时"), ""},
#ifndef __SANITIZE_ADDRESS__  // the sanitizer reserves far more address space than the limit
      // Out of memory under a limit: a message and status 1, not an abort.
      {"ulimit -v 400000; $T sim s.txt --time 1 --screen 16384x16384", 1, U(u8"tamblo：内存不足"), "", ""},
#endif
      // A rectangle far larger than the screen is clipped, not walked.
      {"$T sim s.txt --time 1 --paint -2147483648,-2147483648,2147483647,2147483647=FF", 0, "", U(u8"运行结束时"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Snapshot before = Take();
    const Run r = Shell(c.command);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.firstLine.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(FirstLine(r.err).substr(0, c.firstLine.size()), c.firstLine) << r.err;
    }
    if (!c.stdoutHas.empty()) {
      EXPECT_NE(r.out.find(c.stdoutHas), std::string::npos) << r.out.substr(0, 2000);
    }
    EXPECT_TRUE(IsValidUtf8(r.out) && IsValidUtf8(r.err));
    Snapshot after = Take();
    if (!c.output.empty()) {
      ASSERT_TRUE(after.count(c.output)) << c.output;
      EXPECT_TRUE(S_ISREG(after[c.output].mode));
      before.erase(c.output);
      after.erase(c.output);
    }
    EXPECT_EQ(Changes(before, after), "");
  }
  EXPECT_EQ(ReadAll(W("victim.txt")), "must stay as it is");
  struct stat st;
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(HostileInputTest, TwoPacksToOneOutputLeaveOneWholePackage) {
  WriteAll(W("runner.exe"), "MZ" + std::string(200, 'x') + std::string(4, '\0'));
  std::string a = "[F5]<F6>\nA\nx\n", b = "[F5]<F6>\nB\nx\n";
  for (int i = 0; i < 20000; ++i) a += "//aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n", b += "//bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n";
  WriteAll(W("a.txt"), a + "结束\n");
  WriteAll(W("b.txt"), b + "结束\n");
  ASSERT_EQ(Shell("$T pack runner.exe a.txt -o a.exe && $T pack runner.exe b.txt -o b.exe").status, 0);
  const std::string packedA = ReadAll(W("a.exe")), packedB = ReadAll(W("b.exe"));
  for (const char* force : {"--force", ""}) {
    SCOPED_TRACE(force);
    unlink(W("out.exe").c_str());
    const std::string f = force;
    const Run r = Shell("for i in 1 2 3 4 5; do $T pack runner.exe a.txt -o out.exe " + f +
                        " & $T pack runner.exe b.txt -o out.exe " + f + " & wait; done");
    const std::string out = ReadAll(W("out.exe"));
    EXPECT_TRUE(out == packedA || out == packedB) << "a mix of both packages, " << out.size() << " bytes";
    Snapshot s = Take();
    for (const auto& [name, entry] : s) EXPECT_EQ(name.find(".tamblo-"), std::string::npos) << name;
    if (f.empty()) {
      // Without --force only the first to finish wins; every other says so.
      EXPECT_NE(r.err.find(U(u8"已存在；要替换它，请加 --force")), std::string::npos) << r.err;
    }
  }
}

TEST_F(HostileInputTest, AnInterruptedWriteLeavesNoTemporaryFile) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sig);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit noCore{0, 0};  // SIGQUIT dumps core: not into the test's directory
      setrlimit(RLIMIT_CORE, &noCore);
      signal(sig, SIG_DFL);  // a signal that kills, even when the test runs in the background
      OutputFile out(W("out.bin"), false, false);
      out.Write(std::string(100000, 'x'));
      raise(sig);
      _exit(0);  // not reached: the handler removes the file and dies of the signal
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
    Snapshot s = Take();
    EXPECT_EQ(s.size(), 1u);  // only tmp/
    EXPECT_EQ(s.count("/tmp"), 1u);
  }
}

TEST_F(HostileInputTest, ASignalTheToolWasToldToIgnoreDoesNotStopAWrite) {
  // As under nohup (SIGHUP) or in a background job (SIGINT, SIGQUIT).
  for (int sig : {SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(sig);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      signal(sig, SIG_IGN);
      OutputFile out(W("kept.bin"), false, true);
      out.Write("written whole");
      raise(sig);
      out.Commit();
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadAll(W("kept.bin")), "written whole");
    unlink(W("kept.bin").c_str());
  }
}

// Room made inside what was written: the bytes after it move whole, also
// across the copy's 1 MiB pieces, and writing goes on at the new end.
TEST_F(HostileInputTest, InsertZerosMovesTheWrittenTailWhole) {
  struct Case {
    const char* name;
    size_t before, after;
    uint32_t zeros;
  } const cases[] = {
      {"none", 3, 5, 0},
      {"a few bytes", 3, 5, 7},
      {"at the very end", 10, 0, 4},
      {"a tail over two copy pieces", 100, (size_t{1} << 21) + 12345, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string tail(c.after, '\0');
    for (size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<char>('a' + i % 23);
    const std::string head(c.before, 'h');
    {
      OutputFile out(W("moved.bin"), false, true);
      out.Write(head);
      out.Write(tail);
      out.InsertZeros(head.size(), c.zeros);
      out.Write("end");
      out.Commit();
    }
    EXPECT_EQ(ReadAll(W("moved.bin")), head + std::string(c.zeros, '\0') + tail + "end");
    unlink(W("moved.bin").c_str());
  }
}

}  // namespace
}  // namespace tamblo
