// A realistic mix of statements, shared by the dispatch benchmark and the
// allocation test: cursor moves and offsets, keyboard, clicks, zero delays,
// repetitions, jumps, a range and lines that run nothing.
#pragma once

#include <string>
#include <vector>

#include "script/script_package.h"

namespace tamblo {

inline ScriptSection MixSection(int groups) {
  std::vector<std::string> lines = {"第一行"};
  for (int i = 0; i < groups; ++i) {
    const int base = static_cast<int>(lines.size()) + 1;  // line number of the next line
    lines.push_back("鼠标移至[X" + std::to_string(i % 1000) + "Y100]");
    lines.push_back("延时[0]毫秒");
    lines.push_back("键盘[A]单击");
    lines.push_back("单击鼠标左键");
    lines.push_back("返回脚本第(" + std::to_string(base) + ")[2]");
    lines.push_back("跳到语句[" + std::to_string(base + 7) + "]");
    lines.push_back("// 被跳过");
    lines.push_back("鼠标偏移[X1Y1]");
    lines.push_back("范围(H100I100J900K700)");
    lines.push_back("注释 abc");
  }
  lines.emplace_back("结束");
  return ScriptSection(std::move(lines));
}

}  // namespace tamblo
