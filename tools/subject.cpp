#include "subject.h"

#include "script_source.h"

namespace tamblo {

Subject LoadSubject(const std::string& path) {
  Subject s;
  s.path = path;
  const std::string bytes = ReadWholeFile(path);
  if (IsExecutable(bytes)) {
    if (!CarriesPackage(bytes)) throw ToolError(path + ": a runner without a script package");
    s.packaged = true;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + bytes.size() - 4);
    const uint32_t n = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    s.text = bytes.substr(bytes.size() - n, n - 4);
    s.text = s.text.substr(0, s.text.find('\0'));
    // The runner's own reading, length bytes included.
    s.package.SetText(std::string_view(bytes).substr(bytes.size() - n));
  } else {
    if (bytes.find('\0') != std::string::npos)
      throw ToolError(path + ": neither a packaged runner nor a script (it holds zero bytes)");
    s.text = ScriptTextFromSource(path, bytes);
    if (s.text.empty()) throw ToolError(path + ": empty script");
    s.package.SetText(BuildPackageTrailer(s.text));
  }
  return s;
}

}  // namespace tamblo
