// Small crafted PE files for the package-end rule: a DOS header, the PE
// headers of a PE32 (or PE32+) image with sixteen data directories and no
// sections, zeros up to 512 bytes; then a package, and a certificate table
// named by the security directory entry, each optional.
#pragma once

#include <cstdint>
#include <string>

#include "script/package_end.h"
#include "script/script_package.h"

namespace tamblo::pe_fixture {

inline constexpr uint32_t kPeOffset = 64;
inline constexpr uint32_t kOptionalHeader = kPeOffset + 24;

inline void Put16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
inline void Put32(std::string& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// The file offset of the security directory entry.
inline uint32_t SecurityEntry(bool plus = false) { return kOptionalHeader + (plus ? 112 : 96) + 8 * 4; }

inline std::string Image(bool plus = false) {
  std::string b(512, '\0');
  b[0] = 'M', b[1] = 'Z';
  Put32(b, 0x3C, kPeOffset);
  b.replace(kPeOffset, 4, std::string("PE\0\0", 4));
  Put16(b, kPeOffset + 4, plus ? 0x8664 : 0x14C);
  Put16(b, kPeOffset + 20, plus ? 240 : 224);  // SizeOfOptionalHeader
  Put16(b, kOptionalHeader, plus ? 0x20B : 0x10B);
  Put32(b, kOptionalHeader + (plus ? 108 : 92), 16);  // NumberOfRvaAndSizes
  return b;
}

inline void SetSecurityEntry(std::string& file, uint32_t offset, uint32_t size, bool plus = false) {
  Put32(file, SecurityEntry(plus), offset);
  Put32(file, SecurityEntry(plus) + 4, size);
}

// A table of one WIN_CERTIFICATE of `size` bytes (revision 2.0, PKCS#7
// signed data), its contents a filler.
inline std::string Table(uint32_t size = 64) {
  std::string t(size, 'C');
  Put32(t, 0, size);
  Put16(t, 4, 0x0200);
  Put16(t, 6, 0x0002);
  return t;
}

// The package text every fixture carries; its name line is "demo".
inline const std::string kText = "[F5]<F6>\r\ndemo\r\nx\r\nend\r\n";

// An image, the package aligned as pack aligns it, and a table named by the
// entry: what a signing tool makes of a packed program.
inline std::string Signed(bool plus = false) {
  std::string b = Image(plus);
  const std::string trailer = BuildPackageTrailer(kText);
  b += std::string(GapBeforePackage(b.size(), trailer.size()), '\0') + trailer;
  const uint32_t at = static_cast<uint32_t>(b.size());
  const std::string table = Table();
  b += table;
  SetSecurityEntry(b, at, static_cast<uint32_t>(table.size()), plus);
  return b;
}

inline std::string Unsigned() { return Image() + BuildPackageTrailer(kText); }

}  // namespace tamblo::pe_fixture
