#include "script/statement_forms.h"

#include <algorithm>
#include <string>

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

// Substring(s, PositionOf(a) + 1, PositionOf(b) - PositionOf(a) - 1).
Text BetweenLetters(Text s, Text a, Text b) {
  const int pa = PositionOf(s, a);
  return Substring(s, pa + 1, PositionOf(s, b) - pa - 1);
}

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

RangeRect RangeBounds(Text text) {
  char buffer[256];
  std::string heap;
  Text s;
  // text + ")" without a heap allocation for the usual short rectangles.
  if (text.size() + 1 <= sizeof buffer) {
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = ')';
    s = Text(buffer, text.size() + 1);
  } else {
    heap.assign(text.data(), text.size());
    heap.push_back(')');
    s = heap;
  }
  const int32_t a = TextToInteger(BetweenLetters(s, "H", "I"));
  const int32_t b = TextToInteger(BetweenLetters(s, "I", "J"));
  const int32_t c = TextToInteger(BetweenLetters(s, "J", "K"));
  const int32_t d = TextToInteger(BetweenLetters(s, "K", ")"));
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
