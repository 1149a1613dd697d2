#include "subject.h"

#include "tool_platform.h"

namespace tamblo {

std::string PackageLengthBytes(size_t textSize) {
  const uint32_t n = static_cast<uint32_t>(textSize + 4);
  std::string bytes(4, '\0');
  for (int k = 0; k < 4; ++k) bytes[static_cast<size_t>(k)] = static_cast<char>(n >> (8 * k) & 0xFF);
  return bytes;
}

void AppendPackageLength(std::string& text) { text += PackageLengthBytes(text.size()); }

Subject LoadSubject(const std::string& path, SourceEncoding encoding, bool keepText) {
  Subject s;
  s.path = path;
  std::string bytes = ReadInputFile(path);
  if (IsExecutable(bytes)) {
    if (!CarriesPackage(bytes)) throw ToolError(path + U8(u8"：是没有脚本包的运行程序"));
    s.packaged = true;
    s.readAs = U8(u8"代码页 936，打包的程序");
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + bytes.size() - 4);
    const uint32_t n = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    if (keepText) {
      s.text = bytes.substr(bytes.size() - n, n - 4);
      s.text.resize(std::min(s.text.size(), s.text.find('\0')));
    }
    // The runner's own reading, length bytes included.
    s.package.SetText(std::string_view(bytes).substr(bytes.size() - n));
  } else {
    ScriptText source = ScriptTextFromSource(path, bytes, encoding);
    // Let go of the file's bytes before the lines are split and indexed.
    // (Assigning an empty string keeps the buffer: 200 MB more at the peak.)
    std::string().swap(bytes);
    s.readAs = std::move(source.readAs);
    if (keepText) s.text = source.text;
    AppendPackageLength(source.text);
    s.package.TakeText(std::move(source.text));
  }
  return s;
}

}  // namespace tamblo
