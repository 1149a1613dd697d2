// What the information dialog TF_msge shows, filled from a package: its
// rows, their colours, the author and usage texts and its geometry. The
// platform draws the result.
#pragma once

#include <string>
#include <string_view>

#include "platform/information_dialog_contents.h"
#include "script/script_package.h"

namespace tamblo {

inline constexpr std::string_view kUnsafeRow = "安全状况：该Tamblo中含不安全语句,请谨慎使用！";
inline constexpr std::string_view kSafeRow = "安全状况：脚本语句安全！";

// The safety row: unsafe when a line is exactly 关闭计算机 or 重启计算机, or
// contains 删除文件[ anywhere.
std::string RateSafety(const ScriptPackage& package);

// A row drawn red: its first 32 bytes are the unsafe row's first 32 bytes.
bool RowIsUnsafe(std::string_view row);

InformationDialogContents BuildInformationDialog(const ScriptPackage& package);

}  // namespace tamblo
