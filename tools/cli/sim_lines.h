// How `tamblo sim` names the script line a call or a pass came from: the
// section, the line number in the file (as `tamblo check` counts) and the
// line's text, shortened; or the program itself.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/sim/sim_core.h"
#include "script/script_package.h"

namespace tamblo {

class SimLineLabels {
 public:
  // `package` is read when a label is first asked for, so it may be filled
  // after this is made (the host reads it at start-up).
  explicit SimLineLabels(const ScriptPackage& package) : package_(package) {}

  // "第 5 行 [Tamblo演示] 鼠标移至[X400Y300]", with "（第 2 层）" after the
  // section for a nested run; for the program's own calls, what they are.
  // UTF-8.
  const std::string& Text(const SimLine& line);
  // The same as JSON members, without braces: "depth":1,"line":5,
  // "section":"...","text":"..."; the program's: "depth":0,"program":true.
  const std::string& Json(const SimLine& line);

  // The 1-based file line, or 0 for the program's own calls.
  static int FileLine(const SimLine& line) {
    return line.depth == 0 || line.packageLine < 0 ? 0 : line.packageLine + 1;
  }
  // The section's name and the line's whole text, UTF-8.
  std::string Section(const SimLine& line) const;
  std::string LineText(int packageLine) const;

 private:
  struct Labels {
    std::string text, json;
  };
  const Labels& Get(const SimLine& line);

  const ScriptPackage& package_;
  // One entry per line and depth: as many as the package has lines, times
  // the depths a run reaches.
  std::unordered_map<uint64_t, Labels> cache_;
};

// A text cut to `max` characters, with "…" when it was longer. UTF-8 in and out.
std::string Shortened(const std::string& utf8, size_t max);

}  // namespace tamblo
