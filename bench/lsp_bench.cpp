// Figures of `tamblo lsp`, run as the process an editor starts, on a script
// of 10,000 lines: the time from sending a change (one line edited, as an
// editor sends a keystroke) to reading its diagnostics, over 40 changes,
// and the server's memory with the document open.
// Usage: lsp_bench TAMBLO
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/input/encoding.h"

namespace {

// Seconds from an arbitrary starting point: only differences mean anything, and setting the system
// clock during a run does not disturb them.
double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// This process's ends of the two pipes: `to` feeds the server's standard input, `from` reads its
// standard output. Main sets them after the fork.
int to = -1, from = -1;
// Bytes read but not yet handed out: one read may bring part of a message or run into the next, so
// the rest waits here for the next Receive.
std::string pending;

// The header's length counts bytes, not characters, which differ in UTF-8 text. A pipe may take
// only part of a large message, so the loop goes on from `done`.
void Send(const std::string& body) {
  const std::string message = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  for (size_t done = 0; done < message.size();) {
    const ssize_t n = write(to, message.data() + done, message.size() - done);
    if (n <= 0) {
      std::perror("lsp_bench: write");
      std::exit(1);
    }
    done += static_cast<size_t>(n);
  }
}

// Blocks until one whole message is in `pending`, then removes it and returns its body. With
// "Content-Length: 5" the blank line is found at 17, the body starts at 21 and 26 bytes must have
// arrived. Call it only where the server owes a message, or it waits for good.
std::string Receive() {
  for (;;) {
    const size_t end = pending.find("\r\n\r\n");
    if (end != std::string::npos) {
      const size_t length = std::stoul(pending.substr(pending.find("Content-Length: ") + 16));
      if (pending.size() >= end + 4 + length) {
        std::string body = pending.substr(end + 4, length);
        pending.erase(0, end + 4 + length);
        return body;
      }
    }
    char chunk[65536];
    const ssize_t n = read(from, chunk, sizeof chunk);
    if (n <= 0) {
      std::fprintf(stderr, "lsp_bench: the server's output ended\n");
      std::exit(1);
    }
    pending.append(chunk, static_cast<size_t>(n));
  }
}

size_t Count(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// Picks the number out of a line such as "VmRSS:  1234 kB"; strtol skips the blanks and stops at
// the unit. Gives -1 when the file or the field is absent, so ask while the process is still
// running.
long StatusKb(pid_t pid, const char* field) {
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  const std::string prefix = std::string(field) + ":";
  while (std::fgets(line, sizeof line, f)) {
    if (std::string(line).rfind(prefix, 0) == 0) kb = std::strtol(line + prefix.size(), nullptr, 10);
  }
  std::fclose(f);
  return kb;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lsp_bench TAMBLO\n");
    return 2;
  }
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return 1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    // A child that kept the write end of its own input would never see that input end.
    close(in[1]);
    close(out[0]);
    execl(argv[1], argv[1], "lsp", static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  close(in[0]);
  // While this copy stayed open, read could not report the end of the server's output, and Receive
  // would hang if the server died.
  close(out[1]);
  to = in[1];
  from = out[0];

  // 10,000 lines: a main section and sub-scripts of realistic statements,
  // with a mistake every 50 lines (the diagnostics are not empty).
  // The text is UTF-8, as an editor sends it (the literals are code page 936).
  std::vector<std::string> lines = {"[CTRL+F5]<CTRL+F6>", "主", "// 第一行跳过"};
  const char* const mix[] = {"鼠标移至[X100Y200]", "延时[50]毫秒",   "键盘[A]单击",  "单击鼠标左键",   "：标签",
                             "跳到标签[标签]",     "鼠标偏移[X1Y1]", "运行脚本[子]", "输入文字[你好]", "// 注释"};
  int k = 0;
  while (lines.size() < 9990) {
    // The blank before the unit is the deliberate mistake, first at k = 49, which is lines[52]
    // after the three opening lines.
    lines.push_back(k % 50 == 49 ? "延时[2] 秒" : mix[k % 10]);
    ++k;
  }
  // Closes the main section and adds the sub-script that the mix's run statements name; comment
  // lines then fill up to 10,000.
  lines.insert(lines.end(), {"结束", "子", "// 子脚本", "键盘[ESCAPE]单击", "结束"});
  while (lines.size() < 10000) lines.push_back("// 尾");
  // Counted from 0, as the protocol counts lines, so the same number serves as vector index and as
  // range. It falls on k = 4998, not on a planted mistake.
  const int changed = 5001;
  lines[changed] = "键盘[A]单击";
  std::string text;
  for (const std::string& l : lines) text += tamblo::GbkToUtf8(l) + "\r\n";

  Send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})");
  Receive();
  // A notification gets no reply, so no Receive follows it.
  Send(R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
  const long beforeKb = StatusKb(pid, "VmRSS");
  // The clock starts before the text is quoted, so building the message is part of the figure.
  const double openStart = Now();
  Send(
      R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///bench.txt","languageId":"tamblo","version":1,"text":)" +
      tamblo::JsonQuoted(text) + "}}}");
  const std::string opened = Receive();
  const double openMs = (Now() - openStart) * 1000;

  // Each change replaces the changed line: a key name wrong, then right again.
  std::vector<double> ms;
  size_t diagnostics = 0;
  for (int i = 0; i < 40; ++i) {
    const std::string line = tamblo::GbkToUtf8(i % 2 == 0 ? "键盘[ESC]单击" : "键盘[A]单击");
    const double start = Now();
    // The range runs from the start of the line to the start of the next, taking in its line
    // break; the new text brings its own, so the line count holds. Versions go from 2 to 41, since
    // the document was opened as 1.
    Send(
        R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///bench.txt","version":)" +
        std::to_string(i + 2) + R"(},"contentChanges":[{"range":{"start":{"line":)" + std::to_string(changed) +
        R"(,"character":0},"end":{"line":)" + std::to_string(changed + 1) + R"(,"character":0}},"text":)" +
        tamblo::JsonQuoted(line + "\r\n") + "}]}}");
    const std::string published = Receive();
    ms.push_back((Now() - start) * 1000);
    if (published.find("publishDiagnostics") == std::string::npos) {
      std::fprintf(stderr, "lsp_bench: the answer to a change was no diagnostics\n");
      return 1;
    }
    // The maximum, because the count may differ between the wrong and the right key name.
    diagnostics = std::max(diagnostics, Count(published, "\"code\":"));
  }
  // Read before the shutdown, while the process still has memory to report.
  const long rssKb = StatusKb(pid, "VmRSS"), peakKb = StatusKb(pid, "VmHWM");
  // Shutdown is a request and is answered; exit is not, so the wait for the process follows it
  // directly.
  Send(R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})");
  Receive();
  Send(R"({"jsonrpc":"2.0","method":"exit"})");
  int status = 0;
  waitpid(pid, &status, 0);

