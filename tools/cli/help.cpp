/*
 * Parses the Markdown reference into entries, finds the one a query asks for and prints it wrapped
 * to the terminal's width. HelpCommand drives this: it parses the reference, tries the query as a
 * topic, then as an entry, and falls back to suggesting similar words. Rendering first strips an
 * entry's Markdown, keeping code spans marked by control characters, and then breaks lines by
 * display columns, where a non-ASCII character counts two. Lookups return pointers into the parsed
 * Reference, so it must outlive them and its entries must not be added to meanwhile. Text is
 * UTF-8, converted to code page 936 where it is compared with the script language's own words.
 */
#include "help.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/input/encoding.h"
#include "script/key_names.h"
#include "script/script_package.h"
#include "script/statement_forms.h"
#include "tools/lint/findings.h"
#include "tools/os/tool_platform.h"
#include "tools/os/terminal.h"

namespace tamblo {

namespace {

// The sources are compiled with -fexec-charset=GBK; the reference is UTF-8,
// so every text compared with it or printed beside it is a u8 literal (U8).

const char8_t kHelpHelp[] =
    u8"用法：tamblo help [KEYWORD]\n"
    u8"\n"
    u8"不带 KEYWORD 时列出全部语句（每条一行简介）、参考里的其他条目（文件头、段、\n"
    u8"标签、键名、tamblo check 的各个代码）和话题。带 KEYWORD 时显示一个条目：\n"
    u8"语句关键字、动作词、条件种类、键名、结束、自启动、T020 这样的检查代码，\n"
    u8"或者一整行语句（带空格时放在引号里）；话题（循环、热键、颜色……）列出\n"
    u8"相关的条目。找不到时给出最相近的条目。\n";

// substr clamps the length, so an s shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The result is a view into the caller's text, not a copy. A carriage return is dropped at the end
// only.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A word that names a finding of `tamblo check` (the table of findings.h).
bool IsFindingCode(std::string_view w) { return FindFindingCode(w) != nullptr; }

// Words of a fence's info string; double quotes group a word with blanks.
bool SplitWords(std::string_view s, std::vector<std::string>& words) {
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : s) {
    // A quote starts a word even if nothing follows, so "" gives an empty word. It may also stand
    // inside one: a="b c" gives the single word a=b c.
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  // With a quote left open the words are still filled in, the last one running to the end of the
  // text, and the result is false.
  return !quoted;
}

std::string Where(int line) { return "docs/reference.md:" + std::to_string(line) + ": "; }

void PrintUtf8(std::string_view s) { Say(stdout, s); }

}  // namespace

// Reads the text line by line as a state machine. Mistakes in it do not stop the parse: they are
// collected in problems with their line, and reading goes on. The order of the tests below
// matters, since an open comment or fence must take its lines before headings are looked for.
Reference ParseReference(std::string_view markdown) {
  Reference ref;
  std::string group;
  ReferenceEntry* entry = nullptr;
  ReferenceExample* example = nullptr;
  // The example whose fence closed on the line before, which an expectation
  // comment may follow; and the one whose comment is being read.
  ReferenceExample* justClosed = nullptr;
  // While claim is set no entry or example is added, so the vectors cannot grow and leave it
  // dangling.
  ReferenceExample* claim = nullptr;
  bool inFence = false, awaitingSummary = false;
  int fenceLine = 0;
  int lineNumber = 0;
  // Runs whenever a heading ends the entry and once after the last line. Trailing blank lines are
  // cut down to one line end, so "a\n\n\n" becomes "a\n".
  auto finishEntry = [&] {
    if (!entry) return;
    while (entry->text.size() >= 2 && entry->text.compare(entry->text.size() - 2, 2, "\n\n") == 0)
      entry->text.pop_back();
    if (entry->summary.empty())
      ref.problems.push_back(Where(entry->line) + "entry " + entry->key + " has no summary line");
  };
  size_t pos = 0;
  while (pos < markdown.size()) {
    // A last line without a line end is read too; pos then passes the size and the loop stops.
    size_t end = markdown.find('\n', pos);
    if (end == std::string_view::npos) end = markdown.size();
    std::string_view line = markdown.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    ++lineNumber;
    // The closed example is remembered for exactly one line, so even a blank line between the
    // fence and the comment breaks the tie.
    ReferenceExample* const closedBefore = justClosed;
    justClosed = nullptr;

    // Lines of an expectation are kept as written and skip everything below, so a "# " in one is
    // no heading and none of it reaches the entry's text that help prints.
    if (claim) {
      if (TrimBlanks(line) == "-->") {
        if (claim->expect.find_first_not_of(" \t\n") == std::string::npos)
          ref.problems.push_back(Where(claim->expectLine) + "an expectation comment that holds nothing");
        claim = nullptr;
      } else {
        claim->expect.append(line).push_back('\n');
      }
      continue;
    }
    if (!inFence && StartsWith(line, "<!--") && line.find(U8(u8"期望")) != std::string_view::npos) {
      if (TrimBlanks(line) != U8(u8"<!-- 期望")) {
        ref.problems.push_back(Where(lineNumber) +
                               U8(u8"an expectation comment whose first line is not \"<!-- 期望\""));
      } else if (!closedBefore) {
        ref.problems.push_back(Where(lineNumber) + "an expectation comment not right after an example's closing fence");
      } else {
        claim = closedBefore;
        claim->expectLine = lineNumber;
      }
      // A rejected comment sets no claim, so its line falls through and is handled as ordinary
      // text of the entry.
      if (claim) continue;
    }

    if (inFence) {
      // Nothing but three backticks, with blanks around them at most, closes a fence. Headings
      // inside it are therefore script text.
      if (TrimBlanks(line) == "```") {
        inFence = false;
        justClosed = example;
        example = nullptr;
      } else if (example) {
        example->script.append(line).push_back('\n');
      }
      // Both fence lines go into the entry's text as well, because RenderReferenceEntry needs them
      // to see where code starts and ends.
      if (entry) entry->text.append(line).push_back('\n');
      continue;
    }
    if (StartsWith(line, "```")) {
      inFence = true;
      // Code before any prose ends the wait for a summary, and finishEntry then reports the entry.
      awaitingSummary = false;
      fenceLine = lineNumber;
      std::vector<std::string> words;
      if (!SplitWords(line.substr(3), words)) ref.problems.push_back(Where(lineNumber) + "unbalanced quote");
      if (!words.empty() && words[0] == "tamblo") {
        if (!entry) {
          ref.problems.push_back(Where(lineNumber) + "an example outside any entry");
        } else {
          entry->examples.push_back({});
          example = &entry->examples.back();
          example->line = lineNumber;
          // simOptions keeps the options as written, quotes included, while simArgs holds them
          // split. For T020 --x "a b" the first is --x "a b" and the second holds --x and a b.
          const size_t options = line.find(" --");
          if (options != std::string_view::npos) example->simOptions = std::string(TrimBlanks(line.substr(options)));
          bool sim = false;
          for (size_t i = 1; i < words.size(); ++i) {
            const std::string& w = words[i];
            // The first word with two dashes switches over for good, so a finding code or abort
            // must stand before the options.
            if (sim || StartsWith(w, "--")) {
              sim = true;
              example->simArgs.push_back(w);
            } else if (IsFindingCode(w) && example->finding.empty()) {
              example->finding = w;
            } else if (w == "abort" && !example->aborts) {
              example->aborts = true;
            } else {
              // A second finding code or a second abort also ends up here, since each is accepted
              // once.
              ref.problems.push_back(Where(lineNumber) + "unknown example marker " + w);
            }
          }
        }
      }
      if (entry) entry->text.append(line).push_back('\n');
      continue;
    }
    if (StartsWith(line, "## ") || StartsWith(line, "# ")) {
      // The entry must be finished before the pointer is cleared. Text from here to the next "###
      // " belongs to no entry; a "# " heading leaves the group as it was.
      finishEntry();
      entry = nullptr;
      if (StartsWith(line, "## ")) group = std::string(TrimBlanks(line.substr(3)));
      continue;
    }
    if (StartsWith(line, "### ")) {
      finishEntry();
      const std::string_view heading = TrimBlanks(line.substr(4));
      ReferenceEntry e;
      // The key is the heading's first word; with no blank in it, find gives npos and the whole
      // heading is the key.
      e.key = std::string(heading.substr(0, heading.find(' ')));
      e.group = group;
      e.statement = StartsWith(group, U8(u8"语句："));
      e.line = lineNumber;
      e.text.append(line).push_back('\n');
      // Compared before the new entry is added, so it cannot match itself. A duplicate is reported
      // but still stored, and exact lookups return the first.
      for (const ReferenceEntry& other : ref.entries) {
        if (other.key == e.key)
          ref.problems.push_back(Where(lineNumber) + "a second entry " + e.key + " (the first is at line " +
                                 std::to_string(other.line) + ")");
      }
      ref.entries.push_back(std::move(e));
      // Taken anew after push_back, which may have moved the entries and made the old pointer
      // invalid.
      entry = &ref.entries.back();
      awaitingSummary = true;
      continue;
    }
    if (!entry) continue;
    entry->text.append(line).push_back('\n');
    const std::string_view text = TrimBlanks(line);
    // The summary is the first line after the heading, when it is prose.
    if (awaitingSummary && !text.empty()) {
      awaitingSummary = false;
      // A table, list or quotation in first place leaves the summary empty, and later prose does
      // not fill it.
      if (text[0] != '|' && text[0] != '-' && text[0] != '>') entry->summary = std::string(text);
    }
  }
  // An unclosed fence swallows the rest of the text, so the report names the line where it opened
  // rather than the last one.
  if (inFence) ref.problems.push_back(Where(fenceLine) + "a code block that is never closed");
  if (claim) ref.problems.push_back(Where(claim->expectLine) + "an expectation comment that is never closed");
  finishEntry();
  return ref;
}

namespace {

// Words of the language that are no entry's key, and the entry that
// explains them (UTF-8 keys: the forms' words are code page 936).
const ReferenceEntry* EntryOfWord(const Reference& reference, std::string_view q) {
  const auto find = [&](std::string_view key) -> const ReferenceEntry* {
    for (const ReferenceEntry& e : reference.entries) {
      if (e.key == key) return &e;
    }
    return nullptr;
  };
  std::string gbk;
  size_t bad;
  // Text that code page 936 cannot express cannot equal any of the words below.
  if (!Utf8ToGbk(q, gbk, bad)) return nullptr;
  for (const FormWord& w : kTriggerActions) {
    if (gbk == w.text) return find(U8(u8"动作词"));
  }
  for (const FormWord& w : kConditionKinds) {
    if (gbk == w.text) return find(U8(u8"当"));
  }
  if (gbk == kEndLine) return find(U8(u8"段"));
  if (gbk == kAutoStart || gbk == kNoHotkey) return find(U8(u8"文件头"));
  return nullptr;
}

// Key names are looked up in code page 936, so text that does not convert is no key name.
bool IsKeyName(std::string_view utf8) {
  std::string gbk;
  size_t bad;
  return !utf8.empty() && Utf8ToGbk(utf8, gbk, bad) && KeyNameToVk(gbk) != kNoKeyCode;
}

// ---- Text for a terminal ---------------------------------------------------

// The length in bytes of the UTF-8 character that starts at `s[i]`.
size_t CharLength(std::string_view s, size_t i) {
  // The length comes from the lead byte alone and is cut at the end of the text. It is at least 1,
  // so loops that step by it always advance, even over malformed or truncated text.
  const auto c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return std::min(n, s.size() - i);
}

// Punctuation a line does not start with, and punctuation it does not end with.
bool OneOf(std::string_view ch, std::initializer_list<const char8_t*> set) {
  for (const char8_t* c : set) {
    if (ch == reinterpret_cast<const char*>(c)) return true;
  }
  return false;
}
bool Closing(std::string_view ch) {
  return OneOf(ch, {u8"，", u8"。", u8"、", u8"；", u8"：", u8"！", u8"？", u8"）", u8"」", u8"』", u8"”",
                    u8"’",  u8"》", u8"】", u8"…",  u8",",  u8".",  u8";",  u8":",  u8")",  u8"!",  u8"?"});
}
bool Opening(std::string_view ch) { return OneOf(ch, {u8"（", u8"「", u8"『", u8"“", u8"‘", u8"《", u8"【", u8"("}); }

// A piece of prose a line is not broken inside, and whether a blank stood before it.
struct Piece {
  std::string text;
  bool blankBefore = false;
};

// Code spans of the prose, marked by PlainSpans: a command or a statement
// with blanks in it is not broken where it fits on a line.
constexpr char kSpanStart = '\x01', kSpanEnd = '\x02';

// Splits prose where a line may break. "ab 中，文" gives "ab", then "中，" with a blank before it, then
// "文": wide characters stand alone, but the comma clings to the one before it.
std::vector<Piece> Pieces(std::string_view text) {
  std::vector<Piece> pieces;
  bool blank = false, glueNext = false, span = false, spanEnded = false;
  for (size_t i = 0; i < text.size();) {
    const size_t n = CharLength(text, i);
    const std::string_view ch = text.substr(i, n);
    i += n;
    if (ch[0] == kSpanStart || ch[0] == kSpanEnd) {
      span = ch[0] == kSpanStart;
      // The span's start may follow text without a blank; it stays a piece of its own.
      if (span) {
        // An empty piece is added for the span to fill, so its text is not joined to the word
        // before it and its inner blanks are kept.
        pieces.push_back({std::string(), blank});
        blank = false;
      }
      // This keeps the next ASCII character from growing onto the span's piece. Closing
      // punctuation still joins, as that is decided first.
      spanEnded = !span;
      glueNext = false;
      continue;
    }
    if (span) {
      pieces.back().text += ch;
      continue;
    }
    // Blanks are not stored but noted for the next piece, so a run of them becomes one and blanks
    // at the end vanish.
    if (ch == " ") {
      blank = true;
      glueNext = false;
      continue;
    }
    const bool ascii = n == 1;
    // An ASCII character goes on the ASCII word before it; a wide one
    // starts a piece, unless it closes or the piece before opened.
    bool join = !pieces.empty() && !blank && (glueNext || Closing(ch));
    if (!join && ascii && !pieces.empty() && !blank) {
      const std::string& last = pieces.back().text;
      // Looking at the last byte is enough, as the bytes of a multibyte UTF-8 character are all
      // 0x80 or more. A digit after 中 thus starts a piece, while one after "a" joins it.
      join = !last.empty() && static_cast<unsigned char>(last.back()) < 0x80 && !spanEnded;
    }
    if (join) {
      pieces.back().text += ch;
    } else {
      pieces.push_back({std::string(ch), blank});
    }
    glueNext = Opening(ch);
    blank = false;
    spanEnded = false;
  }
  return pieces;
}

}  // namespace

// A multibyte character is counted at its lead byte and its continuation bytes are skipped, so
// "a中" is 3 columns though it has 4 bytes.
size_t TextColumns(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) {
    if (c < 0x80) {
      ++n;
    } else if ((c & 0xC0) != 0x80) {
      n += 2;
    }
  }
  return n;
}

