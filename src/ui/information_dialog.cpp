#include "ui/information_dialog.h"

#include <array>

#include "script/statement_forms.h"
#include "script/statement_text.h"

namespace tamblo {

namespace {

// The first bytes of the unsafe forms' keywords: a line whose first byte is
// none of them passes no unsafe form's test, and is rated without the
// dispatch index (the check rates every line of a script, however large).
constexpr std::array<bool, 256> UnsafeLeadBytes() {
  std::array<bool, 256> lead{};
  for (const StatementForm& form : kStatementForms) {
    if (form.unsafe && !form.keyword.empty()) lead[static_cast<unsigned char>(form.keyword[0])] = true;
  }
  return lead;
}
constexpr std::array<bool, 256> kUnsafeLead = UnsafeLeadBytes();

constexpr Text kDeleteOpen = "删除文件[";

// PositionOf(line, "删除文件[") != 0, without a library call: lines are a
// few dozen bytes, and a search call per line cost more than the byte loop.
bool ContainsDeleteOpen(Text line) {
  const size_t n = line.size();
  if (n < kDeleteOpen.size()) return false;
  const char* p = line.data();
  const char first = kDeleteOpen[0];
  for (size_t i = 0, last = n - kDeleteOpen.size(); i <= last; ++i) {
    if (p[i] == first && Text(p + i, kDeleteOpen.size()) == kDeleteOpen) return true;
  }
  return false;
}

}  // namespace

bool LineIsUnsafe(Text line) {
  if (line == "关闭计算机" || line == "重启计算机" || ContainsDeleteOpen(line)) return true;
  if (line.empty() || !kUnsafeLead[static_cast<unsigned char>(line[0])]) return false;
  for (const uint8_t index : kDispatchIndex.FormsFor(line)) {
    const StatementForm& form = kStatementForms[index];
    if (form.unsafe && PassesKeywordTest(form, line)) return true;
  }
  return false;
}

std::string RateSafety(const ScriptPackage& package) {
  for (int i = 0; i < package.Count(); ++i) {
    if (LineIsUnsafe(package.Line(i))) return std::string(kUnsafeRow);
  }
  return std::string(kSafeRow);
}

bool RowIsUnsafe(std::string_view row) { return row.substr(0, 32) == kUnsafeRow.substr(0, 32); }

InformationDialogContents BuildInformationDialog(const ScriptPackage& package) {
  InformationDialogContents c;
  c.rows.push_back("Tamblo名：" + std::string(package.Line(1)));
  c.rows.push_back("启动热键：" + std::string(package.StartHotkeyText()));
  c.rows.push_back("停止热键：" + std::string(package.StopHotkeyText()));
  c.rows.push_back("脚本行数：" + std::to_string(package.Count()));
  c.rows.push_back(RateSafety(package));
  c.rows.push_back("注意事项：1、Zirb或其它Tamblo中是否有热键冲突！");
  c.rows.push_back("                    2、紧急情况可用Alt+P停止Tamblo运行！");
  for (const std::string& row : c.rows) c.rowColours.push_back(RowIsUnsafe(row) ? 0x0000FF : 0xFFFFFF);
  for (int i = 0; i < package.Count(); ++i) {
    const std::string_view line = package.Line(i);
    if (PositionOf(line, kAuthorTag) != 0) c.authorText = "作者：" + std::string(BraceText(line));
    if (PositionOf(line, kUsageTag) != 0) c.usageText = "使用说明：" + std::string(BraceText(line));
  }
  if (Trimmed(c.usageText).empty()) {
    c.showUsagePanel = false;
    c.outerHeight = 168;
  }
  return c;
}

}  // namespace tamblo
