/*
 * Answers one JSON-RPC message at a time for an editor, from documents held in memory. Handle
 * parses the message, takes it through the lifecycle checks and hands it to a method of State,
 * appending replies to out; initialize has to come first, since it settles the position unit and
 * the use of snippets. An opened or changed document is checked at once in Publish, and
 * CodeActions later works from the findings stored there. Queries look at package lines in code
 * page 936 bytes: cursor columns come in through PackageColumn, and byte ranges go out through
 * PackageRange.
 */
#include "server.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "document.h"
#include "script/key_names.h"
#include "script/statement_forms.h"
#include "script/statement_text.h"
#include "script/version.h"
#include "tools/cli/help.h"
#include "tools/input/encoding.h"
#include "tools/lint/check.h"
#include "tools/lint/findings.h"
#include "tools/lint/sections.h"
#include "tools/os/tool_error.h"

namespace tamblo {

using json = nlohmann::json;

namespace {

// The sources are compiled with -fexec-charset=GBK: a plain literal is
// script text (code page 936); what goes to the client is UTF-8, U8(u8"…").

// JSON-RPC and protocol error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;

// More diagnostics than this for one document help nobody and would make
// a message of hundreds of megabytes for a file of garbage: the rest is
// summed up in one last diagnostic.
constexpr size_t kMaxDiagnostics = 1000;

// The replace handler matters: by default dump throws on bytes that are not valid UTF-8, and here
// they become U+FFFD, so one bad name cannot cost the client its answer. The indent of -1 keeps
// the message on one line.
std::string Answer(const json& id, json result) {
  return json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}.dump(-1, ' ', false,
                                                                                  json::error_handler_t::replace);
}

// The id is null where the request's own could not be read, as after a parse error.
std::string ErrorAnswer(const json& id, int code, const std::string& message) {
  return json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}.dump(
      -1, ' ', false, json::error_handler_t::replace);
}

// Carries no id, which is what tells the client that no answer is expected.
std::string Notification(const std::string& method, json params) {
  return json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}.dump(
      -1, ' ', false, json::error_handler_t::replace);
}

// The findings are only as fresh as the last Publish, so a change to doc must be followed by one
// before CodeActions reads them.
struct OpenDocument {
  Document doc;
  std::vector<Finding> findings;  // of the text as it is now
};

// A part of a package line (a view into it) and where it lies.
struct Part {
  // Byte offsets with to exclusive, yet Holds accepts column == to: a cursor just behind the last
  // character still counts as being on it. For a part from 3 to 5, the columns 3, 4 and 5 are
  // held.
  size_t from = 0, to = 0;
  bool found = false;
  bool Holds(size_t column) const { return found && column >= from && column <= to; }
};
// Works by address and not by content, so part must be a view into the very buffer of line; an
// equal text copied elsewhere is not found. std::less_equal gives a total order even for pointers
// into different buffers, which the plain operator does not promise. An empty part inside the line
// is found, with from equal to to.
Part PartOf(Text line, Text part) {
  const std::less_equal<const char*> le;
  if (part.data() == nullptr || !le(line.data(), part.data()) ||
      !le(part.data() + part.size(), line.data() + line.size()))
    return {};
  const auto from = static_cast<size_t>(part.data() - line.data());
  return {from, from + part.size(), true};
}

// The form of a line: of the keywords whose test the line passes, the
// longest (键盘鼠标锁定 rather than 键盘, 当单击 rather than 当).
const StatementForm* FormOfLine(Text line) {
  // The comparison is strict, so of two keywords of equal length the earlier one in the table
  // wins. Null means that no form passes.
  const StatementForm* best = nullptr;
  for (const StatementForm& form : kStatementForms) {
    if (PassesKeywordTest(form, line) && (!best || form.keyword.size() > best->keyword.size())) best = &form;
  }
  return best;
}

// The keyword a line begins with, even when the line is not yet whole (an
// Equality form being typed): for completion.
const StatementForm* FormOfPrefix(Text line) {
  // Tests only the keyword at the start, where FormOfLine puts the line through the form's full
  // test. A line cut off at the cursor could fail that.
  const StatementForm* best = nullptr;
  for (const StatementForm& form : kStatementForms) {
    if (PrefixTest(line, form.keyword) && (!best || form.keyword.size() > best->keyword.size())) best = &form;
  }
  return best;
}

// Null is accepted and is no trigger, so the result of FormOfLine or FormOfPrefix can be passed
// straight in.
bool IsTrigger(const StatementForm* form) {
  return form && (form->id == FormId::KeyTrigger || form->id == FormId::TimeTrigger || form->id == FormId::Condition);
}

// Every key name once, as the names of the key table give them.
const std::vector<std::string>& KeyNames() {
  // Built on the first call and kept for the life of the process, since the key table does not
  // change.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (int32_t vk = 0; vk < 256; ++vk) {
      const std::string name(VkToKeyName(vk));
      // The name must lead back to the same code, so a name that KeyNameToVk reads as another key
      // is left out; seen then keeps a name from being listed twice.
      if (!name.empty() && KeyNameToVk(name) == vk && seen.insert(name).second) out.push_back(name);
    }
    return out;
  }();
  return names;
}

// A key name as an author might mistype it, and the name meant, where
// that is beyond doubt.
std::optional<std::string> KeyNameMeant(Text name) {
  // The left side must be in capitals, because the typed name is upper-cased before it is
  // compared: "esc" becomes "ESC" and yields "ESCAPE".
  static const std::pair<Text, Text> kAliases[] = {{"ESC", "ESCAPE"},   {"CTRL", "CONTROL"},   {"ENTER", "RETURN"},
                                                   {"DEL", "DELETE"},   {"BACKSPACE", "BACK"}, {"PGUP", "PRIOR"},
                                                   {"PAGEUP", "PRIOR"}, {"PGDN", "NEXT"},      {"PAGEDOWN", "NEXT"},
                                                   {"UP", "UPK"},       {"INS", "INSERT"},     {"CAPSLOCK", "CAPITAL"}};
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  for (const auto& [typed, meant] : kAliases) {
    if (upper == typed) return std::string(meant);
  }
  // Without an alias, the capitals alone may be the whole correction. A name already in capitals
  // gets no suggestion here, as there would be nothing to change.
  if (upper != name && KeyNameToVk(upper) != kNoKeyCode) return upper;
  return std::nullopt;
}

std::string Utf8(Text gbk) { return GbkToUtf8(gbk); }

// The example of a form as a snippet: each bracketed argument a tab stop.
std::string SnippetOf(const StatementForm& form) {
  const std::string example = Utf8(form.example);
  std::string out;
  int stop = 0;
  // In snippet syntax these three characters have a meaning of their own and need a backslash to
  // stand for themselves.
  const auto escape = [](char c) { return c == '$' || c == '}' || c == '\\'; };
  for (size_t i = 0; i < example.size(); ++i) {
    const char c = example[i];
    const char close = c == '[' ? ']' : c == '(' ? ')' : c == '{' ? '}' : 0;
    // The first closing bracket of the same kind ends the argument, so nesting is not followed.
    const size_t end = close ? example.find(close, i + 1) : std::string::npos;
    // Ordinary characters and brackets that are never closed take the same way and are copied as
    // they stand.
    if (end == std::string::npos) {
      if (escape(c)) out += '\\';
      out += c;
      continue;
    }
    out += c;
    // The brackets stay outside the tab stop, so that typing over the argument keeps them:
    // "a[b](c)" becomes "a[${1:b}](${2:c})$0".
    out += "${" + std::to_string(++stop) + ":";
    for (size_t k = i + 1; k < end; ++k) {
      if (escape(example[k])) out += '\\';
      out += example[k];
    }
    out += "}";
    out += close;
    // Jumps to the closing bracket, which is written already; the loop's own step then moves past
    // it.
    i = end;
  }
  // $0 is where the cursor rests after the last tab stop.
  return out + "$0";
}

