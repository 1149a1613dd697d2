#include "script/statement_forms.h"

#include <algorithm>
#include <array>
#include <string>

#include "script/key_names.h"

namespace tamblo {

namespace {

// FormOf indexes the table by FormId: each form sits at its own id.
constexpr bool FormsInIdOrder() {
  for (size_t i = 0; i < kFormCount; ++i) {
    if (static_cast<size_t>(kStatementForms[i].id) != i) return false;
  }
  return true;
}
static_assert(FormsInIdOrder(), "kStatementForms must list the forms in FormId order");

}  // namespace

bool MatchesAnyKeyword(Text line) {
  // Only the forms of the line's first character can pass (every keyword
  // sits in its own group): 2 or 3 tests in place of all of the table's.
  for (const uint8_t index : kDispatchIndex.FormsFor(line)) {
    if (PassesKeywordTest(kStatementForms[index], line)) return true;
  }
  return false;
}

HotkeyText SplitHotkeyText(Text text) {
  const int p = PositionOf(text, kHotkeySplit);
  if (p == 0) return {false, Text(), text};
  return {true, Substring(text, 1, p - 1), Substring(text, p + 1, static_cast<int>(text.size()) - p)};
}

bool IsRealDate(int year, int month, int day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

HotkeyKeys RegisteredHotkey(Text text, bool start) {
  if (text == kNoHotkey || (start && text == kAutoStart)) return {};
  const HotkeyText split = SplitHotkeyText(text);
  const int32_t flag = split.hasPlus ? ModifierNameToFlag(split.modifier) : 0;
  const int32_t vk = KeyNameToVk(split.key);
  if (flag == kNoModifierFlag || vk == kNoKeyCode || vk == 0) return {};
  return {true, static_cast<uint32_t>(flag), static_cast<uint32_t>(vk)};
}

// The rule reads s = text + ")": the bound between letters a and b is
// Substring(s, PositionOf(s, a) + 1, PositionOf(s, b) - PositionOf(s, a) - 1).
// The five first positions are found in one pass over the text, without the
// copy, since a large script holds a rectangle every few lines. Every piece
// the rule cuts ends before its second letter, so it lies inside the text
// even when that letter is the appended ")".
RangeRect RangeBounds(Text text) {
  // Each byte's slot among H, I, J, K and ")" plus one, 0 for every other
  // byte: one load and store per byte, no branch and no test of each byte
  // against each letter.
  static constexpr std::array<uint8_t, 256> kSlot = [] {
    std::array<uint8_t, 256> slot{};
    slot['H'] = 1, slot['I'] = 2, slot['J'] = 3, slot['K'] = 4, slot[')'] = 5;
    return slot;
  }();
  int first[6] = {};  // first[0] takes the other bytes' (unused) positions
  const int len = static_cast<int>(text.size());
  for (int i = len - 1; i >= 0; --i) first[kSlot[static_cast<unsigned char>(text[i])]] = i + 1;
  int* const letter = first + 1;
  if (letter[4] == 0) letter[4] = len + 1;  // the appended ")"
  const auto between = [&](int a, int b) {
    return TextToInteger(Substring(text, letter[a] + 1, letter[b] - letter[a] - 1));
  };
  const int32_t a = between(0, 1);
  const int32_t b = between(1, 2);
  const int32_t c = between(2, 3);
  const int32_t d = between(3, 4);
  return {std::min(a, c), std::min(b, d), std::max(a, c), std::max(b, d)};
}

int32_t RangeBound(Text text, int kind) {
  const RangeRect r = RangeBounds(text);
  switch (kind) {
    case 0: return r.left;
    case 1: return r.top;
    case 2: return r.right;
    default: return r.bottom;
  }
}

}  // namespace tamblo
