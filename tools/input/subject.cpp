#include "subject.h"

#include "encoding.h"
#include "tools/os/tool_platform.h"

namespace tamblo {

std::string PackageLengthBytes(size_t textSize) {
  const uint32_t n = static_cast<uint32_t>(textSize + 4);
  std::string bytes(4, '\0');
  for (int k = 0; k < 4; ++k) bytes[static_cast<size_t>(k)] = static_cast<char>(n >> (8 * k) & 0xFF);
  return bytes;
}

void AppendPackageLength(std::string& text) { text += PackageLengthBytes(text.size()); }

bool ReadUtf8InPlace(std::string& bytes, SourceEncoding encoding, Subject& subject, size_t lineBreaks) {
  if (encoding == SourceEncoding::Gbk) return false;
  const bool bom = bytes.size() >= 3 && bytes.compare(0, 3, kUtf8Bom) == 0;
  const size_t from = bom ? 3 : 0;
  if (bytes.size() == from) return false;
  // Room for every line, the last one and the pieces of the length bytes:
  // growing by doubling would hold the old and the new list at once.
  std::vector<ScriptPackage::LineSpan> lines;
  lines.reserve((lineBreaks == std::string::npos ? LineBreaks(bytes) : lineBreaks) + 8);
  const InPlaceConversion r = Utf8ToGbkInPlace(bytes.data(), from, bytes.size() - from, lines);
  if (!r.converted) {
    std::vector<ScriptPackage::LineSpan>().swap(lines);
    RestoreUtf8Prefix(bytes.data(), from, r);
    if (bom) bytes.replace(0, 3, kUtf8Bom);
    return false;
  }
  // The package text the reference reading makes ends every line with CR
  // LF; its length bytes follow, split as the runner splits them (a zero
  // byte among them ends the text).
  const std::string length = PackageLengthBytes(r.lineBytes + 2 * lines.size());
  bytes.resize(r.size);
  bytes.append(length, 0, length.find('\0'));
  size_t start = r.size;
  for (size_t i = r.size; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    lines.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(i - start)});
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size())
    lines.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(bytes.size() - start)});
  subject.readAs = Utf8Reading(encoding, bom, r.multiByte);
  subject.package.TakeSplitText(std::move(bytes), std::move(lines));
  return true;
}

Subject LoadSubject(const std::string& path, SourceEncoding encoding, bool keepText) {
  Subject s;
  s.path = path;
  std::string bytes = ReadInputFile(path);
  const size_t lineBreaks = CheckLineCount(path, bytes);
  if (IsExecutable(bytes)) {
    if (!CarriesPackage(bytes)) {
      // A program packed unaligned and then signed: the signing tool's zero
      // padding lies between the trailer and the table.
      if (FindPackageEnd(bytes).table == CertificateTable::Sound)
        throw ToolError(path + U8(u8"：已签名，但证书表前面没有脚本包（若它是打包后签名的，签名工具在脚本包后补了零："
                                  u8"请用这一版的 tamblo pack 重新打包，再签名）"));
      throw ToolError(path + U8(u8"：是没有脚本包的运行程序"));
    }
    s.packaged = true;
    s.readAs = U8(u8"代码页 936，打包的程序");
    // The trailer ends before a signed program's certificate table.
    s.end = FindPackageEnd(bytes);
    const size_t end = static_cast<size_t>(s.end.end);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + end - 4);
    const uint32_t n = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    if (keepText) {
      s.text = bytes.substr(end - n, n - 4);
      s.text.resize(std::min(s.text.size(), s.text.find('\0')));
    }
    // The runner's own reading, length bytes included.
    s.package.SetText(std::string_view(bytes).substr(end - n, n));
    if (keepText) s.file = std::move(bytes);
  } else if (!keepText && ReadUtf8InPlace(bytes, encoding, s, lineBreaks)) {
    // Read in the file's own buffer.
  } else {
    ScriptText source = ScriptTextFromSource(path, bytes, encoding);
    // Let go of the file's bytes before the lines are split and indexed.
    // (Assigning an empty string would keep the buffer, held beside the lines at the peak.)
    std::string().swap(bytes);
    s.readAs = std::move(source.readAs);
    if (keepText) s.text = source.text;
    AppendPackageLength(source.text);
    s.package.TakeText(std::move(source.text));
  }
  return s;
}

}  // namespace tamblo