// A colour BBGGRR in words: the nearest of some named colours.
std::string ColourWords(int r, int g, int b) {
  struct Named {
    const char8_t* name;
    int r, g, b;
  };
  static const Named kNamed[] = {
      {u8"黑色", 0, 0, 0},     {u8"白色", 255, 255, 255}, {u8"灰色", 128, 128, 128},  {u8"银色", 192, 192, 192},
      {u8"红色", 255, 0, 0},   {u8"暗红色", 128, 0, 0},   {u8"绿色", 0, 255, 0},      {u8"暗绿色", 0, 128, 0},
      {u8"蓝色", 0, 0, 255},   {u8"深蓝色", 0, 0, 128},   {u8"黄色", 255, 255, 0},    {u8"橄榄色", 128, 128, 0},
      {u8"青色", 0, 255, 255}, {u8"蓝绿色", 0, 128, 128}, {u8"品红色", 255, 0, 255},  {u8"紫色", 128, 0, 128},
      {u8"橙色", 255, 165, 0}, {u8"棕色", 165, 42, 42},   {u8"粉红色", 255, 192, 203}};
  const Named* best = &kNamed[0];
  // -1 stands for nothing measured yet, so the first colour is taken whatever its distance.
  long bestDistance = -1;
  for (const Named& n : kNamed) {
    // Squared distance in RGB. For 250, 0, 0 pure red is at 25, the smallest, and since that is
    // not zero the name gets the prefix for "close to".
    const long d = long{n.r - r} * (n.r - r) + long{n.g - g} * (n.g - g) + long{n.b - b} * (n.b - b);
    // Strictly smaller, so on a tie the colour listed first stays.
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = &n;
    }
  }
  return (bestDistance == 0 ? std::string() : U8(u8"接近")) + U8(best->name);
}

}  // namespace

// What the server remembers between messages: the settings agreed in initialize and the open
// documents by URI. The queries are const; settings change in Initialize, texts in Handle and
// findings in Publish.
struct Server::State {
  PositionUnit unit = PositionUnit::Utf16;
  bool snippets = false;
  bool initialized = false;
  std::string referenceUrl = "tamblo-help:";  // a finding's code is appended
  std::map<std::string, OpenDocument> docs;
  // Parsed once with the state, so hover and completion only look entries up.
  Reference reference = ParseReference(ReferenceText());

  // --- positions ---
  TextPosition PositionParam(const json& p) const {
    // The number is read as 64 bits and then clamped, so a huge value ends at INT32_MAX instead of
    // wrapping to a negative one, and a negative one becomes 0. A missing or wrongly typed member
    // throws a json exception, which Handle turns into an answer about bad parameters.
    const auto clamp = [](long long v) { return static_cast<int>(std::clamp<long long>(v, 0, INT32_MAX)); };
    return {clamp(p.at("line").get<long long>()), clamp(p.at("character").get<long long>())};
  }
  static json Position(int line, int units) { return {{"line", line}, {"character", units}}; }
  // A range of a package line's bytes, in the client's units.
  json PackageRange(const Document& d, int line, size_t from, size_t to) const {
    // from and to count code page 936 bytes. The Document turns them into the agreed unit, so the
    // result must not be used to index package lines again.
    return {{"start", Position(line, d.UnitsOfPackageColumn(line, from, unit))},
            {"end", Position(line, d.UnitsOfPackageColumn(line, to, unit))}};
  }
  json LineRange(const Document& d, int line) const {
    return {{"start", Position(line, 0)}, {"end", Position(line, d.LineUnits(line, unit))}};
  }
  json Location(const std::string& uri, const Document& d, int line) const {
    return {{"uri", uri}, {"range", LineRange(d, line)}};
  }

  OpenDocument* Find(const json& params) {
    const auto it = docs.find(params.at("textDocument").at("uri").get<std::string>());
    return it == docs.end() ? nullptr : &it->second;
  }

  // --- diagnostics ---
  json Diagnostic(const Document& d, const Finding& f) const {
    // A finding may point past the last line of the text. It is then shown on the last line, and
    // since its column belongs to another line, that whole line is marked, just as for a finding
    // with no column (below 0).
    const int line = std::clamp(f.line, 0, std::max(0, d.LineCount() - 1));
    json range = f.column >= 0 && line == f.line
                     ? PackageRange(d, line, static_cast<size_t>(f.column), static_cast<size_t>(f.column + f.length))
                     : LineRange(d, line);
    // The protocol's numbers: 1 is an error, 2 a warning, 3 information. A level that is neither
    // Error nor Warning goes out as 3.
    const int severity = f.level == Level::Error ? 1 : f.level == Level::Warning ? 2 : 3;
    return {{"range", std::move(range)},
            {"severity", severity},
            {"code", f.code},
            {"codeDescription", {{"href", referenceUrl + f.code}}},
            {"source", "tamblo"},
            {"message", Utf8(f.message)}};
  }

