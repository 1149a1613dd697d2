/*
 * Names script lines for the simulator's output, as readable text and as JSON members, both in
 * UTF-8. Text and Json go through Get, which builds the two forms together on first request and
 * keeps them, so the package must be filled before its lines are asked for.
 */
#include "sim_lines.h"

#include "script/statement_text.h"
#include "tools/input/encoding.h"
#include "tools/os/tool_error.h"

namespace tamblo {

namespace {

constexpr size_t kShownCharacters = 40;

}  // namespace

std::string Shortened(const std::string& utf8, size_t max) {
  size_t characters = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character, so cuts fall between characters. With max
    // 3, "abcd" becomes "abc…" and "abc" stays whole.
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
    if (characters++ == max) return utf8.substr(0, i) + U8(u8"…");
  }
  return utf8;
}

std::string SimLineLabels::Section(const SimLine& line) const {
  // origin counts from 1, so anything lower names no section.
  if (line.depth == 0 || line.origin < 1) return std::string();
  return GbkToUtf8(Trimmed(package_.Line(line.origin - 1)));
}

std::string SimLineLabels::LineText(int packageLine) const { return GbkToUtf8(package_.Line(packageLine)); }

const SimLineLabels::Labels& SimLineLabels::Get(const SimLine& line) {
  const uint64_t key = line.depth == 0 ? UINT64_MAX
                                       : (static_cast<uint64_t>(static_cast<uint32_t>(line.packageLine)) << 8) |
                                             static_cast<uint8_t>(line.depth);
  auto found = cache_.find(key);
  if (found != cache_.end()) return found->second;
  Labels labels;
  if (line.depth == 0) {
    labels.text = U8(u8"程序自己（启动、热键、托盘、定时器、退出）");
    labels.json = "\"depth\":0,\"program\":true";
  } else if (line.packageLine < 0) {
    labels.text = U8(u8"不属于包的一行");
    labels.json = "\"depth\":" + std::to_string(line.depth) + ",\"line\":null";
  } else {
    const std::string section = Section(line);
    const std::string text = Shortened(LineText(line.packageLine), kShownCharacters);
    const std::string number = std::to_string(FileLine(line));
    labels.text = U8(u8"第 ") + number + U8(u8" 行 [") + section + "]" +
                  (line.depth > 1 ? U8(u8"（第 ") + std::to_string(line.depth) + U8(u8" 层）") : std::string(" ")) +
                  text;
    labels.json = "\"depth\":" + std::to_string(line.depth) + ",\"line\":" + number +
                  ",\"section\":" + JsonQuoted(section) + ",\"text\":" + JsonQuoted(text);
  }
  // Elements of an unordered_map keep their address when it grows, so the returned reference
  // survives later insertions.
  return cache_.emplace(key, std::move(labels)).first->second;
}

const std::string& SimLineLabels::Text(const SimLine& line) { return Get(line).text; }
const std::string& SimLineLabels::Json(const SimLine& line) { return Get(line).json; }

}  // namespace tamblo
