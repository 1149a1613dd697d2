#include "help.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/input/encoding.h"
#include "tools/lint/findings.h"
#include "tools/os/terminal.h"

namespace tamblo {

namespace {

// The sources are compiled with -fexec-charset=GBK; the reference is UTF-8,
// so every text compared with it or printed beside it is a u8 literal (U8).

const char8_t kHelpHelp[] =
    u8"用法：tamblo help [KEYWORD]\n"
    u8"\n"
    u8"不带 KEYWORD 时列出全部语句（每条一行简介）和参考里的其他条目（文件头、段、\n"
    u8"标签、键名、tamblo check 的各个代码）。带 KEYWORD（语句关键字、一个话题、\n"
    u8"T020 这样的检查代码，或者一整行语句）时显示那一个条目。\n";

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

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
  return !quoted;
}

std::string Where(int line) { return "docs/reference.md:" + std::to_string(line) + ": "; }

// Columns a terminal gives the UTF-8 text: one for ASCII, two for the rest
// (every non-ASCII character of the reference's keys is a wide one).
size_t Columns(std::string_view s) {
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

void PrintUtf8(std::string_view s) { Say(stdout, s); }

}  // namespace

Reference ParseReference(std::string_view markdown) {
  Reference ref;
  std::string group;
  ReferenceEntry* entry = nullptr;
  ReferenceExample* example = nullptr;
  bool inFence = false, awaitingSummary = false;
  int fenceLine = 0;
  int lineNumber = 0;
  auto finishEntry = [&] {
    if (!entry) return;
    while (entry->text.size() >= 2 && entry->text.compare(entry->text.size() - 2, 2, "\n\n") == 0)
      entry->text.pop_back();
    if (entry->summary.empty())
      ref.problems.push_back(Where(entry->line) + "entry " + entry->key + " has no summary line");
  };
  size_t pos = 0;
  while (pos < markdown.size()) {
    size_t end = markdown.find('\n', pos);
    if (end == std::string_view::npos) end = markdown.size();
    std::string_view line = markdown.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    ++lineNumber;

    if (inFence) {
      if (TrimBlanks(line) == "```") {
        inFence = false;
        example = nullptr;
      } else if (example) {
        example->script.append(line).push_back('\n');
      }
      if (entry) entry->text.append(line).push_back('\n');
      continue;
    }
    if (StartsWith(line, "```")) {
      inFence = true;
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
          const size_t options = line.find(" --");
          if (options != std::string_view::npos) example->simOptions = std::string(TrimBlanks(line.substr(options)));
          bool sim = false;
          for (size_t i = 1; i < words.size(); ++i) {
            const std::string& w = words[i];
            if (sim || StartsWith(w, "--")) {
              sim = true;
              example->simArgs.push_back(w);
            } else if (IsFindingCode(w) && example->finding.empty()) {
              example->finding = w;
            } else if (w == "abort" && !example->aborts) {
              example->aborts = true;
            } else {
              ref.problems.push_back(Where(lineNumber) + "unknown example marker " + w);
            }
          }
        }
      }
      if (entry) entry->text.append(line).push_back('\n');
      continue;
    }
    if (StartsWith(line, "## ") || StartsWith(line, "# ")) {
      finishEntry();
      entry = nullptr;
      if (StartsWith(line, "## ")) group = std::string(TrimBlanks(line.substr(3)));
      continue;
    }
    if (StartsWith(line, "### ")) {
      finishEntry();
      const std::string_view heading = TrimBlanks(line.substr(4));
      ReferenceEntry e;
      e.key = std::string(heading.substr(0, heading.find(' ')));
      e.group = group;
      e.statement = StartsWith(group, U8(u8"语句："));
      e.line = lineNumber;
      e.text.append(line).push_back('\n');
      for (const ReferenceEntry& other : ref.entries) {
        if (other.key == e.key)
          ref.problems.push_back(Where(lineNumber) + "a second entry " + e.key + " (the first is at line " +
                                 std::to_string(other.line) + ")");
      }
      ref.entries.push_back(std::move(e));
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
      if (text[0] != '|' && text[0] != '-' && text[0] != '>') entry->summary = std::string(text);
    }
  }
  if (inFence) ref.problems.push_back(Where(fenceLine) + "a code block that is never closed");
  finishEntry();
  return ref;
}