  std::string Publish(const std::string& uri, OpenDocument& open) {
    // The complete list is stored and only the sending is cut, so quick fixes are also offered for
    // findings beyond the limit.
    open.findings = CheckPackage(open.doc.Package());
    json list = json::array();
    for (size_t i = 0; i < open.findings.size() && i < kMaxDiagnostics; ++i)
      list.push_back(Diagnostic(open.doc, open.findings[i]));
    // A code page 936 file that the editor read as UTF-8 arrives with U+FFFD
    // for its Chinese: the findings would be about characters no one wrote.
    const size_t lost = open.doc.Text().find("\xEF\xBF\xBD");
    // Searches for the three UTF-8 bytes of U+FFFD. Only the first place is reported, as the
    // advice holds for the file as a whole.
    if (lost != std::string::npos) {
      // Counted as the package counts lines: a lone CR ends one too.
      const int line = open.doc.LineOfOffset(lost);
      // Goes in front of the findings, so the explanation is read before what it explains.
      list.insert(list.begin(),
                  json{{"range", LineRange(open.doc, line)},
                       {"severity", 2},
                       {"source", "tamblo"},
                       {"message", U8(u8"这一行有编辑器没能读出的字节（显示为 U+FFFD）：文件可能是代码页 936，"
                                      u8"请让编辑器按 GBK（cp936）重新打开它")}});
    }
    // With 1203 findings, 1000 are sent and this last entry speaks of the other 203.
    if (open.findings.size() > kMaxDiagnostics) {
      const int last = std::max(0, open.doc.LineCount() - 1);
      list.push_back({{"range", LineRange(open.doc, last)},
                      {"severity", 3},
                      {"source", "tamblo"},
                      {"message", U8(u8"还有 ") + std::to_string(open.findings.size() - kMaxDiagnostics) +
                                      U8(u8" 处发现没有列出：tamblo check 列出全部")}});
    }
    // The client replaces its earlier diagnostics for this URI with the list, so an empty one
    // clears them.
    return Notification("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", std::move(list)}});
  }

  // --- sections and labels ---
  // The section a package line lies in (its name line to its end line).
  static const SectionSpan* SectionAt(const std::vector<SectionSpan>& sections, int line) {
    // The result points into the caller's vector, which has to outlive it; do not pass a
    // temporary. Both ends count, so a cursor on the name line or the end line is in the section.
    // Null means between sections or before the first.
    for (const SectionSpan& s : sections) {
      if (line >= s.nameLine && line <= s.endLine) return &s;
    }
    return nullptr;
  }
  // The package line of label `name` in `section` as the runner finds it; -1 for none.
  static int LabelLine(const ScriptPackage& pkg, const SectionSpan& section, Text name) {
    // Goes through FindLabel, so a jump and its shown target agree on which line wins when a name
    // occurs twice.
    const std::optional<ScriptSection> list = pkg.ExtractSection(section.name);
    if (!list) return -1;
    const int r = list->FindLabel(name);
    return r == 0 ? -1 : section.firstLine + r - 1;
  }
  // The labels a section's lines carry: a label line "：名" or a suffix "^名■".
  struct LabelMark {
    std::string name;
    int line;
    Part part;
  };
  static std::vector<LabelMark> LabelsOf(const ScriptPackage& pkg, const SectionSpan& s) {
    std::vector<LabelMark> out;
    // The end line is left out, since it belongs to the section but not to its list.
    for (int line = s.firstLine; line < s.endLine; ++line) {
      const Text text = pkg.Line(line);
      if (PrefixTest(text, kLabelLineMark)) {
        // The rest of the line is the name as it stands, blanks included.
        const Text name = text.substr(kLabelLineMark.size());
        out.push_back({std::string(name), line, PartOf(text, name)});
      } else if (text.find('^') != Text::npos && PositionOf(text, kLabelEndMark) != 0) {
        const Text name = LabelText(text);
        if (!name.empty()) out.push_back({std::string(name), line, PartOf(text, name)});
      }
    }
    return out;
  }

  // What a line names in its brackets, when the cursor is there: a section
  // to run or a label to jump to.
  enum class NameKind { None, Section, Label };
  // name is a view into the package line it was taken from and must not outlive the package text,
  // which the next edit replaces.
  struct NameAt {
    NameKind kind = NameKind::None;
    Text name;
    Part part;
  };
  static NameAt NameUnder(Text line, size_t column) {
    const StatementForm* form = FormOfLine(line);
    if (!form) return {};
    const Text square = SquareText(line);
    const Part part = PartOf(line, square);
    // The cursor has to be in the square brackets. Elsewhere on the line the name is ignored, and
    // Hover goes on to its other tests.
    if (!part.Holds(column)) return {};
    const bool trigger = IsTrigger(form);
    // In a trigger the action may stand anywhere in the line, hence the search for the keyword. A
    // trigger that also contains the keyword of StopScript names no section here.
    if (form->id == FormId::RunScript || (trigger && ContainsTest(line, FormOf(FormId::RunScript).keyword) &&
                                          !ContainsTest(line, FormOf(FormId::StopScript).keyword)))
      return {NameKind::Section, square, part};
    if (form->id == FormId::JumpToLabel || (trigger && ContainsTest(line, FormOf(FormId::JumpToLabel).keyword)))
      return {NameKind::Label, square, part};
    return {};
  }

  // The uses of a section (运行脚本[名]) or of a label of `section` (跳到标签[名]).
  std::vector<int> UsesOf(const ScriptPackage& pkg, NameKind kind, Text name, const SectionSpan* section) const {
    std::vector<int> out;
    // Labels belong to one section, so the search for their uses stays between its first and end
    // line; the uses of a section may be anywhere in the package. Two sections can therefore share
    // a label name without mixing their uses.
    const int first = kind == NameKind::Label && section ? section->firstLine : 0;
    const int last = kind == NameKind::Label && section ? section->endLine : pkg.Count();
    for (int line = first; line < last; ++line) {
      const Text text = pkg.Line(line);
      // The start of the bracket text is passed as the cursor, so that NameUnder's test on the
      // position holds and only the kind of line decides.
      const NameAt at = NameUnder(text, PartOf(text, SquareText(text)).from);
      if (at.kind == kind && at.name == name) out.push_back(line);
    }
    return out;
  }

  // --- hover ---
  json EntryHover(const std::string& key, const std::string& before = {}) const {
    const ReferenceEntry* entry = FindReferenceEntry(reference, key);
    // A null hover tells the client to show nothing. A note in before is enough for a hover, even
    // when the reference has no such entry.
    if (!entry && before.empty()) return nullptr;
    std::string text = before;
    if (entry) text += (text.empty() ? "" : "\n\n---\n\n") + entry->text;
    return {{"contents", {{"kind", "markdown"}, {"value", text}}}};
  }

  json Hover(OpenDocument& open, TextPosition at) const {
    const Document& d = open.doc;
    // Returns on a line past the end before the package is asked for, so the lookups below have a
    // line to work on. From here on the order of the tests matters, as the first that fits
    // answers.
    if (at.line >= d.LineCount()) return nullptr;
    const ScriptPackage& pkg = d.Package();
    const Text line = pkg.Line(at.line);
    const size_t column = d.PackageColumn(at.line, at.character, unit);
    // A finding code anywhere (in a comment, for one): T and three digits.
    for (size_t i = column >= 4 ? column - 4 : 0; i <= column && i + 4 <= line.size(); ++i) {
      // Tries the four-byte windows that touch the cursor: at column 6 they start at 2 to 6, so a
      // code from 2 to 6 is still found with the cursor just behind it.
      const Text word = line.substr(i, 4);
      // A small t is accepted too, but the lookup and the reference key use the capital.
      if ((word[0] == 'T' || word[0] == 't') && FindFindingCode(std::string("T") + std::string(word.substr(1))))
        return WithRange(EntryHover(std::string("T") + std::string(word.substr(1))), d, at.line, {i, i + 4, true});
    }
    // Only after the search for codes, so that a code written on the header line still shows its
    // own entry.
    if (at.line == 0) return EntryHover(U8(u8"文件头"));
    if (PrefixTest(line, kCommentMark)) return nullptr;
    if (PrefixTest(line, kLabelLineMark)) return EntryHover(U8(u8"标签"));
    const StatementForm* form = FormOfLine(line);
    if (!form) {
      // Without a statement form the line may still be a section's name line, which only the list
      // of sections can tell.
      const std::vector<SectionSpan> sections = ListSections(pkg);
      for (const SectionSpan& s : sections) {
        if (s.nameLine == at.line)
          return EntryHover(U8(u8"段"), U8(u8"段“") + Utf8(s.name) + U8(u8"”：第 ") + std::to_string(s.nameLine + 1) +
                                            U8(u8" 行到第 ") + std::to_string(s.endLine + 1) + U8(u8" 行的“结束”"));
      }
      // An end line or a blank line has nothing to explain. Any other line that is neither a
      // statement nor a section name gets the entry on how statements are written.
      return Trimmed(line) == kEndLine || Trimmed(line).empty() ? nullptr : EntryHover(U8(u8"语句的写法"));
    }
    const std::string keyword = Utf8(form->keyword);
    // The column just behind the keyword counts as on it, so with no gap before a bracket, the
    // position in front of the bracket shows the keyword.
    if (column <= form->keyword.size())
      return WithRange(EntryHover(keyword), d, at.line, {0, form->keyword.size(), true});

    const NameAt name = NameUnder(line, column);
    if (name.kind != NameKind::None) {
      const std::vector<SectionSpan> sections = ListSections(pkg);
      std::string where;
      if (name.kind == NameKind::Section) {
        const std::optional<ScriptPackage::Bounds> b = name.name.empty() ? std::nullopt : pkg.FindSection(name.name);
        where = name.name.empty() ? U8(u8"没有段名：从第 1 行重新运行主段")
                : b ? U8(u8"段“") + Utf8(name.name) + U8(u8"”在第 ") + std::to_string(b->first) + U8(u8" 行，到第 ") +
                          std::to_string(b->end + 1) + U8(u8" 行的“结束”")
                    : U8(u8"没有名为“") + Utf8(name.name) + U8(u8"”的段：这一句什么也不运行");
      } else {
        const SectionSpan* s = SectionAt(sections, at.line);
        // -1 stands both for a line outside the sections and for a label that is not there; the
        // text then says that the section has no such label.
        const int target = s ? LabelLine(pkg, *s, name.name) : -1;
        where = target >= 0
                    ? U8(u8"标签“") + Utf8(name.name) + U8(u8"”在第 ") + std::to_string(target + 1) + U8(u8" 行")
                    : U8(u8"本段没有标签“") + Utf8(name.name) + U8(u8"”");
      }
      return WithRange(EntryHover(keyword, where), d, at.line, name.part);
    }
    // A trigger's action words, wherever they stand in the line.
    if (IsTrigger(form)) {
      for (const FormWord& w : kTriggerActions) {
        // Goes on to later occurrences, because the cursor may be on the second of two equal
        // words. Unlike Part::Holds, the test below leaves out the column behind the word.
        for (size_t pos = line.find(w.text); pos != Text::npos; pos = line.find(w.text, pos + 1)) {
          if (column >= pos && column < pos + w.text.size())
            return WithRange(EntryHover(U8(u8"动作词")), d, at.line, {pos, pos + w.text.size(), true});
        }
      }
    }
    const Text square = SquareText(line), paren = ParenText(line);
    // From here the form decides which bracket holds an argument that can be explained; a cursor
    // anywhere else falls through to the keyword's entry.
    if (form->id == FormId::Keyboard && PartOf(line, square).Holds(column))
      return WithRange(EntryHover(U8(u8"键名"), KeyNote(square)), d, at.line, PartOf(line, square));
    if (form->id == FormId::KeyTrigger && PartOf(line, paren).Holds(column))
      return WithRange(EntryHover(U8(u8"键名"), KeyNote(paren)), d, at.line, PartOf(line, paren));
    if ((form->id == FormId::MoveCursor || form->id == FormId::OffsetCursor) && PartOf(line, square).Holds(column))
      return WithRange(EntryHover(keyword, PointNote(square)), d, at.line, PartOf(line, square));
    if (form->id == FormId::Range && PartOf(line, paren).Holds(column))
      return WithRange(EntryHover(keyword, RangeNote(paren)), d, at.line, PartOf(line, paren));
    if (form->id == FormId::Condition) {
      // What the round brackets hold depends on the kind after the angle brackets: a point or a
      // range. kCurrentPoint carries no coordinates, so it is not given to PointNote, which would
      // call it malformed.
      const Text brace = BraceText(line), kind = AngleParenText(line);
      if (PartOf(line, brace).Holds(column))
        return WithRange(EntryHover(keyword, ColourNote(brace)), d, at.line, PartOf(line, brace));
      if (PartOf(line, paren).Holds(column)) {
        if (kind == "点坐标" && Trimmed(paren) != kCurrentPoint)
          return WithRange(EntryHover(keyword, PointNote(paren)), d, at.line, PartOf(line, paren));
        if (kind == "范围") return WithRange(EntryHover(keyword, RangeNote(paren)), d, at.line, PartOf(line, paren));
      }
    }
    return EntryHover(keyword);
  }

  json WithRange(json hover, const Document& d, int line, Part part) const {
    // Only an object gets a range. Assigning a member to a null json would turn it into an object,
    // and the client would receive a hover without contents.
    if (hover.is_object() && part.found) hover["range"] = PackageRange(d, line, part.from, part.to);
    return hover;
  }

  static std::string KeyNote(Text name) {
    const int32_t vk = KeyNameToVk(name);
    if (vk == kNoKeyCode) {
      // The suggestion is added only where KeyNameMeant finds one; otherwise the note just says
      // that this is no key name.
      const std::optional<std::string> meant = KeyNameMeant(name);
      return U8(u8"“") + Utf8(name) + U8(u8"”不是键名") + (meant ? U8(u8"（是不是 ") + *meant + U8(u8"？）") : "");
    }
    return U8(u8"键名 `") + Utf8(name) + U8(u8"`：虚拟键码 ") + std::to_string(vk);
  }
  static std::string PointNote(Text point) {
    // SplitPointText throws on text it cannot read. Caught here, a half-typed point gives a
    // helpful note; let through, it would make Handle answer the hover with an internal error.
    try {
      const PointValue p = SplitPointText(point);
      return U8(u8"点：x = ") + std::to_string(p.x) + U8(u8"，y = ") + std::to_string(p.y);
    } catch (const std::exception&) {
      return U8(u8"“") + Utf8(point) + U8(u8"”不是 X数Y数 的坐标（大写 Y）");
    }
  }
  static std::string RangeNote(Text range) {
    try {
      // Width and height below are computed in 64 bits, since the difference of two extreme 32-bit
      // edges would overflow. A left of 10 and a right of 110 give a width of 100.
      const RangeRect r = RangeBounds(range);
      return U8(u8"矩形：左 ") + std::to_string(r.left) + U8(u8"，上 ") + std::to_string(r.top) + U8(u8"，右 ") +
             std::to_string(r.right) + U8(u8"，下 ") + std::to_string(r.bottom) + U8(u8"（宽 ") +
             std::to_string(int64_t{r.right} - r.left) + U8(u8"，高 ") + std::to_string(int64_t{r.bottom} - r.top) +
             U8(u8"）");
    } catch (const std::exception&) {
      return U8(u8"“") + Utf8(range) + U8(u8"”不是 H左I上J右K下 的范围");
    }
  }
  static std::string ColourNote(Text colour) {
    bool valid = colour.size() == 6;
    for (char c : colour) valid = valid && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
    // Has to return before the conversion below, which relies on six hexadecimal digits: stoi
    // throws where it finds none.
    if (!valid) return U8(u8"“") + Utf8(colour) + U8(u8"”不是颜色：要 6 个大写十六进制数字，顺序为蓝绿红（BBGGRR）");
    const auto byte = [&](size_t at) { return std::stoi(std::string(colour.substr(at, 2)), nullptr, 16); };
    // Blue comes first in the script's order and red last: "FF0000" gives b = 255, g = 0 and r =
    // 0, and is shown as #0000FF.
    const int b = byte(0), g = byte(2), r = byte(4);
    // Exactly "#", six digits and the closing zero.
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", r, g, b);
    return U8(u8"颜色 ") + std::string(colour) + U8(u8"（蓝绿红）：") + ColourWords(r, g, b) + U8(u8"，RGB(") +
           std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + U8(u8")，") + hex;
  }

  // --- completion ---
  json Item(const std::string& label, int kind, const Document& d, int line, size_t from, size_t to,
            const std::string& insert = {}, const std::string& detail = {}, bool snippet = false) const {
    // The edit covers from to to, so that what has been typed of the word is replaced and not
    // doubled. An empty insert means that the label itself is inserted. The filter text is the
    // label, because the inserted text may hold snippet marks or arguments that nobody types.
    json item = {
        {"label", label},
        {"kind", kind},
        {"textEdit", {{"range", PackageRange(d, line, from, to)}, {"newText", insert.empty() ? label : insert}}},
        {"filterText", label}};
    if (!detail.empty()) item["detail"] = detail;
    // 2 marks the text as a snippet in the protocol; without the member it is taken as plain text.
    if (snippet) item["insertTextFormat"] = 2;
    return item;
  }

  json Completion(OpenDocument& open, TextPosition at) const {
    const Document& d = open.doc;
    json items = json::array();
    if (at.line >= d.LineCount()) return items;
    const ScriptPackage& pkg = d.Package();
    const size_t column = d.PackageColumn(at.line, at.character, unit);
    // Only the text before the cursor decides what is offered; what follows on the line is neither
    // looked at nor replaced.
    const Text prefix = pkg.Line(at.line).substr(0, column);
    // Item kinds by the protocol's numbers, which choose the icon in the editor.
    constexpr int kKeyword = 14, kValue = 12, kEnum = 20, kModule = 9, kReference = 18, kSnippet = 15;
    const auto lastOf = [&](char c) { return prefix.rfind(c); };
    const auto openAfter = [&](char open, char close) {  // inside an unclosed bracket
      // Compares the last opening bracket with the last closing one: "a[b" gives 2, the offset
      // behind the bracket, while "a[b]" gives npos.
      const size_t o = lastOf(open);
      return o != Text::npos && (lastOf(close) == Text::npos || lastOf(close) < o) ? o + 1 : Text::npos;
    };
    // anykey (code 0) is a key name for 当单击 alone: any key there, key code 0 elsewhere.
    const auto keyNames = [&](size_t from, bool anyKey) {
      for (const std::string& name : KeyNames()) items.push_back(Item(name, kEnum, d, at.line, from, column));
      if (anyKey) items.push_back(Item("anykey", kEnum, d, at.line, from, column, {}, U8(u8"任何键")));
    };
    const auto words = [&](std::span<const FormWord> list, size_t from) {
      for (const FormWord& w : list) items.push_back(Item(Utf8(w.text), kValue, d, at.line, from, column));
    };
    if (at.line == 0) {
      const size_t inSquare = openAfter('[', ']'), inAngle = openAfter('<', '>');
      // An open square bracket wins over an open angle bracket, so an unfinished first hotkey is
      // completed first.
      const size_t from = inSquare != Text::npos ? inSquare : inAngle;
      if (from != Text::npos) {
        // After a plus only the key is still missing: in "[CTRL+F" from is 1 and the plus is at 5,
        // so key names replace the text from 6 on. Before a plus, modifiers and the special word
        // are offered as well.
        const size_t plus = prefix.find('+', from);
        if (plus == Text::npos) {
          for (const char* m : {"CTRL+", "SHIFT+", "ALT+"}) items.push_back(Item(m, kValue, d, 0, from, column));
          items.push_back(Item(Utf8(inSquare != Text::npos ? kAutoStart : kNoHotkey), kValue, d, 0, from, column));
        }
        keyNames(plus == Text::npos ? from : plus + 1, false);
        return items;
      }
      items.push_back(Item("[CTRL+F5]<CTRL+F6>", kSnippet, d, 0, 0, column, "[${1:CTRL+F5}]<${2:CTRL+F6}>$0",
                           U8(u8"启动热键和停止热键"), snippets));
      items.push_back(Item(U8(u8"[自启动]<无>"), kSnippet, d, 0, 0, column, U8(u8"[自启动]<${1:无}>$0"),
                           U8(u8"启动后自己运行一次，不要停止热键"), snippets));
      return items;
    }
    const StatementForm* form = FormOfPrefix(prefix);
    const std::vector<SectionSpan> sections = ListSections(pkg);
    // A name in brackets after 运行脚本 or 跳到标签, in a statement or a trigger.
    const size_t inSquare = openAfter('[', ']');
    if (inSquare != Text::npos && form) {
      // inSquare is the offset behind the bracket, so it is at least 1 and the text before the
      // bracket ends at inSquare - 1.
      const Text before = prefix.substr(0, inSquare - 1);
      // Looks at the word right before the bracket and not at the form, so the same branch serves
      // a statement and a trigger that has the action further along the line.
      const auto endsWith = [&](Text word) {
        return before.size() >= word.size() && before.substr(before.size() - word.size()) == word;
      };
      if (endsWith(FormOf(FormId::RunScript).keyword)) {
        // Begins at 1: the first section of the list, normally the main one, is not offered by
        // name.
        for (size_t k = 1; k < sections.size(); ++k)
          items.push_back(Item(Utf8(sections[k].name), kModule, d, at.line, inSquare, column, {},
                               U8(u8"第 ") + std::to_string(sections[k].nameLine + 1) + U8(u8" 行")));
        return items;
      }
      if (endsWith(FormOf(FormId::JumpToLabel).keyword)) {
        // Only labels of the section around the cursor are offered, since a jump looks for its
        // label there. Outside the sections the list stays empty.
        if (const SectionSpan* s = SectionAt(sections, at.line)) {
          for (const LabelMark& label : LabelsOf(pkg, *s))
            items.push_back(Item(Utf8(label.name), kReference, d, at.line, inSquare, column, {},
                                 U8(u8"第 ") + std::to_string(label.line + 1) + U8(u8" 行")));
        }
        return items;
      }
      if (form->id == FormId::Keyboard) {
        keyNames(inSquare, false);
        return items;
      }
      if (form->id == FormId::VolumeUp || form->id == FormId::VolumeDown) {
        words(kVolumeSpeeds, inSquare);
        return items;
      }
    }
    if (form && inSquare == Text::npos) {
      // The words after the brackets replace whatever follows the last "]", so a half-typed action
      // or unit is overwritten.
      const size_t rb = lastOf(']');
      if (rb != Text::npos) {
        if (form->id == FormId::Keyboard) {
          words(kKeyboardActions, rb + 1);
          return items;
        }
        if (form->id == FormId::TitleWindow) {
          words(kWindowVerbs, rb + 1);
          return items;
        }
        if (form->id == FormId::Delay) {
          for (const char8_t* unit : {u8"毫秒", u8"秒", u8"分"})
            items.push_back(Item(U8(unit), kValue, d, at.line, rb + 1, column));
          return items;
        }
      }
      const size_t inParen = openAfter('(', ')');
      if (form->id == FormId::KeyTrigger && inParen != Text::npos) {
        keyNames(inParen, true);
        return items;
      }
      if (form->id == FormId::Condition) {
        // A condition is completed from left to right: first the word in angle brackets, then the
        // kind behind them, and the action only once a round bracket has been closed.
        const size_t inAngle = openAfter('<', '>');
        if (inAngle != Text::npos) {
          for (const char8_t* w : {u8"符合条件", u8"不符合条件"})
            items.push_back(Item(U8(w), kValue, d, at.line, inAngle, column));
          return items;
        }
        const size_t gt = lastOf('>');
        // The kind is offered only until a round bracket opens after the ">"; from then on the
        // argument is being typed.
        if (gt != Text::npos && prefix.find('(', gt) == Text::npos) {
          words(kConditionKinds, gt + 1);
          return items;
        }
      }
      const size_t rp = lastOf(')');
      if (IsTrigger(form) && rp != Text::npos && inParen == Text::npos) {
        for (const FormWord& w : kTriggerActions) {
          // The first word of the table is the one action inserted without brackets, so its place
          // in kTriggerActions matters. The others get "[$1]$0", with the cursor placed in the
          // brackets, or a bare "[]" for a client without snippets.
          const bool named = w.text != kTriggerActions[0].text;
          items.push_back(Item(Utf8(w.text), kKeyword, d, at.line, rp + 1, column,
                               Utf8(w.text) + (named && snippets ? "[$1]$0"
                                               : named           ? "[]"
                                                                 : ""),
                               {}, snippets));
        }
        return items;
      }
    }
    // A bracket before the cursor means that the statement has begun, and a keyword inserted from
    // column 0 would overwrite it.
    if (prefix.find_first_of("[(<{") != Text::npos) return items;
    // The start of a line: the statement keywords, each with its example's arguments.
    for (const StatementForm& f : kStatementForms) {
      // Offers the whole example with its arguments. The edit starts at column 0, so it replaces
      // the line up to the cursor, including any blanks at its start.
      json item = Item(Utf8(f.keyword), kKeyword, d, at.line, 0, column, snippets ? SnippetOf(f) : Utf8(f.example),
                       Utf8(f.arguments), snippets);
      if (const ReferenceEntry* e = FindReferenceEntry(reference, Utf8(f.keyword)))
        item["documentation"] = {{"kind", "markdown"}, {"value", e->summary}};
      items.push_back(std::move(item));
    }
    items.push_back(Item("//", kKeyword, d, at.line, 0, column, {}, U8(u8"注释")));
    items.push_back(Item(U8(u8"："), kKeyword, d, at.line, 0, column, {}, U8(u8"标签行")));
    items.push_back(Item(U8(u8"结束"), kKeyword, d, at.line, 0, column, {}, U8(u8"段的结束行")));
    return items;
  }

  // --- definition and references ---
  json Definition(const std::string& uri, OpenDocument& open, TextPosition at) const {
    const Document& d = open.doc;
    if (at.line >= d.LineCount()) return nullptr;
    const ScriptPackage& pkg = d.Package();
    const NameAt name = NameUnder(pkg.Line(at.line), d.PackageColumn(at.line, at.character, unit));
    if (name.kind == NameKind::Section) {
      // An empty name leads nowhere: it means the main section, and there is no name to jump to.
      const std::optional<ScriptPackage::Bounds> b = name.name.empty() ? std::nullopt : pkg.FindSection(name.name);
      // first is the line below the name, so first - 1 is the name line itself.
      return b ? Location(uri, d, b->first - 1) : json(nullptr);
    }
    if (name.kind == NameKind::Label) {
      const std::vector<SectionSpan> sections = ListSections(pkg);
      // The lookup stays in the section of the jump, so a label of the same name in another
      // section is never the target.
      const SectionSpan* s = SectionAt(sections, at.line);
      const int target = s ? LabelLine(pkg, *s, name.name) : -1;
      return target >= 0 ? Location(uri, d, target) : json(nullptr);
    }
    return nullptr;
  }

  json References(const std::string& uri, OpenDocument& open, TextPosition at, bool declaration) const {
    const Document& d = open.doc;
    json out = json::array();
    if (at.line >= d.LineCount()) return out;
    const ScriptPackage& pkg = d.Package();
    const Text line = pkg.Line(at.line);
    const std::vector<SectionSpan> sections = ListSections(pkg);
    NameAt name = NameUnder(line, d.PackageColumn(at.line, at.character, unit));
    int declared = -1;
    const SectionSpan* inSection = SectionAt(sections, at.line);
    // The cursor is not on a use, so the line may be a declaration, and its uses are then sought
    // by the name it declares. at.line > 1 keeps out the main section's name.
    if (name.kind == NameKind::None) {
      // On a declaration: a section's name line or a label.
      for (const SectionSpan& s : sections) {
        if (s.nameLine == at.line && at.line > 1) name = {NameKind::Section, Trimmed(line), {}}, declared = at.line;
      }
      if (name.kind == NameKind::None && inSection) {
        for (const LabelMark& label : LabelsOf(pkg, *inSection)) {
          // The name is cut again from the package line because NameAt holds only a view: the
          // string in the mark dies with the temporary list at the end of the loop, while the
          // package text stays.
          if (label.line == at.line)
            name = {NameKind::Label, pkg.Line(label.line).substr(label.part.from, label.part.to - label.part.from), {}};
        }
      }
      if (name.kind == NameKind::None) return out;
    }
    if (name.kind == NameKind::Section) {
      const std::optional<ScriptPackage::Bounds> b = pkg.FindSection(name.name);
      // The section that FindSection picks counts as the declaration, even when the cursor is on
      // another line with that name. If it finds none, the line under the cursor stays.
      declared = b ? b->first - 1 : declared;
    } else if (inSection) {
      declared = LabelLine(pkg, *inSection, name.name);
    }
    // A name without a declaration still gets its uses listed, which helps to track down a
    // mistyped one.
    if (declaration && declared >= 0) out.push_back(Location(uri, d, declared));
    for (int use : UsesOf(pkg, name.kind, name.name, inSection)) {
      const Text text = pkg.Line(use);
      const Part part = PartOf(text, SquareText(text));
      out.push_back({{"uri", uri}, {"range", PackageRange(d, use, part.from, part.to)}});
    }
    return out;
  }

  // --- symbols and folding ---
  json Symbols(OpenDocument& open) const {
    const Document& d = open.doc;
    const ScriptPackage& pkg = d.Package();
    json out = json::array();
    // Symbol kinds by the protocol's numbers, Function and Key.
    constexpr int kFunction = 12, kKey = 20;
    for (const SectionSpan& s : ListSections(pkg)) {
      json children = json::array();
      for (const LabelMark& label : LabelsOf(pkg, s)) {
        children.push_back({{"name", Utf8(label.name)},
                            {"kind", kKey},
                            {"range", LineRange(d, label.line)},
                            {"selectionRange", PackageRange(d, label.line, label.part.from, label.part.to)}});
      }
      // The end is clamped to the text, so that the range never names a line the editor does not
      // have.
      const int end = std::min(s.endLine, d.LineCount() - 1);
      // The protocol asks for a name that is not empty, hence the "?".
      out.push_back({{"name", Utf8(s.name).empty() ? std::string("?") : Utf8(s.name)},
                     {"kind", kFunction},
                     {"range", {{"start", Position(s.nameLine, 0)}, {"end", Position(end, d.LineUnits(end, unit))}}},
                     {"selectionRange", LineRange(d, s.nameLine)},
                     {"children", std::move(children)}});
    }
    return out;
  }

  json Folding(OpenDocument& open) const {
    json out = json::array();
    for (const SectionSpan& s : ListSections(open.doc.Package())) {
      const int end = std::min(s.endLine, open.doc.LineCount() - 1);
      // A section that ends on its name line has nothing to fold and is left out.
      if (end > s.nameLine) out.push_back({{"startLine", s.nameLine}, {"endLine", end}, {"kind", "region"}});
    }
    return out;
  }

  // --- code actions ---
  // The one sound fix of a finding, as a replacement of bytes of its line.
  struct Fix {
    // Offsets in the package line, to exclusive. The title is UTF-8 and goes out as it is, while
    // text is still to be converted.
    size_t from, to;
    std::string text;  // code page 936
    std::string title;
  };
  static std::optional<Fix> FixOf(const Finding& f, Text line) {
    // Casts the column to an unsigned type, so it may be called only after f.column >= 0 has been
    // tested.
    const auto part = [&]() { return line.substr(static_cast<size_t>(f.column), static_cast<size_t>(f.length)); };
    const std::string code = f.code;
    // Only blanks around the end word are in the way, and replacing the whole line removes them.
    if (code == "T001" && Trimmed(line) == kEndLine)
      return Fix{0, line.size(), std::string(kEndLine), U8(u8"改成正好是“结束”")};
    if ((code == "T041" || code == "T040") && f.column >= 0) {
      const Text name = part();
      std::string upper(name);
      for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      // Modifiers come first because KeyNameMeant would take "ctrl" for the key and make it
      // "CONTROL", where "CTRL" is wanted before a plus.
      const bool modifier = ModifierNameToFlag(upper) != kNoModifierFlag && ModifierNameToFlag(name) == kNoModifierFlag;
      std::optional<std::string> meant = modifier ? std::optional<std::string>(upper) : KeyNameMeant(name);
      if (meant && *meant != name)
        return Fix{static_cast<size_t>(f.column), static_cast<size_t>(f.column + f.length), *meant,
                   U8(u8"改成 ") + *meant};
    }
    if (code == "T020") {
      const size_t rb = line.rfind(']');
      if (rb != Text::npos) {
        std::string tail;
        for (char c : line.substr(rb + 1)) {
          // Going byte by byte splits no character here: the second byte of a double-byte
          // character in code page 936 is 0x40 or higher, so it is never a blank or a tab.
          if (c != ' ' && c != '\t') tail += c;
        }
        // The fix is offered only when a known unit remains and something was in fact removed: "]
        // 秒" becomes "]秒", but "]秒" is left alone.
        if ((tail == "秒" || tail == "分" || tail == "毫秒") && tail != line.substr(rb + 1))
          return Fix{rb + 1, line.size(), tail, U8(u8"去掉单位前后的空白")};
      }
    }
    if (code == "T055" && f.column >= 0) {
      std::string point(part());
      const size_t y = point.find('y');
      // Only a point with a small y and no capital one is corrected, as in "X10y20", which becomes
      // "X10Y20".
      if (y != std::string::npos && point.find('Y') == std::string::npos) {
        point[y] = 'Y';
        try {
          // Called only for its exception: a point that still cannot be read with the capital Y is
          // broken in some other way, and no fix is offered.
          SplitPointText(point);
          return Fix{static_cast<size_t>(f.column), static_cast<size_t>(f.column + f.length), point,
                     U8(u8"改成大写 Y")};
        } catch (const std::exception&) {
        }
      }
    }
    return std::nullopt;
  }

  json CodeActions(const std::string& uri, OpenDocument& open, const json& params) const {
    const Document& d = open.doc;
    // Only the lines of the selection count, so a fix is offered wherever on its line the cursor
    // is.
    const int first = PositionParam(params.at("range").at("start")).line;
    const int last = PositionParam(params.at("range").at("end")).line;
    json out = json::array();
    const ScriptPackage& pkg = d.Package();
    for (const Finding& f : open.findings) {
      // The stored findings are used without a new check. One that points past the last line has
      // no line to edit and is passed over.
      if (f.line < first || f.line > last || f.line >= d.LineCount()) continue;
      const std::optional<Fix> fix = FixOf(f, pkg.Line(f.line));
      if (!fix) continue;
      json edit = {{"range", PackageRange(d, f.line, fix->from, fix->to)}, {"newText", Utf8(fix->text)}};
      // The diagnostic is built by the same method that published it, so the client can match the
      // fix to what it shows.
      out.push_back({{"title", fix->title},
                     {"kind", "quickfix"},
                     {"isPreferred", true},
                     {"diagnostics", json::array({Diagnostic(d, f)})},
                     {"edit", {{"changes", {{uri, json::array({std::move(edit)})}}}}}});
    }
    return out;
  }

  json Initialize(const json& params) {
    const json capabilities = params.value("capabilities", json::object());
    const json encodings = capabilities.value("general", json::object()).value("positionEncodings", json::array());
    unit = PositionUnit::Utf16;
    // UTF-8 is taken wherever it stands in the client's list, whatever the client prefers. It
    // saves the conversion to UTF-16 units, which remain the default for a client that offers
    // nothing.
    for (const json& e : encodings) {
      if (e.is_string() && e.get<std::string>() == "utf-8") unit = PositionUnit::Utf8;
    }
    // Each missing level falls back to an empty object, so a client that says nothing about
    // snippets gets plain text.
    snippets = capabilities.value("textDocument", json::object())
                   .value("completion", json::object())
                   .value("completionItem", json::object())
                   .value("snippetSupport", false);
    const json options = params.value("initializationOptions", json::object());
    if (options.is_object() && options.contains("referenceUrl") && options["referenceUrl"].is_string())
      referenceUrl = options["referenceUrl"].get<std::string>();
    // Set only after the parameters have been read: if one of them throws, the client may send
    // initialize again.
    initialized = true;
    // Change 2 asks for edits by range, which Handle applies one after the other. The trigger
    // characters are those after which Completion has a new list to offer.
    return {{"capabilities",
             {{"positionEncoding", unit == PositionUnit::Utf8 ? "utf-8" : "utf-16"},
              {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
              {"hoverProvider", true},
              {"completionProvider", {{"triggerCharacters", {"[", "(", "<", ">", "]", ")", "+"}}}},
              {"definitionProvider", true},
              {"referencesProvider", true},
              {"documentSymbolProvider", true},
              {"foldingRangeProvider", true},
              {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}}}},
            {"serverInfo", {{"name", "tamblo"}, {"version", TAMBLO_VERSION}}}};
  }
};

