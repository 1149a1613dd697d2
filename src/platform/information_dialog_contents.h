// The information dialog TF_msge as the platform draws it: plain data that
// the dialog layer above fills from a package and RunInformationDialog shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tamblo {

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

}  // namespace tamblo
