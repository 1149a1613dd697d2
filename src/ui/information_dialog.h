// What the information dialog TF_msge shows, filled from a package: its
// rows, their colours, the author and usage texts and its geometry. The
// desktop draws the result.
#pragma once

#include <string>
#include <string_view>

#include "platform/information_dialog_contents.h"
#include "script/script_package.h"
#include "script/statement_text.h"

namespace tamblo {

inline constexpr std::string_view kUnsafeRow = "安全状况：该Tamblo中含不安全语句,请谨慎使用！";
inline constexpr std::string_view kSafeRow = "安全状况：脚本语句安全！";

// A line that makes the package unsafe: it is exactly 关闭计算机 or
// 重启计算机, or contains 删除文件[ anywhere (the inherited tests), or the
// dispatcher's keyword test passes for a form the table marks unsafe
// (关闭计算机, 重启计算机, 删除文件), whatever follows the keyword. The inherited tests alone called "关闭计算机 " (a
// trailing blank), "重启计算机^x■" (a label) and "删除文件：[C:\w\*]" safe,
// and each of them shuts down, restarts or deletes.
bool LineIsUnsafe(Text line);

// The safety row: unsafe when some line of the package is.
std::string RateSafety(const ScriptPackage& package);

// A row drawn red: its first 32 bytes are the unsafe row's first 32 bytes.
bool RowIsUnsafe(std::string_view row);

InformationDialogContents BuildInformationDialog(const ScriptPackage& package);

}  // namespace tamblo