Server::Server() : state_(std::make_unique<State>()) {}
// Defined here, where State is a complete type, because the unique_ptr has to delete it.
Server::~Server() = default;

std::string Server::FramingError(std::string_view problem) {
  // A message that could not be read has no known id, so the answer carries null.
  return ErrorAnswer(nullptr, kParseError, std::string(problem));
}

// The checks run in a fixed order: the JSON, the id, the method, then exit, shutdown and
// initialize, and only then the dispatch. Once the method is known, a message without an id gets
// no error answer, since the client would not know what to do with one.
void Server::Handle(std::string_view body, std::vector<std::string>& out) {
  json message;
  try {
    message = json::parse(body);
  } catch (const json::exception& e) {
    out.push_back(ErrorAnswer(nullptr, kParseError, std::string("malformed JSON: ") + e.what()));
    return;
  }
  if (!message.is_object()) {
    out.push_back(ErrorAnswer(nullptr, kInvalidRequest, "a message is a JSON object"));
    return;
  }
  const bool request = message.contains("id");
  // Copying a value copies its nesting by recursion: a client's deeply
  // nested id or params would overflow the stack. Only an id of a number or
  // a string is copied; params are read where they lie.
  const json& givenId = request ? message["id"] : message;
  if (request && !givenId.is_number_integer() && !givenId.is_string()) {
    out.push_back(ErrorAnswer(nullptr, kInvalidRequest, "an id is a number or a string"));
    return;
  }
  const json id = request ? givenId : json(nullptr);
  if (!message.contains("method") || !message["method"].is_string()) {
    // An answer to a request of ours (the server sends none) is dropped.
    if (!(request && (message.contains("result") || message.contains("error"))))
      out.push_back(ErrorAnswer(id, kInvalidRequest, "a request has a method"));
    return;
  }
  const std::string method = message["method"].get<std::string>();
  // Static, because params is a reference and needs an object that outlives this line when the
  // message has no params.
  static const json kNoParams = json::object();
  const json& params = message.contains("params") ? message["params"] : kNoParams;
  State& s = *state_;
  if (exited_) return;
  // Tested before the shutdown and initialize checks, so a client can end the server in whatever
  // state it is.
  if (method == "exit") {
    exited_ = true;
    return;
  }
  if (shutDown_) {
    if (request) out.push_back(ErrorAnswer(id, kInvalidRequest, "the server has been shut down: only exit is left"));
    return;
  }
  // Until then the position unit is not settled, and columns could be misread. A notification that
  // comes too early is dropped without a word.
  if (!s.initialized && method != "initialize") {
    if (request) out.push_back(ErrorAnswer(id, kServerNotInitialized, "initialize comes first"));
    return;
  }
  try {
    if (method == "initialize") {
      if (!request) return;
      if (s.initialized) {
        out.push_back(ErrorAnswer(id, kInvalidRequest, "initialize came already"));
        return;
      }
      out.push_back(Answer(id, s.Initialize(params)));
      return;
    }
    if (method == "shutdown") {
      if (!request) return;  // a request only: a stray notification ends nothing
      shutDown_ = true;
      out.push_back(Answer(id, nullptr));
      return;
    }
    if (!request) {
      if (method == "textDocument/didOpen") {
        const json& doc = params.at("textDocument");
        const std::string uri = doc.at("uri").get<std::string>();
        // Opening a URI that is already open reuses its entry and replaces the text.
        OpenDocument& open = s.docs[uri];
        open.doc.SetText(doc.at("text").get<std::string>());
        out.push_back(s.Publish(uri, open));
      } else if (method == "textDocument/didChange") {
        const std::string uri = params.at("textDocument").at("uri").get<std::string>();
        const auto it = s.docs.find(uri);
        if (it == s.docs.end()) return;
        // Applied in the order given, since each range refers to the text that the change before
        // it left. A change without a range brings the whole text.
        for (const json& change : params.at("contentChanges")) {
          if (change.contains("range")) {
            it->second.doc.Replace(s.PositionParam(change["range"].at("start")),
                                   s.PositionParam(change["range"].at("end")), change.at("text").get<std::string>(),
                                   s.unit);
          } else {
            it->second.doc.SetText(change.at("text").get<std::string>());
          }
        }
        // Checked once after the last change and not after each, so the intermediate texts are
        // never linted.
        out.push_back(s.Publish(uri, it->second));
      } else if (method == "textDocument/didClose") {
        const std::string uri = params.at("textDocument").at("uri").get<std::string>();
        // The empty list removes the closed document's marks from the editor, which would keep
        // them otherwise.
        if (s.docs.erase(uri))
          out.push_back(
              Notification("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}}));
      }
      return;  // other notifications ($/cancelRequest, initialized, didSave...) need nothing
    }
    // Finds the document first and calls answer only when it is open, so an unknown URI is
    // reported before the position is read. If answer throws, nothing has been added to out yet,
    // and the handlers below send the only reply.
    const auto withDocument = [&](auto answer) {
      const std::string uri = params.at("textDocument").at("uri").get<std::string>();
      const auto it = s.docs.find(uri);
      if (it == s.docs.end()) {
        out.push_back(ErrorAnswer(id, kInvalidParams, "the document is not open: " + uri));
        return;
      }
      out.push_back(Answer(id, answer(uri, it->second)));
    };
    if (method == "textDocument/hover") {
      withDocument(
          [&](const std::string&, OpenDocument& o) { return s.Hover(o, s.PositionParam(params.at("position"))); });
    } else if (method == "textDocument/completion") {
      // Calling the list complete lets the client filter it by itself while the word is typed on.
      withDocument([&](const std::string&, OpenDocument& o) {
        return json{{"isIncomplete", false}, {"items", s.Completion(o, s.PositionParam(params.at("position")))}};
      });
    } else if (method == "textDocument/definition") {
      withDocument([&](const std::string& uri, OpenDocument& o) {
        return s.Definition(uri, o, s.PositionParam(params.at("position")));
      });
    } else if (method == "textDocument/references") {
      // A client that leaves out the context gets the declaration too.
      const bool declaration = params.value("context", json::object()).value("includeDeclaration", true);
      withDocument([&](const std::string& uri, OpenDocument& o) {
        return s.References(uri, o, s.PositionParam(params.at("position")), declaration);
      });
    } else if (method == "textDocument/documentSymbol") {
      withDocument([&](const std::string&, OpenDocument& o) { return s.Symbols(o); });
    } else if (method == "textDocument/foldingRange") {
      withDocument([&](const std::string&, OpenDocument& o) { return s.Folding(o); });
    } else if (method == "textDocument/codeAction") {
      withDocument([&](const std::string& uri, OpenDocument& o) { return s.CodeActions(uri, o, params); });
    } else {
      out.push_back(ErrorAnswer(id, kMethodNotFound, "no such method: " + method));
    }
  } catch (const json::exception& e) {
    // This handler has to stand before the one for std::exception, from which json's exceptions
    // derive; otherwise bad parameters would be reported as an internal error.
    if (request) out.push_back(ErrorAnswer(id, kInvalidParams, std::string("bad parameters: ") + e.what()));
  } catch (const std::bad_alloc&) {
    if (request) out.push_back(ErrorAnswer(id, kInternalError, "out of memory"));
  } catch (const std::exception& e) {
    if (request) out.push_back(ErrorAnswer(id, kInternalError, e.what()));
  }
}

}  // namespace tamblo
