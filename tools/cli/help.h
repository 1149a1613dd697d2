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
// put in double quotes to hold blanks).
struct ReferenceExample {
  int line = 0;                      // 1-based document line of the opening fence
  std::string script;                // UTF-8 lines, each ended by LF
  std::string finding;               // e.g. "T020"; empty: the check is clean
  bool aborts = false;               // the run ends through the error path
  std::vector<std::string> simArgs;  // e.g. {"--key", "2:F2"}
  std::string simOptions;            // the same as written, e.g. "--key 2:F2"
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
  // two entries with one key. Each names its document line.
  std::vector<std::string> problems;
};

Reference ParseReference(std::string_view markdown);

// The bytes of docs/reference.md as they were when the tool was built.
std::string_view ReferenceText();

// The entry whose key is `query` (for a finding code, the entry its row in
// the table of findings links to); failing that, the statement entry with the
// longest key that begins `query` (so a whole statement line finds its
// keyword, as the runner's prefix test would). Null when there is none.
const ReferenceEntry* FindReferenceEntry(const Reference& reference, std::string_view query);

// An entry as the terminal shows it: headings and emphasis marks dropped,
// example scripts indented by four blanks.
std::string RenderReferenceEntry(const ReferenceEntry& entry);

// `tamblo help [KEYWORD]`: the list of statements, or one entry.
int HelpCommand(int argc, char** argv);

}  // namespace tamblo
