#include "tools/lint/findings.h"

#include "tools/input/encoding.h"

namespace tamblo {

namespace {

// FindingOf indexes the table by FindingId: each row sits at its own id.
constexpr bool FindingsInIdOrder() {
  for (size_t i = 0; i < kFindingCount; ++i) {
    if (static_cast<size_t>(kFindings[i].id) != i) return false;
  }
  return true;
}
static_assert(FindingsInIdOrder(), "kFindings must list the messages in FindingId order");

// A code is "T" and three digits, and names its reference entry.
constexpr bool CodesWellFormed() {
  for (const FindingRow& row : kFindings) {
    const std::string_view c = row.code;
    if (c.size() != 4 || c[0] != 'T' || row.reference.empty()) return false;
    for (size_t i = 1; i < 4; ++i) {
      if (c[i] < '0' || c[i] > '9') return false;
    }
  }
  return true;
}
static_assert(CodesWellFormed(), "a finding code is T and three digits, with a reference entry");

// The rows of a code follow each other and link to one entry, so that a
// code is one place of the table and one entry of the reference.
constexpr bool CodesTogether() {
  for (size_t i = 0; i < kFindingCount; ++i) {
    for (size_t j = i + 1; j < kFindingCount; ++j) {
      if (kFindings[j].code != kFindings[i].code) continue;
      if (kFindings[j - 1].code != kFindings[i].code || kFindings[j].reference != kFindings[i].reference) return false;
    }
  }
  return true;
}
static_assert(CodesTogether(), "the rows of one code must follow each other and share their reference entry");

// Every "{" opens a slot named in lower-case ASCII that "}" closes, and no
// "}" stands alone; the second byte of a two-byte character is neither.
constexpr bool SlotsWellFormed(std::string_view message) {
  for (size_t i = 0; i < message.size(); ++i) {
    const auto byte = static_cast<unsigned char>(message[i]);
    if (byte >= 0x81 && byte <= 0xFE) {
      ++i;
    } else if (byte == '}') {
      return false;
    } else if (byte == '{') {
      size_t end = i + 1;
      while (end < message.size() && message[end] >= 'a' && message[end] <= 'z') ++end;
      if (end == i + 1 || end == message.size() || message[end] != '}') return false;
      i = end;
    }
  }
  return true;
}
constexpr bool AllSlotsWellFormed() {
  for (const FindingRow& row : kFindings) {
    if (!SlotsWellFormed(row.message)) return false;
  }
  return true;
}
static_assert(AllSlotsWellFormed(), "a message's slots are written {name}, the name in lower-case ASCII");

}  // namespace

std::string FillSlots(std::string_view message, std::initializer_list<std::string_view> values) {
  size_t size = message.size();
  for (const std::string_view v : values) size += v.size();
  std::string out;
  out.reserve(size);
  const std::string_view* value = values.begin();
  size_t from = 0;
  for (size_t i = 0; i < message.size(); ++i) {
    const auto byte = static_cast<unsigned char>(message[i]);
    if (byte >= 0x81 && byte <= 0xFE) {
      ++i;
    } else if (byte == '{') {
      out.append(message.substr(from, i - from));
      const size_t close = message.find('}', i);
      if (value != values.end()) out.append(WholeGbkCharacters(*value++));
      i = close == std::string_view::npos ? message.size() : close;
      from = i + 1;
    }
  }
  if (from < message.size()) out.append(message.substr(from));
  return out;
}

const char* LevelName(Level level) {
  switch (level) {
    case Level::Error: return "错误";
    case Level::Warning: return "警告";
    default: return "提示";
  }
}

}  // namespace tamblo
