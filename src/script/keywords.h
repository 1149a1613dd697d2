// The keywords the dispatch tests, and a quick filter for lines that can
// begin with none of them (most lines of a long script).
#pragma once

#include <array>
#include <cstdint>

#include "script/statement_text.h"

namespace tamblo {

inline constexpr Text kKeywords[] = {
    "弹出气泡",         "标题窗口",     "溅射信息",     "测试语句",     "隐藏本程序",   "显示本程序",   "键盘鼠标锁定",
    "解除键盘鼠标锁定", "鸣响",         "定位窗口",     "释放内存",     "返回脚本第",   "运行脚本",     "延时",
    "删除文件",         "弹出信息",     "跳到语句",     "跳到标签",     "打开文件",     "结束进程",     "停止运行脚本",
    "关闭计算机",       "重启计算机",   "增大音量",     "减小音量",     "单击鼠标左键", "按下鼠标左键", "弹起鼠标左键",
    "单击鼠标右键",     "双击鼠标右键", "按下鼠标右键", "弹起鼠标右键", "双击鼠标左键", "键盘",         "鼠标移至",
    "鼠标偏移",         "输入文字",     "范围",         "当单击",       "当时间",       "当",
};

// A bitmap over a hash of the first four bytes of every keyword (all but 当
// have four or more). A line whose bit is clear cannot begin with a
// keyword; a set bit only sends the line on to the tests, so a collision
// costs time, never a wrong result. Lines beginning with 当 always go on to
// the trigger tests.
class LeadTable {
 public:
  constexpr LeadTable() {
    for (Text k : kKeywords) {
      if (k.size() < 4) continue;
      const uint32_t slot = Slot(Head(k));
      bits_[slot / 64] |= uint64_t{1} << (slot % 64);
    }
  }
  constexpr bool MayMatch(Text line) const {
    if (line.size() < 4) return line.size() >= 2 && line[0] == kWhen[0] && line[1] == kWhen[1];
    if (line[0] == kWhen[0] && line[1] == kWhen[1]) return true;
    const uint32_t slot = Slot(Head(line));
    return (bits_[slot / 64] >> (slot % 64)) & 1;
  }

 private:
  static constexpr int kBits = 12;
  static constexpr Text kWhen = "当";
  static constexpr uint32_t Head(Text t) {
    return static_cast<uint32_t>(static_cast<unsigned char>(t[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(t[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(t[2])) << 8 | static_cast<unsigned char>(t[3]);
  }
  static constexpr uint32_t Slot(uint32_t head) { return (head * 2654435761u) >> (32 - kBits); }
  std::array<uint64_t, (1 << kBits) / 64> bits_{};
};

inline constexpr LeadTable kLeads;

// False only when no keyword test of the dispatch order can pass for the line.
constexpr bool MayBeginKeyword(Text line) { return kLeads.MayMatch(line); }

// True when some keyword test of the dispatch order passes for the line.
bool MatchesAnyKeyword(Text line);

}  // namespace tamblo
