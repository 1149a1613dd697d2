#include "script/script_package.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "script/statement_forms.h"
#include "script/script_errors.h"
#include "script/statement_text.h"

namespace tamblo {

LineMark MarkOf(std::string_view line) {
  if (line == kEndLine) return LineMark::End;
  return MayBeginKeyword(line) && MatchesAnyKeyword(line) ? LineMark::Candidate : LineMark::Plain;
}

ScriptSection::ScriptSection(std::vector<std::string> lines, int origin) : lines_(std::move(lines)), origin_(origin) {
  marks_.reserve(lines_.size());
  for (const std::string& line : lines_) marks_.push_back(MarkOf(line));
}

void ScriptSection::RaiseIndexError(int64_t position) { throw ListIndexError(position); }

void ScriptSection::BuildLabels() const {
  labelsBuilt_ = true;
  std::vector<LabelEntry> all;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Text line = lines_[i];
    const int32_t number = static_cast<int32_t>(i + 1);
    if (PrefixTest(line, kLabelLineMark))
      all.push_back({number, static_cast<uint32_t>(kLabelLineMark.size()),
                     static_cast<uint32_t>(line.size() - kLabelLineMark.size())});
    const Text label = LabelText(line);
    if (!label.empty())
      all.push_back({number, static_cast<uint32_t>(label.data() - line.data()), static_cast<uint32_t>(label.size())});
  }
  // By name, and within a name the last line first: that is the one kept.
  std::sort(all.begin(), all.end(), [this](const LabelEntry& a, const LabelEntry& b) {
    const int c = LabelName(a).compare(LabelName(b));
    return c != 0 ? c < 0 : a.line > b.line;
  });
  labels_.clear();
  for (const LabelEntry& e : all) {
    if (labels_.empty() || LabelName(labels_.back()) != LabelName(e)) labels_.push_back(e);
  }
}

int ScriptSection::FindLabel(std::string_view name) const {
  if (!labelsBuilt_) BuildLabels();
  auto it = std::lower_bound(labels_.begin(), labels_.end(), name,
                             [this](const LabelEntry& e, std::string_view n) { return LabelName(e) < n; });
  return it != labels_.end() && LabelName(*it) == name ? it->line : 0;
}

void ScriptPackage::Clear() {
  text_.clear();
  lines_.clear();
  index_.clear();
  nextEnd_.clear();
}

void ScriptPackage::SetText(std::string_view text) { TakeText(std::string(text)); }

namespace {

constexpr uint64_t kEachByte = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;
static_assert(std::endian::native == std::endian::little, "the split finds a byte by its place in a loaded word");

// The LF bytes of p[0..n). GCC's vectors: 16 bytes compared at once where
// the target has SIMD, words where it has not; a lane counts to at most 255
// before the lanes are added up.
size_t CountLineFeeds(const char* p, size_t n) {
  typedef unsigned char Lanes __attribute__((vector_size(16)));
  size_t count = 0, i = 0;
  while (i + 16 <= n) {
    Lanes sum = {};
    for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16) {
      Lanes v;
      std::memcpy(&v, p + i, 16);
      sum -= reinterpret_cast<Lanes>(v == '\n');  // -1 in each lane that holds an LF
    }
    for (int lane = 0; lane < 16; ++lane) count += sum[lane];
  }
  for (; i < n; ++i) count += p[i] == '\n';
  return count;
}

}  // namespace

void ScriptPackage::TakeText(std::string&& text) {
  Clear();
  text_ = std::move(text);
  const size_t zero = text_.find('\0');
  if (zero != std::string::npos) text_.resize(zero);
  const size_t n = text_.size();
  const char* const p = text_.data();
  // Room for one line per LF (every break of a converted script is CR LF):
  // growing the list by doubling instead would hold the old and the new
  // list at once, 1.5 times the list at the peak.
  lines_.reserve(std::max(CountLineFeeds(p, n), n / 24) + 1);
  // Split: CR LF is one break; every other CR and LF is one break of its own.
  // Each word read gives the place of its first byte below 0x0E (CR and LF
  // both are): the borrow that can mark a later byte by mistake starts only
  // at such a byte. Only that byte is looked at; the next word starts after it.
  size_t start = 0;
  size_t i = 0;
  while (i < n) {
    if (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      const uint64_t low = (w - kEachByte * 0x0E) & ~w & kHighBits;
      if (low == 0) {
        i += 8;
        continue;
      }
      i += static_cast<size_t>(std::countr_zero(low)) / 8;
    }
    const char c = p[i];
    if (c == '\r' || c == '\n') {
      lines_.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(i - start)});
      if (c == '\r' && i + 1 < n && p[i + 1] == '\n') ++i;
      start = i + 1;
    }
    ++i;
  }
  // The last piece counts only when it is not empty.
  if (start < n) lines_.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(n - start)});
  BuildIndex();
}

void ScriptPackage::TakeSplitText(std::string&& text, std::vector<LineSpan>&& lines) {
  Clear();
  text_ = std::move(text);
  lines_ = std::move(lines);
  BuildIndex();
}