namespace {

// Plain text with each code span between kSpanStart and kSpanEnd.
std::string PlainSpans(std::string_view markdown) {
  std::string out;
  bool span = false;
  for (size_t i = 0; i < markdown.size(); ++i) {
    const char c = markdown[i];
    if (c == '`') {
      // A run of backticks opens or closes one span.
      while (i + 1 < markdown.size() && markdown[i + 1] == '`') ++i;
      // A run toggles the span whatever its length; opening and closing runs are not matched by
      // size.
      span = !span;
      out += span ? kSpanStart : kSpanEnd;
      continue;
    }
    // Inside a span characters are copied as they are, so asterisks and brackets in code survive.
    if (span) {
      out += c;
      continue;
    }
    // Only the double asterisk is dropped; a single one is kept as text.
    if (c == '*' && i + 1 < markdown.size() && markdown[i + 1] == '*') {
      ++i;
      continue;
    }
    // [text](target): the text alone.
    if (c == ']' && i + 1 < markdown.size() && markdown[i + 1] == '(') {
      // The link's text is already in out when its bracket closes, so it is enough to erase the
      // nearest "[" there and skip the target: "[a](b)" leaves "a".
      const size_t close = markdown.find(')', i);
      const size_t open = out.rfind('[');
      if (close != std::string_view::npos && open != std::string::npos) {
        out.erase(open, 1);
        i = close;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace

// Used where text is measured or padded outside WrapText, since TextColumns would count each mark
// as a column. Without the marks a span can be broken at its blanks like other prose.
std::string PlainText(std::string_view markdown) {
  std::string out = PlainSpans(markdown);
  std::erase_if(out, [](char c) { return c == kSpanStart || c == kSpanEnd; });
  return out;
}

// Puts as many pieces on a line as fit, with first before the first line and rest before the
// others. At width 6, "ab 中文" gives "ab 中" (5 columns) and "文". The result ends in a line end, and
// empty text still gives one line holding the first prefix.
std::string WrapText(std::string_view text, size_t width, std::string_view first, std::string_view rest) {
  std::string out, line(first);
  size_t column = TextColumns(first);
  bool empty = true;  // nothing but the prefix on the line yet
  const auto endLine = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
    line = std::string(rest);
    column = TextColumns(rest);
    empty = true;
  };
  for (const Piece& p : Pieces(text)) {
    const size_t cols = TextColumns(p.text);
    const size_t blank = !empty && p.blankBefore ? 1 : 0;
    // The blank counts towards the width here but is written only if the line already holds text,
    // so a wrapped line does not begin with it.
    if (!empty && column + blank + cols > width) endLine();
    if (!empty && p.blankBefore) {
      line += ' ';
      ++column;
    }
    if (column + cols <= width) {
      line += p.text;
      column += cols;
      empty = false;
      continue;
    }
    // A piece wider than a whole line: split it by characters.
    for (size_t i = 0; i < p.text.size();) {
      const size_t n = CharLength(p.text, i);
      const size_t w = n == 1 ? 1 : 2;
      // A line takes at least one character before it may end, so the split finishes even when the
      // prefix alone fills the width.
      if (!empty && column + w > width) endLine();
      line.append(p.text, i, n);
      column += w;
      empty = false;
      i += n;
    }
  }
  if (!empty || out.empty()) endLine();
  return out;
}

namespace {

// Splits a row at its bars, except those inside backticks, which are text. The outer bars are
// removed first, so "| a | b |" gives "a" and "b" without empty cells at the sides.
std::vector<std::string> TableCells(std::string_view row) {
  std::vector<std::string> cells;
  row = TrimBlanks(row);
  if (!row.empty() && row.front() == '|') row.remove_prefix(1);
  if (!row.empty() && row.back() == '|') row.remove_suffix(1);
  size_t from = 0;
  bool code = false;
  for (size_t i = 0; i <= row.size(); ++i) {
    if (i < row.size() && row[i] == '`') code = !code;
    // The loop runs one step past the last byte so that the final cell is added as well.
    if (i == row.size() || (row[i] == '|' && !code)) {
      cells.push_back(PlainText(TrimBlanks(row.substr(from, i - from))));
      from = i + 1;
    }
  }
  return cells;
}

// Recognises the dashes under a heading, such as "---" or ":--:". One empty cell is enough to make
// the row data.
bool SeparatorRow(const std::vector<std::string>& cells) {
  for (const std::string& c : cells) {
    if (c.empty() || c.find_first_not_of("-: ") != std::string::npos) return false;
  }
  return !cells.empty();
}

// Padding goes by columns, not bytes, which std::setw would count. Text already too wide is
// returned unchanged, the test keeping the unsigned difference from wrapping round.
std::string Padded(const std::string& text, size_t width) {
  const size_t cols = TextColumns(text);
  return text + std::string(width > cols ? width - cols : 0, ' ');
}

// The lines of WrapText without their ends.
std::vector<std::string> WrappedLines(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  const std::string wrapped = WrapText(text, width, "", "");
  for (size_t from = 0; from < wrapped.size();) {
    // WrapText ends its last line too, so find succeeds here. An empty cell gives one empty line.
    const size_t end = wrapped.find('\n', from);
    lines.push_back(wrapped.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

// A table with its columns aligned and a rule under the heading row. When
// the rows are too wide, the widest columns are narrowed and their cells
// wrap within them; when even that leaves a column too narrow, each row
// becomes an item of a list.
std::string RenderTable(const std::vector<std::string>& rows, size_t width) {
  std::vector<std::vector<std::string>> table;
  for (const std::string& r : rows) {
    std::vector<std::string> cells = TableCells(r);
    if (!SeparatorRow(cells)) table.push_back(std::move(cells));
  }
  size_t columns = 0;
  for (const auto& r : table) columns = std::max(columns, r.size());
  std::string out;
  if (columns == 0) return out;
  // Short rows get empty cells, so the loops below may index every column of every row.
  for (auto& r : table) r.resize(columns);
  std::vector<size_t> widths(columns, 0);
  for (const auto& r : table) {
    for (size_t k = 0; k < columns; ++k) widths[k] = std::max(widths[k], TextColumns(r[k]));
  }
  constexpr size_t kIndent = 2, kGap = 2, kNarrowest = 10;
  // What is left for the cells after the indent and the gaps: 80 wide with three columns leaves 80
  // - 2 - 4 = 74. The comparison guards against unsigned underflow.
  const size_t room = width > kIndent + kGap * (columns - 1) ? width - kIndent - kGap * (columns - 1) : 0;
  size_t total = 0;
  for (size_t w : widths) total += w;
  // Takes one column at a time from whichever is widest, so narrow ones keep their width. In a
  // room of 76, widths 50 and 40 become 38 and 38. It stops once the widest is down to kNarrowest,
  // as then none can give more.
  while (total > room) {
    const auto widest = std::max_element(widths.begin(), widths.end());
    if (*widest <= kNarrowest) break;
    --*widest;
    --total;
  }
  if (total > room) {
    for (const auto& r : table) {
      std::string item;
      // The list is built from the whole cells, not the narrowed widths, and the heading row
      // becomes an item too.
      for (size_t k = 0; k < columns; ++k) item += (k ? U8(u8"；") : "") + r[k];
      out += WrapText(item, width, "  - ", "    ");
    }
    return out;
  }
  for (size_t row = 0; row < table.size(); ++row) {
    std::vector<std::vector<std::string>> cells(columns);
    size_t height = 0;
    for (size_t k = 0; k < columns; ++k) {
      // Each cell is wrapped on its own; the row is as high as its tallest cell, and the shorter
      // ones are filled with blank lines.
      cells[k] = WrappedLines(table[row][k], widths[k]);
      height = std::max(height, cells[k].size());
    }
    for (size_t h = 0; h < height; ++h) {
      std::string line(kIndent, ' ');
      for (size_t k = 0; k < columns; ++k) {
        const std::string cell = h < cells[k].size() ? cells[k][h] : std::string();
        line += k + 1 < columns ? Padded(cell, widths[k] + kGap) : cell;
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line + "\n";
    }
    // total was lowered together with the widths, so the rule spans the columns as printed: two of
    // 38 give 38 + 2 + 38 = 78 dashes.
    if (row == 0) out += std::string(kIndent, ' ') + std::string(total + kGap * (columns - 1), '-') + "\n";
  }
  return out;
}

// A shell command too wide for the line, continued with " \" at its blanks.
std::string RenderCommand(std::string_view line, size_t width) {
  constexpr std::string_view kIndent = "    ", kMore = "        ";
  std::string out(kIndent);
  size_t column = kIndent.size();
  std::vector<std::string> words;
  for (size_t from = 0; from < line.size();) {
    size_t end = line.find(' ', from);
    if (end == std::string_view::npos) end = line.size();
    if (end > from) words.emplace_back(line.substr(from, end - from));
    from = end + 1;
  }
  for (size_t i = 0; i < words.size(); ++i) {
    const size_t cols = TextColumns(words[i]);
    // The sum counts the blank before the word and the two columns of " \". Requiring column to be
    // past the continuation indent puts at least one word on each continued line, so a word wider
    // than the line overflows instead of looping or leaving an empty line.
    if (column > kMore.size() && column + 1 + cols + 2 > width) {
      out += " \\\n" + std::string(kMore);
      column = kMore.size();
    } else if (i > 0) {
      out += ' ';
      ++column;
    }
    out += words[i];
    column += cols;
  }
  return out + "\n";
}

}  // namespace

// Tries the narrowest meaning first: an exact key, a word of the language, a whole statement line,
// and last a key name. The result points into reference and is null when nothing fits.
const ReferenceEntry* FindReferenceEntry(const Reference& reference, std::string_view query) {
  std::string q(TrimBlanks(query));
  if (q.size() == 4 && q[0] == 't' && q[1] >= '0' && q[1] <= '9') q[0] = 'T';  // t020 as T020, not "test"
  // A finding code finds the entry its row links to.
  if (const FindingRow* row = FindFindingCode(q)) q = std::string(row->reference);
  for (const ReferenceEntry& e : reference.entries) {
    if (e.key == q) return &e;
  }
  if (const ReferenceEntry* e = EntryOfWord(reference, q)) return e;
  const ReferenceEntry* best = nullptr;
  for (const ReferenceEntry& e : reference.entries) {
    // A statement line matches by its beginning and the longest key wins, so that with keys 当 and
    // 当时间 a line starting with 当时间 finds the second.
    if (e.statement && StartsWith(q, e.key) && (!best || e.key.size() > best->key.size())) best = &e;
  }
  if (best) return best;
  // Key names have no entry each; those not matched above share one.
  if (IsKeyName(q)) {
    const std::string keyNames = U8(u8"键名");
    for (const ReferenceEntry& e : reference.entries) {
      if (e.key == keyNames) return &e;
    }
  }
  return nullptr;
}

std::string RenderReferenceEntry(const ReferenceEntry& entry, size_t width) {
  std::string out;
  enum class Fence { kNone, kVerbatim, kCommand, kOutput } fence = Fence::kNone;
  std::vector<std::string> table;
  size_t pos = 0;
  const std::string& text = entry.text;
  // Rows are held back because the column widths depend on all of them. Whatever follows a table
  // must flush it first, or the output would come out of order.
  const auto flushTable = [&] {
    if (table.empty()) return;
    out += RenderTable(table, width);
    table.clear();
  };
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (StartsWith(line, "```")) {
      flushTable();
      // A script or scenario line split in two would be two lines, so they
      // stand as written; a shell command continues with " \"; what a tool
      // prints is wrapped like prose, indented.
      if (fence != Fence::kNone) {
        // The fence lines themselves are not printed; code is set off by its indent alone.
        fence = Fence::kNone;
      } else if (StartsWith(line, "```sh")) {
        fence = Fence::kCommand;
      } else if (StartsWith(line, "```text")) {
        fence = Fence::kOutput;
      } else {
        fence = Fence::kVerbatim;
      }
      continue;
    }
    if (fence != Fence::kNone) {
      // The 4 is the indent added to the line, so code that fits with it is printed as written,
      // whatever its kind.
      if (fence == Fence::kVerbatim || TextColumns(line) + 4 <= width) {
        out += "    " + line + "\n";
      } else if (fence == Fence::kCommand) {
        out += RenderCommand(line, width);
      } else {
        out += WrapText(line, width, "    ", "      ");
      }
      continue;
    }
    if (StartsWith(TrimBlanks(line), "|")) {
      table.push_back(line);
      continue;
    }
    flushTable();
    if (StartsWith(line, "### ")) {
      // PlainSpans rather than PlainText, so that WrapText still sees the code spans and keeps
      // each together.
      out += WrapText(PlainSpans(line.substr(4)), width, "", "");
    } else if (StartsWith(line, "- ")) {
      out += WrapText(PlainSpans(line.substr(2)), width, "- ", "  ");
    } else if (StartsWith(line, "    ")) {
      out += line + "\n";  // an indented command block, as it stands
    } else if (TrimBlanks(line).empty()) {
      out += "\n";
    } else {
      out += WrapText(PlainSpans(line), width, "", "");
    }
  }
  // A table that ends the entry has no following line to flush it.
  flushTable();
  return out;
}

const std::vector<HelpTopic>& HelpTopics() {
  // Built on the first call and kept for the whole run, so pointers from FindHelpTopic stay valid.
  // The keys are looked up with FindReferenceEntry, which is why finding codes can stand among
  // them.
  static const std::vector<HelpTopic> topics = {
      {U8(u8"循环"),
       U8(u8"重复执行一段语句：数好次数的用 返回脚本第，一直重复到停止的用 跳到标签，嵌套的循环放进子脚本。"),
       {U8(u8"返回脚本第"), U8(u8"跳到标签"), U8(u8"跳到语句"), U8(u8"运行脚本"), "T033", "T032"}},
      {U8(u8"热键"),
       U8(u8"启动热键和停止热键写在文件头里；Alt+P 总是紧急停止；当单击 等待脚本运行中的按键。"),
       {U8(u8"文件头"), U8(u8"键名"), U8(u8"当单击"), "T041", "T043", "T044"}},
      {U8(u8"颜色"),
       U8(u8"屏幕上一点或一个矩形里的颜色，写 6 个大写十六进制数字，顺序是蓝、绿、红。"),
       {U8(u8"当"), U8(u8"范围"), "T053", "T054"}},
      {U8(u8"停止"),
       U8(u8"结束一次运行：停止热键、Alt+P、停止运行脚本，触发行里写 停止脚本运行。"),
       {U8(u8"文件头"), U8(u8"停止运行脚本"), U8(u8"动作词"), "T051"}},
      {U8(u8"等待"),
       U8(u8"等一段时间用 延时；等到某个时刻用 当时间；等窗口、文件或颜色出现用 当 加跳转。"),
       {U8(u8"延时"), U8(u8"当时间"), U8(u8"当"), U8(u8"跳到标签")}},
  };
  return topics;
}

const HelpTopic* FindHelpTopic(std::string_view query) {
  for (const HelpTopic& t : HelpTopics()) {
    if (t.name == TrimBlanks(query)) return &t;
  }
  return nullptr;
}

namespace {

// The characters of UTF-8 text, ASCII letters in upper case.
std::vector<std::string> Characters(std::string_view s) {
  // Splitting into characters lets a Chinese character count as one edit instead of three bytes.
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    const size_t n = CharLength(s, i);
    std::string ch(s.substr(i, n));
    if (n == 1 && ch[0] >= 'a' && ch[0] <= 'z') ch[0] = static_cast<char>(ch[0] - 'a' + 'A');
    out.push_back(ch);
    i += n;
  }
  return out;
}

// Edits (insertions, deletions, replacements of a character) from a to b.
size_t EditDistance(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // One row of the usual distance table is enough. Before round i, row[j] is the distance from the
  // first i - 1 characters of a to the first j of b.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, since the next column needs it as its diagonal.
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

}  // namespace

std::vector<std::string> SuggestHelpWords(const Reference& reference, std::string_view query) {
  const std::vector<std::string> q = Characters(TrimBlanks(query));
  if (q.empty()) return {};
  std::vector<std::string> words;
  for (const ReferenceEntry& e : reference.entries) words.push_back(e.key);
  for (const HelpTopic& t : HelpTopics()) words.push_back(t.name);
  // Codes without a name are skipped. The names are in code page 936 and are converted to match
  // the other words.
  for (int vk = 0; vk < 256; ++vk) {
    const std::string_view name = VkToKeyName(vk);
    if (!name.empty()) words.push_back(GbkToUtf8(name));
  }
  // Near: a third of the word's characters changed, at least one; a word
  // that begins with the query (ESC for ESCAPE) counts as one change.
  const size_t most = std::max<size_t>(1, q.size() / 3);
  // By the limit above a query of 6 characters allows 2 edits, and one of 2 characters still
  // allows 1.
  std::vector<std::pair<size_t, std::string>> near;
  for (const std::string& w : words) {
    const std::vector<std::string> c = Characters(w);
    size_t d = EditDistance(q, c);
    // Two characters are required, or a single letter would bring up every word that starts with
    // it.
    if (q.size() >= 2 && c.size() > q.size() && std::equal(q.begin(), q.end(), c.begin())) d = std::min<size_t>(d, 1);
    if (d == 0 && w != TrimBlanks(query)) d = 1;  // the same but for case: RETURN for return
    if (d <= most && std::none_of(near.begin(), near.end(), [&](const auto& n) { return n.second == w; }))
      near.emplace_back(d, w);
  }
  // A stable sort keeps the order of collection among equals: entries, then topics, then key
  // names.
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (size_t i = 0; i < near.size() && i < 3; ++i) out.push_back(near[i].second);
  return out;
}

namespace {

size_t OutputWidth() {
  // A count of zero or less falls back to 80, and a very narrow terminal is treated as 40 so that
  // tables and hanging indents keep some room.
  const int columns = StdoutTerminalColumns();
  return columns > 0 ? static_cast<size_t>(std::max(columns, 40)) : 80;
}

std::string RenderTopic(const Reference& ref, const HelpTopic& topic, size_t width) {
  std::string out = std::string(topic.name) + U8(u8"（话题）") + "\n";
  out += WrapText(topic.intro, width, "", "") + "\n";
  size_t keyWidth = 0;
  for (const std::string& k : topic.keys) keyWidth = std::max(keyWidth, TextColumns(k));
  for (const std::string& k : topic.keys) {
    const ReferenceEntry* e = FindReferenceEntry(ref, k);
    // A key that finds no entry is left out of the list, though its width has already counted for
    // the alignment.
    if (!e) continue;
    // The prefix and the hanging indent have the same width, so wrapped lines stay under the
    // summary: keys up to 10 columns wide put it at column 14.
    out += WrapText(PlainText(e->summary), width, "  " + Padded(k, keyWidth + 2), std::string(2 + keyWidth + 2, ' '));
  }
  out += "\n";
  out += WrapText(U8(u8"tamblo help 关键字 显示其中一条；docs/manual.md 的“怎样做”一章有完整的做法。"), width, "", "");
  return out;
}

}  // namespace

// Returns 0 when something was shown and 2 for bad usage or a query that nothing matches.
int HelpCommand(int argc, char** argv) {
  if (argc >= 1 && (!strcmp(argv[0], "--help") || !strcmp(argv[0], "-h"))) {
    PrintUtf8(reinterpret_cast<const char*>(kHelpHelp));
    return 0;
  }
  if (argc > 1)
    return UsageError("help", U8(u8"只能查一个关键字；带空格的一行语句要放在引号里，例如 tamblo help '延时[2] 秒'"),
                      kHelpHelp);
  const Reference ref = ParseReference(ReferenceText());
  const size_t width = OutputWidth();
  if (argc == 0) {
    // The statement keys are measured in a pass of their own, because even the first line needs
    // the final width.
    size_t keyWidth = 0;
    for (const ReferenceEntry& e : ref.entries) {
      if (e.statement) keyWidth = std::max(keyWidth, TextColumns(e.key));
    }
    const std::string hanging(2 + keyWidth + 2, ' ');
    std::string out, group;
    std::string others;
    for (const ReferenceEntry& e : ref.entries) {
      // The other entries are gathered while the statements are listed, and printed together after
      // them.
      if (!e.statement) {
        others += (others.empty() ? "" : " ") + e.key;
        continue;
      }
      // A heading is printed whenever the group changes, which relies on the entries keeping the
      // order of the reference.
      if (e.group != group) {
        group = e.group;
        out += (out.empty() ? "" : "\n") + PlainText(group) + "\n";
      }
      out += WrapText(PlainText(e.summary), width, "  " + Padded(e.key, keyWidth + 2), hanging);
    }
    out += "\n";
    out += U8(u8"其他条目：");
    out += "\n" + WrapText(others, width, "  ", "  ");
    std::string topics;
    for (const HelpTopic& t : HelpTopics()) topics += (topics.empty() ? "" : " ") + t.name;
    out += "\n";
    out += U8(u8"话题：");
    out += "\n" + WrapText(topics, width, "  ", "  ") + "\n";
    out += WrapText(U8(u8"tamblo help 关键字 显示一个条目或话题，例如 tamblo help 延时、tamblo help T020、"
                       u8"tamblo help RETURN、tamblo help 循环。"),
                    width, "", "");
    PrintUtf8(out);
    return 0;
  }
  std::string query = argv[0];
  // A console that passes code page 936 instead of UTF-8.
  if (!IsValidUtf8(query)) query = GbkToUtf8(query);
  // Topics are tried first, so a topic hides an entry of the same name.
  if (const HelpTopic* topic = FindHelpTopic(query)) {
    PrintUtf8(RenderTopic(ref, *topic, width));
    return 0;
  }
  const ReferenceEntry* entry = FindReferenceEntry(ref, query);
  if (!entry) {
    std::string message = std::string(U8(u8"参考里没有“")) + std::string(TrimBlanks(query)) + U8(u8"”这一条");
    const std::vector<std::string> near = SuggestHelpWords(ref, query);
    if (!near.empty()) {
      message += U8(u8"；相近的有：");
      for (size_t i = 0; i < near.size(); ++i) message += (i ? U8(u8"、") : "") + near[i];
      // The list is sorted by distance, so its first word is the nearest and serves as the sample
      // command.
      message += U8(u8"（tamblo help ") + near[0] + U8(u8"）");
    } else {
      message += U8(u8"；tamblo help 列出全部语句、其他条目和话题");
    }
    Say(stderr, U8(u8"tamblo help：") + message + "\n");
    return 2;
  }
  std::string out;
  // Tells the reader why a query such as RETURN shows an entry under another name. Statements are
  // excluded, as they were found by their own words.
  if (entry->key != TrimBlanks(query) && IsKeyName(TrimBlanks(query)) && !entry->statement)
    out = std::string(TrimBlanks(query)) + U8(u8" 是键名，写在 键盘[…]、当单击(…) 和文件头里：\n\n");
  PrintUtf8(out + RenderReferenceEntry(*entry, width));
  return 0;
}

}  // namespace tamblo
