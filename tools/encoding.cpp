#include "encoding.h"

#include <cerrno>
#include <cstdint>
#ifndef _WIN32
#include <iconv.h>
#endif

namespace tamblo {

#ifndef _WIN32
namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts as much as possible; returns the number of input bytes consumed.
  size_t Run(std::string_view in, std::string& out) {
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[4096];
    while (srcLeft > 0) {
      char* dst = buffer;
      size_t dstLeft = sizeof buffer;
      size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buffer, static_cast<size_t>(dst - buffer));
      if (r == static_cast<size_t>(-1) && errno != E2BIG) break;
    }
    return in.size() - srcLeft;
  }

 private:
  iconv_t cd_;
};

const char* GbkName() {
  static const char* name = [] {
    iconv_t cd = iconv_open("UTF-8", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "GBK";
    iconv_close(cd);
    return "CP936";
  }();
  return name;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  Converter conv("UTF-8", GbkName());
  std::string out;
  if (!conv.Valid()) return std::string(gbk);
  while (!gbk.empty()) {
    size_t used = conv.Run(gbk, out);
    gbk.remove_prefix(used);
    if (!gbk.empty()) {
      out += "\xEF\xBF\xBD";
      gbk.remove_prefix(1);
    }
  }
  return out;
}

bool Utf8ToGbk(std::string_view utf8, std::string& out, size_t& badOffset) {
  out.clear();
  if (!IsValidUtf8(utf8)) {
    // Find the first malformed position for the message.
    size_t i = 0;
    while (i < utf8.size() && IsValidUtf8(utf8.substr(0, i + 1))) ++i;
    badOffset = i;
    return false;
  }
  Converter conv(GbkName(), "UTF-8");
  if (!conv.Valid()) {
    badOffset = 0;
    return false;
  }
  size_t used = conv.Run(utf8, out);
  if (used != utf8.size()) {
    badOffset = used;
    return false;
  }
  return true;
}

#endif  // _WIN32

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t len;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

}  // namespace tamblo