  // Sorting puts the median of the 40 times at ms[20], the upper of the two middle ones, and the
  // maximum last.
  std::sort(ms.begin(), ms.end());
  std::printf("lsp: 10,000 lines (%zu bytes of UTF-8), %zu diagnostics; open to diagnostics %.1f ms (%zu bytes)\n",
              text.size(), diagnostics, openMs, opened.size());
  std::printf("lsp: change to diagnostics over %zu changes: median %.2f ms, max %.2f ms\n", ms.size(),
              ms[ms.size() / 2], ms.back());
  std::printf("lsp: server memory: %ld KB before the document, %ld KB with it open, peak %ld KB; exit status %d\n",
              beforeKb, rssKb, peakKb, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  const auto row = [](const char* figure, const std::string& value, const char* goal) {
    std::printf("%-52s %12s %12s\n", figure, value.c_str(), goal);
  };
  char buffer[32];
  std::printf("%-52s %12s %12s\n", "figure", "value", "goal");
  std::snprintf(buffer, sizeof buffer, "%.2f", ms[ms.size() / 2]);
  row("lsp: change to diagnostics, 10k lines, median (ms)", buffer, "< 50");
  std::snprintf(buffer, sizeof buffer, "%.2f", ms.back());
  row("lsp: change to diagnostics, 10k lines, max (ms)", buffer, "< 50");
  row("lsp: server memory, 10k lines open (KB)", std::to_string(rssKb), "(shown)");
  // Missing a goal does not fail the run; only the server's exit status does.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