namespace {

uint64_t Load(const char* p, size_t n) {
  uint64_t w = 0;
  std::memcpy(&w, p, n);  // n is a constant at every call: one load
  return w;
}

// A quick hash of a line text, eight bytes at a time; the last, partial
// word is read as overlapping loads so that no byte-wise copy is needed.
// Inline, as FindSlot: the index is built with both for every line.
inline uint32_t HashText(std::string_view s) {
  const char* p = s.data();
  const size_t n = s.size();
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  size_t i = 0;
  for (; i + 8 < n; i += 8) {
    h = (h ^ Load(p + i, 8)) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  uint64_t tail;
  if (n >= 8) {
    tail = Load(p + n - 8, 8);
  } else if (n >= 4) {
    tail = Load(p, 4) | Load(p + n - 4, 4) << 32;
  } else if (n > 0) {
    tail = static_cast<unsigned char>(p[0]) | static_cast<uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
           static_cast<uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
  } else {
    tail = 0;
  }
  h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
  return static_cast<uint32_t>(h >> 32 ^ h);
}

}  // namespace

inline size_t ScriptPackage::FindSlot(std::string_view trimmed, uint32_t hash) const {
  const size_t mask = index_.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const IndexSlot& s = index_[slot];
    if (s.line < 0) return slot;
    if (s.hash == hash && s.length == trimmed.size() &&
        SameBytes(text_.data() + s.offset, trimmed.data(), trimmed.size()))
      return slot;
  }
}

void ScriptPackage::GrowIndex() {
  std::vector<IndexSlot> old(index_.size() * 2, IndexSlot{0, -1, 0, 0});
  old.swap(index_);
  const size_t mask = index_.size() - 1;
  for (const IndexSlot& s : old) {
    if (s.line < 0) continue;
    size_t slot = s.hash & mask;
    while (index_[slot].line >= 0) slot = (slot + 1) & mask;
    index_[slot] = s;
  }
}

void ScriptPackage::BuildIndex() {
  const int count = Count();
  nextEnd_.assign(static_cast<size_t>(count) + 1, count);
  // Scripts repeat their statements a lot: far fewer distinct texts than
  // lines. The table starts at an eighth of the lines and grows as needed.
  size_t size = 16;
  while (size < static_cast<size_t>(count) / 8) size *= 2;
  index_.assign(size, IndexSlot{0, -1, 0, 0});
  size_t used = 0;
  const char* const base = text_.data();
  for (int i = 0; i < count; ++i) {
    const LineSpan& span = lines_[static_cast<size_t>(i)];
    const std::string_view trimmed =
        Trimmed(std::string_view(base + span.offset, std::min<size_t>(span.length, kMaxLineBytes)));
    const uint32_t hash = HashText(trimmed);
    const size_t slot = FindSlot(trimmed, hash);
    if (index_[slot].line < 0) {
      index_[slot] =
          IndexSlot{hash, i, static_cast<uint32_t>(trimmed.data() - base), static_cast<uint32_t>(trimmed.size())};
      if (++used * 2 > index_.size()) GrowIndex();
    }
    if (trimmed == kEndLine) nextEnd_[static_cast<size_t>(i)] = i;
  }
  for (int i = count - 1; i >= 0; --i) {
    if (nextEnd_[static_cast<size_t>(i)] != i) nextEnd_[static_cast<size_t>(i)] = nextEnd_[static_cast<size_t>(i) + 1];
  }
}

std::optional<ScriptPackage::Bounds> ScriptPackage::FindSection(std::string_view name) const {
  if (index_.empty()) return std::nullopt;
  const IndexSlot& found = index_[FindSlot(name, HashText(name))];
  if (found.line < 0) return std::nullopt;
  const int first = found.line + 1;
  const int end = nextEnd_[static_cast<size_t>(first)];
  if (end >= Count()) return std::nullopt;
  return Bounds{first, end};
}

std::optional<ScriptSection> ScriptPackage::ExtractSection(std::string_view name) const {
  const std::optional<Bounds> bounds = FindSection(name);
  if (!bounds) return std::nullopt;
  const auto [first, end] = *bounds;
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(end - first + 1));
  for (int i = first; i <= end; ++i) lines.emplace_back(Line(i));
  return ScriptSection(std::move(lines), first);
}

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
    if (PositionOf(line, tag) != 0) result = BraceText(line);
  }
  return result;
}

std::string_view ScriptPackage::AuthorText() const { return TaggedText(kAuthorTag); }
std::string_view ScriptPackage::UsageText() const { return TaggedText(kUsageTag); }

int32_t PackageLengthOf(const char (&lastFour)[4]) {
  uint32_t n = 0;
  for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<unsigned char>(lastFour[i]);
  return static_cast<int32_t>(n);
}

std::string BuildPackageTrailer(std::string_view text) {
  std::string out(text);
  uint32_t n = static_cast<uint32_t>(text.size() + 4);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  return out;
}

}  // namespace tamblo