const ReferenceEntry* FindReferenceEntry(const Reference& reference, std::string_view query) {
  std::string q(TrimBlanks(query));
  if (q.size() == 4 && q[0] == 't' && q[1] >= '0' && q[1] <= '9') q[0] = 'T';  // t020 as T020, not "test"
  // A finding code finds the entry its row links to.
  if (const FindingRow* row = FindFindingCode(q)) q = std::string(row->reference);
  for (const ReferenceEntry& e : reference.entries) {
    if (e.key == q) return &e;
  }
  const ReferenceEntry* best = nullptr;
  for (const ReferenceEntry& e : reference.entries) {
    if (e.statement && StartsWith(q, e.key) && (!best || e.key.size() > best->key.size())) best = &e;
  }
  return best;
}

std::string RenderReferenceEntry(const ReferenceEntry& entry) {
  std::string out;
  bool inFence = false;
  size_t pos = 0;
  const std::string& text = entry.text;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (StartsWith(line, "```")) {
      inFence = !inFence;
      continue;
    }
    if (inFence) {
      out += "    " + line + "\n";
      continue;
    }
    if (StartsWith(line, "### ")) line.erase(0, 4);
    if (StartsWith(line, "|---")) continue;
    for (size_t at; (at = line.find("**")) != std::string::npos;) line.erase(at, 2);
    out += line + "\n";
  }
  return out;
}

int HelpCommand(int argc, char** argv) {
  if (argc >= 1 && (!strcmp(argv[0], "--help") || !strcmp(argv[0], "-h"))) {
    PrintUtf8(reinterpret_cast<const char*>(kHelpHelp));
    return 0;
  }
  const Reference ref = ParseReference(ReferenceText());
  if (argc == 0) {
    size_t width = 0;
    for (const ReferenceEntry& e : ref.entries) {
      if (e.statement) width = std::max(width, Columns(e.key));
    }
    std::string out, group;
    std::vector<std::string> others;
    for (const ReferenceEntry& e : ref.entries) {
      if (!e.statement) {
        others.push_back(e.key);
        continue;
      }
      if (e.group != group) {
        group = e.group;
        out += (out.empty() ? "" : "\n") + group + "\n";
      }
      out += "  " + e.key + std::string(width + 2 - Columns(e.key), ' ') + e.summary + "\n";
    }
    out += "\n";
    out += U8(u8"其他条目：");
    out += "\n";
    // The other keys, wrapped to a terminal's 80 columns.
    size_t column = 0;
    for (const std::string& key : others) {
      if (column > 0 && column + 1 + Columns(key) > 78) {
        out += "\n";
        column = 0;
      }
      out += column == 0 ? "  " : " ";
      out += key;
      column += (column == 0 ? 2 : 1) + Columns(key);
    }
    out += "\n\n";
    out += U8(u8"tamblo help 关键字 显示一个条目，例如 tamblo help 延时、tamblo help T020。\n");
    PrintUtf8(out);
    return 0;
  }
  // Several words are one query: an unquoted statement line splits at its blanks.
  std::string query;
  for (int i = 0; i < argc; ++i) query += (i ? " " : "") + std::string(argv[i]);
  // A console that passes code page 936 instead of UTF-8.
  if (!IsValidUtf8(query)) query = GbkToUtf8(query);
  const ReferenceEntry* entry = FindReferenceEntry(ref, query);
  if (!entry) {
    const std::string message = std::string(U8(u8"tamblo help：参考里没有“")) + query +
                                std::string(U8(u8"”这一条；tamblo help 列出全部语句和其他条目\n"));
    fputs(message.c_str(), stderr);
    return 2;
  }
  PrintUtf8(RenderReferenceEntry(*entry));
  return 0;
}

}  // namespace tamblo
