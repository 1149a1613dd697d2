#include "script/keywords.h"

namespace tamblo {

bool MatchesAnyKeyword(Text line) {
  // 释放内存 is the one keyword tested for equality, not as a prefix.
  if (line == "释放内存") return true;
  for (Text k : kKeywords) {
    if (k != "释放内存" && PrefixTest(line, k)) return true;
  }
  return false;
}

}  // namespace tamblo
