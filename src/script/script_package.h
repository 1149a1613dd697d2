// The script package appended to a runner's executable, and the sections
// cut out of it by name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamblo {

inline constexpr std::string_view kAuthorTag = "30951486270938154260973186";
inline constexpr std::string_view kUsageTag = "30951486270938154260973187";
inline constexpr std::string_view kEndLine = "\xBD\xE1\xCA\xF8";  // 结束
inline constexpr size_t kMaxLineBytes = 4096;

// What the execution loop knows of a line before its keyword tests: the
// end line "结束" (exactly), a line some keyword test passes for, or a line
// no keyword test passes for (the dispatch does nothing for it).
enum class LineMark : uint8_t { Plain, Candidate, End };
LineMark MarkOf(std::string_view line);

// The lines of a section list: positions 0..Count-1; any other position is
// the error "List index out of bounds (%d)". Each line's mark is worked out
// once, when the list is made.
class ScriptSection {
 public:
  ScriptSection() = default;
  explicit ScriptSection(std::vector<std::string> lines, int origin = -1);

  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& At(int64_t position) const {  // throws ListIndexError
    if (position < 0 || position >= static_cast<int64_t>(lines_.size())) RaiseIndexError(position);
    return lines_[static_cast<size_t>(position)];
  }
  const std::vector<std::string>& Lines() const { return lines_; }
  const std::vector<LineMark>& Marks() const { return marks_; }
  // The package line number of position 0, or -1 for a list of no package.
  int Origin() const { return origin_; }
  // The line number (1-based) of the last line that carries the label
  // `name`, compared untrimmed: a label line "：" name, or a line whose
  // LabelText is `name` (not empty); 0 when none does. The labels are
  // indexed at the first call, so that a jump costs the same in a section of
  // 5 lines or 5,000, even when it names no label and is run pass after pass.
  int FindLabel(std::string_view name) const;

 private:
  [[noreturn]] static void RaiseIndexError(int64_t position);
  // One distinct label: where its name lies in the text of line `line - 1`,
  // and the last line (1-based) that carries it.
  struct LabelEntry {
    int32_t line;
    uint32_t offset;
    uint32_t length;
  };
  std::string_view LabelName(const LabelEntry& e) const {
    return std::string_view(lines_[static_cast<size_t>(e.line - 1)]).substr(e.offset, e.length);
  }
  void BuildLabels() const;
  std::vector<std::string> lines_;
  std::vector<LineMark> marks_;
  int origin_ = -1;
  mutable std::vector<LabelEntry> labels_;  // sorted by name, one entry per name
  mutable bool labelsBuilt_ = false;
};

// The ordered lines of the package, numbered from 0. Reading past the end
// gives empty text; a line longer than 4096 bytes reads as its first 4096.
class ScriptPackage {
 public:
  // Takes `text` as the package text: it ends at its first zero byte and is
  // split at CR LF, lone CR and lone LF.
  void SetText(std::string_view text);
  void TakeText(std::string&& text);  // the same, taking the bytes over without a copy
  // Where a line lies in the text: its first byte and its length.
  struct LineSpan {
    uint32_t offset;
    uint32_t length;
  };
  // The same again for a text whose lines are already found: `lines` must be
  // what TakeText's split gives for `text` (which holds no zero byte), so
  // that a reader that splits as it converts need not pass over it again.
  void TakeSplitText(std::string&& text, std::vector<LineSpan>&& lines);
  void Clear();

  int Count() const { return static_cast<int>(lines_.size()); }
  std::string_view Line(int index) const {  // in the header: the lint reads every line more than once
    if (index < 0 || index >= Count()) return {};
    const LineSpan& s = lines_[static_cast<size_t>(index)];
    return std::string_view(text_.data() + s.offset, s.length < kMaxLineBytes ? s.length : kMaxLineBytes);
  }
  // The line's length before the 4096-byte cap.
  size_t RawLineLength(int index) const {
    return index < 0 || index >= Count() ? 0 : lines_[static_cast<size_t>(index)].length;
  }

  // The section named exactly `name` (untrimmed), or nothing when no line's
  // trimmed text equals it or no end line follows. Uses an index built once;
  // results are those of the linear scan.
  std::optional<ScriptSection> ExtractSection(std::string_view name) const;
  // Where that section lies, without copying its lines: package lines
  // first..end, end being its end line.
  struct Bounds {
    int first;
    int end;
  };
  std::optional<Bounds> FindSection(std::string_view name) const;
  // The plain linear rule, kept as the reference for the indexed lookup.
  std::optional<ScriptSection> ExtractSectionLinear(std::string_view name) const;

  std::string_view StartHotkeyText() const;  // SquareText of line 0
  std::string_view StopHotkeyText() const;   // AngleText of line 0
  std::string_view PackageName() const { return Line(1); }
  // BraceText of the last line that carries the tag; empty when none does.
  std::string_view AuthorText() const;
  std::string_view UsageText() const;

 private:
  // One slot of the open-addressed index: a distinct trimmed line text (its
  // bytes in text_), the first line that carries it, and the text's hash
  // (line -1: empty).
  struct IndexSlot {
    uint32_t hash;
    int32_t line;
    uint32_t offset;
    uint32_t length;
  };
  void BuildIndex();
  void GrowIndex();
  // The slot holding `trimmed`, or the empty slot where it would go.
  size_t FindSlot(std::string_view trimmed, uint32_t hash) const;
  std::string_view TaggedText(std::string_view tag) const;

  std::string text_;
  std::vector<LineSpan> lines_;
  std::vector<IndexSlot> index_;  // a power of two in size, at most half full
  // nextEnd_[i]: first j >= i whose trimmed text is the end line, or Count.
  std::vector<int> nextEnd_;
};

// The length N that ends a packaged file: its last 4 bytes, a signed
// little-endian number. The package is the file's last N bytes, these 4
// included; N <= 0 names none. (Reading the file is the host's part: see
// host/package_file.h.)
int32_t PackageLengthOf(const char (&lastFour)[4]);

// Builds the trailer for `text`: the text followed by its 4-byte length.
std::string BuildPackageTrailer(std::string_view text);

}  // namespace tamblo
