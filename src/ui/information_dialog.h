// What the information dialog TF_msge shows: its rows, their colours, the
// author and usage texts and its geometry. Drawn by the platform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/script_package.h"

namespace tamblo {

inline constexpr std::string_view kUnsafeRow = "安全状况：该Tamblo中含不安全语句,请谨慎使用！";
inline constexpr std::string_view kSafeRow = "安全状况：脚本语句安全！";

struct InformationDialogContents {
  std::string caption = "ZirbTamblo相关信息";
  std::vector<std::string> rows;         // LB_msge, rows 0 to 6
  std::vector<uint32_t> rowColours;      // COLORREF of each row's text: red 0x0000FF or white 0xFFFFFF
  uint32_t listBackground = 0x535353;    // grey 83, 83, 83
  std::string authorText = "         ";  // Label1: nine blanks unless the package has an author line
  std::string usageText;                 // Label2
  bool showUsagePanel = true;            // Panel1
  int clientWidth = 293;
  int clientHeight = 248;
  int outerHeight = 0;  // 0: from the client height; 168 without Panel1
  std::string closeButton = "关闭";
};

// The safety row: unsafe when a line is exactly 关闭计算机 or 重启计算机, or
// contains 删除文件[ anywhere.
std::string RateSafety(const ScriptPackage& package);

// A row drawn red: its first 32 bytes are the unsafe row's first 32 bytes.
bool RowIsUnsafe(std::string_view row);

InformationDialogContents BuildInformationDialog(const ScriptPackage& package);

}  // namespace tamblo
