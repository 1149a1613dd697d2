/*
 * Turns the text of a script package into lines and looks up named sections and header texts in
 * them. LoadScriptPackage reads the text from the end of a file and hands it to TakeText, which
 * keeps it as one string and records each line as an offset and length. BuildIndex then works out
 * the two tables ExtractSection depends on, so text, lines and tables have to be replaced
 * together. BuildPackageTrailer writes the layout that the loader reads.
 */
#include "host/script_package.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "text/errors.h"
#include "text/statement_text.h"

namespace tamblo {

void ScriptSection::RaiseIndexError(int64_t position) { throw ListIndexError(position); }

void ScriptPackage::Clear() {
  text_.clear();
  lines_.clear();
  firstByTrimmed_.clear();
  nextEnd_.clear();
}

void ScriptPackage::SetText(std::string_view text) { TakeText(std::string(text)); }

void ScriptPackage::TakeText(std::string&& text) {
  Clear();
  text_ = std::move(text);
  // The text ends at its first zero byte. For text loaded from a file this also drops the length
  // bytes from their first zero on: 0E 00 00 00 leaves only 0E.
  const size_t zero = text_.find('\0');
  if (zero != std::string::npos) text_.resize(zero);
  lines_.reserve(text_.size() / 24 + 1);
  // Split: CR LF is one break; every other CR and LF is one break of its own.
  size_t start = 0;
  const size_t n = text_.size();
  for (size_t i = 0; i < n; ++i) {
    char c = text_[i];
    if (c != '\r' && c != '\n') continue;
    // For "a\r\n\nb" the spans are (0,1), (3,0) and (4,1): an empty line in the middle is kept, so
    // line numbers stay true.
    lines_.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(i - start)});
    if (c == '\r' && i + 1 < n && text_[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // The last piece counts only when it is not empty.
  if (start < n) lines_.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(n - start)});
  BuildIndex();
}

std::string_view ScriptPackage::Line(int index) const {
  if (index < 0 || index >= Count()) return {};
  const Span& s = lines_[static_cast<size_t>(index)];
  size_t len = s.length < kMaxLineBytes ? s.length : kMaxLineBytes;
  return std::string_view(text_).substr(s.offset, len);
}

void ScriptPackage::BuildIndex() {
  const int count = Count();
  // One entry more than there are lines: the backward loop reads i + 1 at the last line, and so
  // does a lookup whose name stands on the last line. The value count means that no end line
  // follows.
  nextEnd_.assign(static_cast<size_t>(count) + 1, count);
  std::vector<std::string_view> trimmed(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) trimmed[static_cast<size_t>(i)] = Trimmed(Line(i));
  // Scripts repeat their statements a lot: far fewer distinct texts than lines.
  firstByTrimmed_.reserve(static_cast<size_t>(count) / 8 + 16);
  // emplace leaves an existing key alone, so of several equal lines the first one wins.
  for (int i = 0; i < count; ++i) firstByTrimmed_.emplace(trimmed[static_cast<size_t>(i)], i);
  // Runs backward so each line can copy the answer of the next. With end lines at 2 and 4 of five
  // lines, the table becomes 2, 2, 2, 4, 4, 5.
  for (int i = count - 1; i >= 0; --i) {
    nextEnd_[static_cast<size_t>(i)] =
        trimmed[static_cast<size_t>(i)] == kEndLine ? i : nextEnd_[static_cast<size_t>(i) + 1];
  }
}

std::optional<ScriptSection> ScriptPackage::ExtractSection(std::string_view name) const {
  auto it = firstByTrimmed_.find(name);
  if (it == firstByTrimmed_.end()) return std::nullopt;
  const int first = it->second + 1;
  const int end = nextEnd_[static_cast<size_t>(first)];
  if (end >= Count()) return std::nullopt;
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(end - first + 1));
  for (int i = first; i <= end; ++i) lines.emplace_back(Line(i));
  return ScriptSection(std::move(lines), first);
}

// Gives the same result by scanning the lines, without the tables.
std::optional<ScriptSection> ScriptPackage::ExtractSectionLinear(std::string_view name) const {
  bool found = false;
  int origin = -1;
  std::vector<std::string> lines;
  for (int i = 0; i < Count(); ++i) {
    if (!found && Trimmed(Line(i)) == name) {
      found = true;
      origin = i + 1;
    }
    if (!found) continue;
    lines.emplace_back(Line(i + 1));
    if (Trimmed(Line(i + 1)) == kEndLine) return ScriptSection(std::move(lines), origin);
  }
  return std::nullopt;
}

std::string_view ScriptPackage::StartHotkeyText() const { return SquareText(Line(0)); }
std::string_view ScriptPackage::StopHotkeyText() const { return AngleText(Line(0)); }

std::string_view ScriptPackage::TaggedText(std::string_view tag) const {
  std::string_view result;
  for (int i = 0; i < Count(); ++i) {
    std::string_view line = Line(i);
    // No early exit: the last line containing the tag decides.
    if (P(line, tag) != 0) result = BraceText(line);
  }
  return result;
}

std::string_view ScriptPackage::AuthorText() const { return TaggedText(kAuthorTag); }
std::string_view ScriptPackage::UsageText() const { return TaggedText(kUsageTag); }

namespace {

std::string ExpandedFileName(const std::string& path) {
#ifdef _WIN32
  char buffer[1024];
  if (_fullpath(buffer, path.c_str(), sizeof buffer)) return buffer;
#else
  if (char* full = realpath(path.c_str(), nullptr)) {
    std::string result(full);
    free(full);
    return result;
  }
#endif
  return path;
}

struct FileCloser {
  FILE* file;
  ~FileCloser() {
    if (file) fclose(file);
  }
};

}  // namespace

bool LoadScriptPackage(const std::string& path, ScriptPackage& package) {
  package.Clear();
  // fopen shares the file for reading and writing with other processes.
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) {
    // Saved first, because expanding the path may overwrite errno.
    int error = errno;
    throw FileOpenError("Cannot open file \"" + ExpandedFileName(path) + "\". " + strerror(error));
  }
  FileCloser closer{file};
  if (fseek(file, 0, SEEK_END) != 0) return false;
  long size = ftell(file);
  // A failed ftell returns -1 and is caught here too.
  if (size < 4 || fseek(file, -4, SEEK_END) != 0) return false;
  unsigned char bytes[4];
  if (fread(bytes, 1, 4, file) != 4) return false;
  const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
  // A negative N or one beyond the file leaves the position at the end:
  // nothing is taken.
  if (n <= 0 || n > size) return true;
  try {
    std::string taken;
    taken.resize(static_cast<size_t>(n));
    if (fseek(file, -static_cast<long>(n), SEEK_END) != 0) return true;
    // A short read keeps the bytes that arrived.
    size_t got = fread(taken.data(), 1, taken.size(), file);
    taken.resize(got);
    package.TakeText(std::move(taken));
  } catch (const std::bad_alloc&) {
    package.Clear();
    return false;
  }
  return true;
}

std::string BuildPackageTrailer(std::string_view text) {
  std::string out(text);
  // N counts its own 4 bytes: 10 bytes of text give 14, stored low byte first.
  uint32_t n = static_cast<uint32_t>(text.size() + 4);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  return out;
}

}  // namespace tamblo
