// The statement reference for script authors (docs/reference.md, embedded in
// the tool at build time) read as entries, and `tamblo help`, which prints
// them. The text is UTF-8 throughout: it is shown as it stands, never
// converted to code page 936.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tamblo {

// One example script: a fenced block whose opening line is ```tamblo,
// optionally followed by the finding code `tamblo check` reports for it (a
// code of the table of findings, tools/lint/findings.h),
// "abort" when the run ends through the error path, and, from the first word
// beginning with "--" on, scenario options for `tamblo sim` (a word may be
// put in double quotes to hold blanks). What the run must do may follow the
// closing fence at once, as an HTML comment whose first line is "<!-- 期望"
// and whose last is "-->": the lines between are the body of a
// [scenario.expect] table of `tamblo test`, run with the fence's options as
// the set-up. Readers of the Markdown never see it, and neither does `tamblo
// help`: the comment is no part of the entry's text.
struct ReferenceExample {
  int line = 0;                      // 1-based document line of the opening fence
  std::string script;                // UTF-8 lines, each ended by LF
  std::string finding;               // e.g. "T020"; empty: the check is clean
  bool aborts = false;               // the run ends through the error path
  std::vector<std::string> simArgs;  // e.g. {"--key", "2:F2"}
  std::string simOptions;            // the same as written, e.g. "--key 2:F2"
  std::string expect;                // the comment's body, each line ended by LF; empty: no claim
  int expectLine = 0;                // 1-based document line of "<!-- 期望"; 0: no claim
};

// One "### " heading and the text up to the next heading.
struct ReferenceEntry {
  std::string key;         // the heading's first word: a keyword, a topic or a finding code
  std::string group;       // the "## " heading above it
  bool statement = false;  // in a group of statements (a "## 语句：…" heading)
  std::string summary;     // the first line of text after the heading
  std::string text;        // the entry's markdown, heading included
  int line = 0;            // 1-based document line of the heading
  std::vector<ReferenceExample> examples;
};

struct Reference {
  std::vector<ReferenceEntry> entries;
  // Parts the reader could not take as the structure above promises: an
  // unclosed fence, an unknown example marker, an entry without a summary,
  // two entries with one key, an expectation comment that is never closed,
  // holds nothing or does not follow an example's fence at once (its claim
  // would go unchecked). Each names its document line.
  std::vector<std::string> problems;
};

Reference ParseReference(std::string_view markdown);

// The bytes of docs/reference.md as they were when the tool was built.
std::string_view ReferenceText();

// The entry whose key is `query` (for a finding code, the entry its row in
// the table of findings links to); failing that, the entry a word of the
// language belongs to (an action word of triggers, a condition kind, 结束,
// 自启动, 无); failing that, the statement entry with the longest key that
// begins `query` (so a whole statement line finds its keyword, as the
// runner's prefix test would); failing that, for a key name, the entry of
// key names. Null when there is none.
const ReferenceEntry* FindReferenceEntry(const Reference& reference, std::string_view query);

// A line of the reference's prose as plain text: code marks (backticks),
// emphasis marks and link targets dropped.
std::string PlainText(std::string_view markdown);

// The columns a terminal gives UTF-8 text: one for ASCII, two for the rest
// (the reference's other characters are Chinese and full-width).
size_t TextColumns(std::string_view utf8);

// Prose wrapped to `width` columns: between Chinese characters or at
// blanks, never inside an ASCII word (unless it alone is wider), never
// before closing punctuation nor after opening punctuation. The first line
// starts with `first`, the others with `rest`. Each line ends with LF.
std::string WrapText(std::string_view text, size_t width, std::string_view first, std::string_view rest);

// An entry as a terminal shows it, `width` columns wide: prose as plain
// text, wrapped; tables aligned; example scripts indented by four blanks and
// never wrapped (a script line split would be two lines); shell commands
// continued with " \" where they are too long.
std::string RenderReferenceEntry(const ReferenceEntry& entry, size_t width = 80);

// A topic of `tamblo help`: a word an author looks for that names no entry
// but several.
struct HelpTopic {
  std::string name;   // UTF-8, e.g. "循环"
  std::string intro;  // one line
  std::vector<std::string> keys;
};
const std::vector<HelpTopic>& HelpTopics();
const HelpTopic* FindHelpTopic(std::string_view query);

// Up to three entry keys, topics or key names nearest to a word that finds
// none, nearest first; empty when none is near.
std::vector<std::string> SuggestHelpWords(const Reference& reference, std::string_view query);

// `tamblo help [KEYWORD]`: the list of statements, one entry or one topic.
int HelpCommand(int argc, char** argv);

}  // namespace tamblo
