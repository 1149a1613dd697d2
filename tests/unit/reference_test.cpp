// The statement reference, docs/reference.md, as the tool reads it: every
// statement keyword and every finding code has an entry, every example
// checks and runs as its entry says, and `tamblo help` prints the document.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tools/input/encoding.h"
#include "tools/cli/help.h"
#include "tools/cli/script_test.h"
#include "tools/lint/findings.h"
#include "script/statement_forms.h"

namespace tamblo {
namespace {

// ---- What the reference must cover ----------------------------------------
// The language is defined by two tables: the statement forms and the
// findings of the lint (kFindings), each row of which names its entry.

// Every statement keyword of the dispatcher, as UTF-8.
std::vector<std::string> StatementKeywords() {
  std::vector<std::string> out;
  for (const StatementForm& form : kStatementForms) out.push_back(GbkToUtf8(form.keyword));
  return out;
}

// Entries that carry no example, with the reason: a line of more than 4096
// bytes is no short example.
const std::set<std::string> kEntriesWithoutExample = {"T058"};

// ---- Helpers -------------------------------------------------------------

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Quoted(const std::string& arg) {
  std::string out = "'";
  for (char c : arg) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

struct Result {
  int status;
  std::string out;  // standard output only
  std::string err;
};

Result Tool(const std::vector<std::string>& args) {
  char errPath[] = "/tmp/tamblo-reference-err-XXXXXX";
  const int fd = mkstemp(errPath);
  if (fd >= 0) close(fd);
  std::string command = Quoted(TAMBLO_TOOL_PATH);
  for (const std::string& a : args) command += " " + Quoted(a);
  command += " 2>" + Quoted(errPath);
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  size_t n;
  while (p && (n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  const int status = p ? pclose(p) : -1;
  Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ReadFile(errPath)};
  unlink(errPath);
  return r;
}

class ReferenceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    document_ = new std::string(ReadFile(TAMBLO_SOURCE_DIR "/docs/reference.md"));
    reference_ = new Reference(ParseReference(*document_));
  }
  static void TearDownTestSuite() {
    delete reference_;
    delete document_;
  }
  void SetUp() override {
    char path[] = "/tmp/tamblo-reference-XXXXXX";
    ASSERT_NE(mkdtemp(path), nullptr);
    dir_ = path;
  }
  void TearDown() override { system(("rm -rf " + Quoted(dir_)).c_str()); }

  static const Reference& Ref() { return *reference_; }
  static const ReferenceEntry* Entry(const std::string& key) {
    for (const ReferenceEntry& e : Ref().entries) {
      if (e.key == key) return &e;
    }
    return nullptr;
  }
  std::string WriteExample(const ReferenceExample& example) {
    const std::string path = dir_ + "/example.txt";
    std::ofstream(path, std::ios::binary) << example.script;
    return path;
  }
  static std::string Trace(const ReferenceEntry& e, const ReferenceExample& x) {
    return "docs/reference.md:" + std::to_string(x.line) + " (" + e.key + ")\n" + x.script;
  }

  static std::string* document_;
  static Reference* reference_;
  std::string dir_;
};

std::string* ReferenceTest::document_ = nullptr;

std::string S(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::string WithoutBlanks(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
  return text;
}

// Columns of UTF-8 text on a terminal: ASCII one, every other character two.
size_t WidestLine(const std::string& text) {
  size_t widest = 0, column = 0;
  for (unsigned char c : text) {
    if (c == '\n') {
      widest = std::max(widest, column);
      column = 0;
    } else if (c < 0x80) {
      ++column;
    } else if ((c & 0xC0) != 0x80) {
      column += 2;
    }
  }
  return std::max(widest, column);
}
Reference* ReferenceTest::reference_ = nullptr;

// ---- The document's structure --------------------------------------------

TEST_F(ReferenceTest, DocumentReadsAsEntriesAndIsTheOneTheToolCarries) {
  ASSERT_FALSE(document_->empty()) << "docs/reference.md is missing";
  for (const std::string& p : Ref().problems) ADD_FAILURE() << p;
  // Every opening fence of an example is taken as one: none hides in a
  // place the reader skips.
  size_t fences = 0, examples = 0;
  for (size_t at = 0; (at = document_->find("\n```tamblo", at)) != std::string::npos; ++at) ++fences;
  for (const ReferenceEntry& e : Ref().entries) examples += e.examples.size();
  EXPECT_EQ(examples, fences);
  EXPECT_TRUE(ReferenceText() == *document_) << "the embedded reference is not docs/reference.md; rebuild";
}

// The reader's own contract, on small documents: what an entry and an
// example marker hold, and the malformed parts it refuses to pass over
// silently (each would drop an example or an entry from the checks below).
TEST_F(ReferenceTest, ReaderTakesEntriesAndMarkersAndNamesMalformedParts) {
  const std::string good = GbkToUtf8(
      "# 标题\n前言\n## 语句：流程\n### 延时 等待\n\n等待一段时间。\n\n```tamblo T020 abort --start \"2026-12-21 "
      "08:29:58\" --key 2:F2\n[A]<B>\n结束\n```\n<!-- 期望\nends = \"error\"\nreached = [2]\n-->\n后文。\n"
      "## 键名\n### 键名\n键名表。\n");
  const Reference r = ParseReference(good);
  EXPECT_TRUE(r.problems.empty());
  ASSERT_EQ(r.entries.size(), 2u);
  const ReferenceEntry& delay = r.entries[0];
  EXPECT_EQ(delay.key, GbkToUtf8("延时"));
  EXPECT_TRUE(delay.statement);
  EXPECT_FALSE(r.entries[1].statement);
  EXPECT_EQ(delay.summary, GbkToUtf8("等待一段时间。"));
  EXPECT_EQ(delay.line, 4);
  ASSERT_EQ(delay.examples.size(), 1u);
  const ReferenceExample& x = delay.examples[0];
  EXPECT_EQ(x.line, 8);
  EXPECT_EQ(x.script, "[A]<B>\n" + GbkToUtf8("结束") + "\n");
  EXPECT_EQ(x.finding, "T020");
  EXPECT_TRUE(x.aborts);
  EXPECT_EQ(x.simArgs, (std::vector<std::string>{"--start", "2026-12-21 08:29:58", "--key", "2:F2"}));
  EXPECT_EQ(x.simOptions, "--start \"2026-12-21 08:29:58\" --key 2:F2");
  EXPECT_EQ(x.expect, "ends = \"error\"\nreached = [2]\n");
  EXPECT_EQ(x.expectLine, 12);
  // The claim is for the tests alone: the entry's text, which help prints,
  // goes on from the fence to the prose after the comment.
  EXPECT_NE(delay.text.find("```\n" + GbkToUtf8("后文。")), std::string::npos) << delay.text;
  EXPECT_EQ(RenderReferenceEntry(delay).find("reached"), std::string::npos);
  EXPECT_TRUE(r.entries[1].examples.empty());

  struct Case {
    std::string markdown;
    const char* problem;
  } cases[] = {
      {"## g\n### a\ntext\n```tamblo\nx\n", "never closed"},
      {"## g\n### a\ntext\n```tamblo T020 T021\nx\n```\n", "unknown example marker T021"},
      {"## g\n### a\ntext\n```tamblo T099\nx\n```\n", "unknown example marker T099"},  // no code of the table
      {"## g\n### a\ntext\n```tamblo clean\nx\n```\n", "unknown example marker clean"},
      {"## g\n### a\ntext\n```tamblo --window \"a b\nx\n```\n", "unbalanced quote"},
      {"## g\n```tamblo\nx\n```\n", "outside any entry"},
      {"## g\n### a\n\n| table |\n", "no summary"},
      {"## g\n### a\n```tamblo\nx\n```\n", "no summary"},
      {"## g\n### a\none\n### a\ntwo\n", "a second entry a"},
      {S(u8"## g\n### a\ntext\n```tamblo\nx\n```\n<!-- 期望\nends = \"normally\"\n"),
       "docs/reference.md:7: an expectation comment that is never closed"},
      {S(u8"## g\n### a\ntext\n```tamblo\nx\n```\n\n<!-- 期望\nends = \"normally\"\n-->\n"), "not right after"},
      {S(u8"## g\n### a\ntext\n<!-- 期望\nends = \"normally\"\n-->\n"), "not right after"},
      {S(u8"## g\n### a\ntext\n```text\nx\n```\n<!-- 期望\nends = \"normally\"\n-->\n"), "not right after"},
      {S(u8"## g\n### a\ntext\n```tamblo\nx\n```\n<!-- 期望 ends = \"normally\" -->\n"), "first line is not"},
      {S(u8"## g\n### a\ntext\n```tamblo\nx\n```\n<!-- 期望\n\n-->\n"), "holds nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markdown);
    const Reference bad = ParseReference(c.markdown);
    ASSERT_EQ(bad.problems.size(), 1u);
    EXPECT_NE(bad.problems[0].find(c.problem), std::string::npos) << bad.problems[0];
  }
}

TEST_F(ReferenceTest, EveryStatementKeywordHasAnEntryWithAnExampleUsingIt) {
  std::set<std::string> keywords;
  for (const std::string& k : StatementKeywords()) {
    SCOPED_TRACE(k);
    keywords.insert(k);
    const ReferenceEntry* e = Entry(k);
    ASSERT_NE(e, nullptr) << "no \"### " << k << "\" entry in docs/reference.md";
    EXPECT_TRUE(e->statement) << "the entry is not in a \"## 语句：…\" group, so tamblo help does not list it";
    ASSERT_FALSE(e->examples.empty());
    bool used = false;
    for (const ReferenceExample& x : e->examples) {
      std::istringstream lines(x.script);
      std::string line;
      // The header and the name line are not statements.
      for (int n = 1; std::getline(lines, line); ++n) {
        if (n > 2 && line.compare(0, k.size(), k) == 0) used = true;
      }
    }
    EXPECT_TRUE(used) << "no example line begins with the keyword";
  }
  // And the other way: a statement entry names a keyword, not a misspelling.
  for (const ReferenceEntry& e : Ref().entries) {
    if (e.statement) {
      EXPECT_TRUE(keywords.count(e.key)) << "\"### " << e.key << "\" is no statement keyword";
    }
  }
}

TEST_F(ReferenceTest, EveryFindingCodeOfTheLintHasAnEntry) {
  std::set<std::string> codes;
  for (const FindingRow& row : kFindings) {
    const std::string c(row.code);
    SCOPED_TRACE(c);
    const ReferenceEntry* e = Entry(std::string(row.reference));
    ASSERT_NE(e, nullptr) << "no \"### " << row.reference << "\" entry in docs/reference.md";
    EXPECT_EQ(FindReferenceEntry(Ref(), c), e) << "tamblo help " << c << " shows another entry";
    if (!codes.insert(c).second || kEntriesWithoutExample.count(c)) continue;
    bool shown = false;
    for (const ReferenceExample& x : e->examples) shown = shown || x.finding == c;
    EXPECT_TRUE(shown) << "no example of the entry is marked with its code";
  }
  // And the other way: an entry headed by a finding code explains a code
  // the lint reports, not one it dropped.
  const std::regex code("T[0-9]{3}");
  for (const ReferenceEntry& e : Ref().entries) {
    if (std::regex_match(e.key, code)) {
      EXPECT_TRUE(codes.count(e.key)) << "\"### " << e.key << "\" is no code of the table of findings";
    }
  }
}

TEST_F(ReferenceTest, EveryEntryHasASummaryAndAnExample) {
  ASSERT_FALSE(Ref().entries.empty());
  for (const ReferenceEntry& e : Ref().entries) {
    SCOPED_TRACE(e.key);
    EXPECT_FALSE(e.summary.empty());
    if (!kEntriesWithoutExample.count(e.key)) {
      EXPECT_FALSE(e.examples.empty());
    }
    // What the marker of an example says is also said where a reader sees
    // it: the finding it shows, the scenario it needs.
    for (const ReferenceExample& x : e.examples) {
      if (!x.finding.empty()) {
        EXPECT_NE(e.text.find(x.finding, e.text.find('\n')), std::string::npos) << x.line;
      }
      if (!x.simArgs.empty()) {
        // As typed into a shell: a value with a backslash or a blank in
        // single quotes, or the shell changes it and the run differs.
        std::string command = "`tamblo sim " + GbkToUtf8("例子") + ".txt";
        for (const std::string& arg : x.simArgs)
          command += " " + (arg.find_first_of("\\ \"'$*?") == std::string::npos ? arg : "'" + arg + "'");
        command += "`";
        EXPECT_NE(e.text.find(command), std::string::npos) << x.line << ": the text should show " << command;
      }
    }
  }
}

// ---- Every example, checked and run ---------------------------------------

// The findings of `tamblo check` output, as "CODE" per finding. The safety
// rating of a package without unsafe lines stands on line 1 of every report
// and is left out; so are the unsafe lines' ratings, unless the example is
// marked T090, and the warnings on how a deletion's path is written (T091,
// T092), unless it is marked with one of them: an example of another finding
// may delete a file, and a wildcard one (T061) always has a pattern.
struct CheckOutcome {
  std::vector<std::string> codes;
  bool anyError = false;
};

CheckOutcome ParseCheck(const std::string& out, const std::string& marked) {
  const bool safety = marked == "T090", deletion = marked == "T091" || marked == "T092";
  CheckOutcome r;
  // "FILE:LINE: LEVEL CODE: message"
  const std::regex finding(":([0-9]+): (\\S+) (T[0-9]{3}): ");
  const std::string error = GbkToUtf8("错误");
  std::istringstream lines(out);
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (!std::regex_search(line, m, finding)) continue;
    if (m[3] == "T090" && (m[1] == "1" || !safety)) continue;
    if ((m[3] == "T091" || m[3] == "T092") && !deletion) continue;
    r.codes.push_back(m[3]);
    if (m[2] == error) r.anyError = true;
  }
  return r;
}

TEST_F(ReferenceTest, EveryExampleChecksAsItsEntrySays) {
  for (const ReferenceEntry& e : Ref().entries) {
    for (const ReferenceExample& x : e.examples) {
      SCOPED_TRACE(Trace(e, x));
      const Result r = Tool({"check", WriteExample(x)});
      const CheckOutcome c = ParseCheck(r.out, x.finding);
      const std::vector<std::string> expected =
          x.finding.empty() ? std::vector<std::string>{} : std::vector<std::string>{x.finding};
      EXPECT_EQ(c.codes, expected) << r.out << r.err;
      EXPECT_EQ(r.status, c.anyError ? 1 : 0) << r.out << r.err;
    }
  }
}

TEST_F(ReferenceTest, EveryExampleRunsOnTheSimulatedDesktop) {
  for (const ReferenceEntry& e : Ref().entries) {
    for (const ReferenceExample& x : e.examples) {
      SCOPED_TRACE(Trace(e, x));
      std::vector<std::string> args = {"sim", WriteExample(x), "--json"};
      args.insert(args.end(), x.simArgs.begin(), x.simArgs.end());
      const Result r = Tool(args);
      // sim exits 1 when the run ended through the error path.
      ASSERT_EQ(r.status, x.aborts ? 1 : 0) << r.err;
      const size_t end = r.out.rfind("{\"end\":");
      ASSERT_NE(end, std::string::npos) << r.out;
      const std::string state = r.out.substr(end);
      const bool aborted = state.find("\"error\":null") == std::string::npos;
      EXPECT_EQ(aborted, x.aborts) << state;
    }
  }
}

// The claim of an example of `document` (as named in messages), run as
// `tamblo test` runs a scenario: the fence's options as its set-up, the
// comment as its [scenario.expect] table. The table's lines are padded so
// that every line toml or the engine names is the document's own. Returns
// what failed, each naming the example, the expectation with its document
// line and what the run did; empty when the claim holds.
std::vector<std::string> ClaimFailures(const std::string& document, const ReferenceExample& x,
                                       const std::string& scriptPath) {
  const std::string where = document + ":" + std::to_string(x.line) + ": ";
  const std::string head = "[[scenario]]\nname = \"claim\"\n[scenario.expect]\n";
  if (x.expectLine <= 3) return {where + "a claim on line " + std::to_string(x.expectLine)};
  const std::string text = head + std::string(x.expectLine - 3, '\n') + x.expect;
  const int lines = static_cast<int>(std::count(x.script.begin(), x.script.end(), '\n'));
  std::vector<std::string> failures;
  try {
    std::vector<ScriptScenario> scenarios = ParseScenarios(text, document, scriptPath, lines);
    if (scenarios.size() != 1) return {where + "the claim is not one scenario"};
    scenarios[0].simArgs = x.simArgs;
    const ScenarioOutcome outcome = RunScenario(scriptPath, scenarios[0], document);
    for (const std::string& f : outcome.failures) failures.push_back(where + f);
    if (!outcome.passed && failures.empty()) failures.push_back(where + "the run failed with no reason given");
  } catch (const ToolError& e) {
    failures.push_back(where + e.what());
  }
  return failures;
}

// The engine and the padding together: a claim that holds passes, and a
// false one fails naming the expectation's document line.
TEST_F(ReferenceTest, AClaimIsRunWithItsFenceOptionsAndNamesItsDocumentLine) {
  const Reference r = ParseReference(
      S(u8"## g\n### a\ntext\n```tamblo --time 3\n[F2]<无>\n例\n// 跳过\n鼠标移至[X10Y20]\n延时[10]秒\n结束\n```\n"
        u8"<!-- 期望\nends = \"time\"\ncursor = \"10,20\"\n-->\n"));
  ASSERT_TRUE(r.problems.empty()) << testing::PrintToString(r.problems);
  ReferenceExample x = r.entries.at(0).examples.at(0);
  const std::string path = WriteExample(x);
  EXPECT_EQ(ClaimFailures("doc.md", x, path), std::vector<std::string>{});

  x.expect = "ends = \"time\"\ncursor = \"11,20\"\n";
  const std::vector<std::string> cursor = ClaimFailures("doc.md", x, path);
  ASSERT_EQ(cursor.size(), 1u);
  EXPECT_NE(cursor[0].find("doc.md:4: "), std::string::npos) << cursor[0];
  EXPECT_NE(cursor[0].find(S(u8"doc.md 第 14 行")), std::string::npos) << cursor[0];
  EXPECT_NE(cursor[0].find("(10, 20)"), std::string::npos) << cursor[0];

  // A key the table does not know is refused at its document line.
  x.expect = "ends = \"time\"\ncursr = \"10,20\"\n";
  const std::vector<std::string> refused = ClaimFailures("doc.md", x, path);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find(S(u8"第 14 行")), std::string::npos) << refused[0];

  // Without the fence's --time the run goes past the delay and ends itself.
  x.expect = "ends = \"time\"\n";
  x.simArgs.clear();
  const std::vector<std::string> untimed = ClaimFailures("doc.md", x, path);
  ASSERT_EQ(untimed.size(), 1u);
  EXPECT_NE(untimed[0].find(S(u8"doc.md 第 13 行")), std::string::npos) << untimed[0];
}

TEST_F(ReferenceTest, EveryClaimOfAnExampleHolds) {
  size_t claims = 0;
  for (const ReferenceEntry& e : Ref().entries) {
    for (const ReferenceExample& x : e.examples) {
      if (x.expectLine == 0) continue;
      SCOPED_TRACE(Trace(e, x));
      ++claims;
      EXPECT_EQ(ClaimFailures("docs/reference.md", x, WriteExample(x)), std::vector<std::string>{});
    }
  }
  EXPECT_GT(claims, 0u);
}

// ---- tamblo help ---------------------------------------------------------

TEST_F(ReferenceTest, HelpListsEveryStatementWithItsSummary) {
  const Result r = Tool({"help"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::set<std::string> listed, others;
  const std::string othersHead = GbkToUtf8("其他条目：");
  std::string line;
  bool inOthers = false;
  while (std::getline(lines, line)) {
    listed.insert(line);
    if (line == othersHead) {
      inOthers = true;
    } else if (line.empty()) {
      inOthers = false;
    } else if (inOthers) {
      std::istringstream words(line);
      for (std::string w; words >> w;) others.insert(w);
    }
  }
  // A summary may wrap onto the lines under it: it is looked for in the
  // listing from its key's line on, the blanks of wrapping left out.
  for (const ReferenceEntry& e : Ref().entries) {
    SCOPED_TRACE(e.key);
    if (!e.statement) {
      EXPECT_TRUE(others.count(e.key)) << r.out;
      continue;
    }
    const size_t at = r.out.find("\n  " + e.key + " ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string after = WithoutBlanks(r.out.substr(at + 3 + e.key.size()));
    EXPECT_EQ(after.compare(0, WithoutBlanks(PlainText(e.summary)).size(), WithoutBlanks(PlainText(e.summary))), 0)
        << r.out;
  }
}

TEST_F(ReferenceTest, HelpPrintsEachEntryAsTheDocumentHasIt) {
  for (const ReferenceEntry& e : Ref().entries) {
    SCOPED_TRACE(e.key);
    const Result r = Tool({"help", e.key});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, RenderReferenceEntry(e));
    EXPECT_EQ(r.out.compare(0, e.key.size(), e.key), 0) << r.out;
    EXPECT_NE(WithoutBlanks(r.out).find(WithoutBlanks(PlainText(e.summary))), std::string::npos);
    EXPECT_EQ(r.out.find('`'), std::string::npos) << r.out;  // no code marks left
    for (const ReferenceExample& x : e.examples) {
      std::istringstream lines(x.script);
      std::string line;
      while (std::getline(lines, line)) EXPECT_NE(r.out.find("    " + line + "\n"), std::string::npos) << line;
    }
  }
}

TEST_F(ReferenceTest, HelpFindsAnEntryByALineOrACode) {
  const ReferenceEntry* delay = Entry(GbkToUtf8("延时"));
  const ReferenceEntry* when = Entry(GbkToUtf8("当"));
  const ReferenceEntry* whenKey = Entry(GbkToUtf8("当单击"));
  const ReferenceEntry* t020 = Entry("T020");
  ASSERT_TRUE(delay && when && whenKey && t020);
  struct Case {
    std::vector<std::string> args;
    const ReferenceEntry* entry;
  } cases[] = {
      {{GbkToUtf8("延时[2]秒")}, delay},
      {{GbkToUtf8("延时[2] 秒")}, delay},  // a line with a blank, quoted
      {{"延时"}, delay},                   // the literal is code page 936, as some consoles pass it
      {{GbkToUtf8("当<符合条件>存在文件(C:\\a.txt)停止脚本运行")}, when},
      {{GbkToUtf8("当单击(F2)跳到语句[3]")}, whenKey},  // the longest keyword the line begins with
      {{"t020"}, t020},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = {"help"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Tool(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, RenderReferenceEntry(*c.entry));
  }
  const Result missing = Tool({"help", GbkToUtf8("没有这个语句")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(missing.out.empty());
  EXPECT_NE(missing.err.find(reinterpret_cast<const char*>(u8"参考里没有")), std::string::npos);
  // The command usage stays where it was.
  for (const char* flag : {"--help", "-h"}) {
    const Result usage = Tool({flag});
    EXPECT_EQ(usage.status, 0);
    const std::string head = reinterpret_cast<const char*>(u8"用法：tamblo 命令 ");
    EXPECT_EQ(usage.out.compare(0, head.size(), head), 0) << usage.out;
    EXPECT_NE(usage.out.find("help [KEYWORD]"), std::string::npos);
  }
  const Result helpHelp = Tool({"help", "--help"});
  EXPECT_EQ(helpHelp.status, 0);
  const std::string helpHead = reinterpret_cast<const char*>(u8"用法：tamblo help ");
  EXPECT_EQ(helpHelp.out.compare(0, helpHead.size(), helpHead), 0) << helpHelp.out;
}

// Words of the language that are no entry's key find the entry that
// explains them; a key name is said to be one above the entry of key names.
TEST_F(ReferenceTest, HelpFindsTheEntryOfAWordOfTheLanguage) {
  const struct {
    std::string word;
    std::string key;
  } cases[] = {
      {S(u8"停止脚本运行"), S(u8"动作词")},
      {S(u8"存在进程"), S(u8"当")},
      {S(u8"点坐标"), S(u8"当")},
      {S(u8"结束"), S(u8"段")},
      {S(u8"自启动"), S(u8"文件头")},
      {S(u8"范围"), S(u8"范围")},  // a statement's own entry first
      {"RETURN", S(u8"键名")},
      {"F5", S(u8"键名")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const ReferenceEntry* e = Entry(c.key);
    ASSERT_TRUE(e);
    const Result r = Tool({"help", c.word});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string rendered = RenderReferenceEntry(*e);
    ASSERT_GE(r.out.size(), rendered.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - rendered.size()), rendered);
    const bool keyName = c.key == S(u8"键名");
    EXPECT_EQ(r.out.find(c.word + S(u8" 是键名")) == 0, keyName) << r.out;
  }
}

// An unknown or misspelt word: exit status 2, nothing on standard output,
// and the nearest entries, topics or key names on standard error.
TEST_F(ReferenceTest, HelpSuggestsTheNearestWordsForAMisspeltOne) {
  const struct {
    std::string word;
    std::vector<std::string> near;  // the first suggestions, in order
  } cases[] = {
      {S(u8"延迟"), {S(u8"延时")}},  {"T90", {"T090"}},   {"t9O", {}},  // two changes in three characters: too far
      {"return", {"RETURN"}},        {"ESC", {"ESCAPE"}}, {S(u8"循坏"), {S(u8"循环")}},
      {S(u8"完全无关的一句话"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const std::vector<std::string> near = SuggestHelpWords(Ref(), c.word);
    ASSERT_GE(near.size(), c.near.size()) << testing::PrintToString(near);
    EXPECT_TRUE(std::equal(c.near.begin(), c.near.end(), near.begin())) << testing::PrintToString(near);
    if (c.near.empty()) {
      EXPECT_TRUE(near.empty()) << testing::PrintToString(near);
    }
    const Result r = Tool({"help", c.word});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty()) << r.out;
    for (const std::string& n : c.near) EXPECT_NE(r.err.find(n), std::string::npos) << r.err;
    if (!c.near.empty()) {
      EXPECT_NE(r.err.find("tamblo help " + c.near[0]), std::string::npos) << r.err;
    }
  }
}

TEST_F(ReferenceTest, HelpTopicsListTheirEntries) {
  for (const std::string& name : {S(u8"循环"), S(u8"热键"), S(u8"颜色")}) {
    SCOPED_TRACE(name);
    const HelpTopic* topic = FindHelpTopic(name);
    ASSERT_TRUE(topic);
    const Result r = Tool({"help", name});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind(std::string(name), 0), 0u) << r.out;
    ASSERT_GE(topic->keys.size(), 3u);
    for (const std::string& key : topic->keys) {
      const ReferenceEntry* e = Entry(key);
      ASSERT_TRUE(e) << key;  // a topic names entries that exist
      const size_t at = r.out.find("\n  " + key + " ");
      ASSERT_NE(at, std::string::npos) << r.out;
      EXPECT_EQ(WithoutBlanks(r.out.substr(at)).find(WithoutBlanks(key + PlainText(e->summary))), 0u) << r.out;
    }
  }
  // The list names every topic.
  const Result list = Tool({"help"});
  for (const HelpTopic& t : HelpTopics()) EXPECT_NE(list.out.find(" " + t.name), std::string::npos) << t.name;
}

TEST_F(ReferenceTest, HelpRefusesMoreThanOneWord) {
  const Result r = Tool({"help", GbkToUtf8("延时[2]"), GbkToUtf8("秒")});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_NE(r.err.find(S(u8"只能查一个关键字")), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(S(u8"用法：tamblo help")), std::string::npos) << r.err;
}

// Written to a pipe, as here, help is 80 columns wide: the list, its usage,
// every entry and every topic.
TEST_F(ReferenceTest, HelpKeepsToEightyColumnsWhenNotATerminal) {
  std::vector<std::vector<std::string>> queries = {{}, {"--help"}};
  for (const ReferenceEntry& e : Ref().entries) queries.push_back({e.key});
  for (const HelpTopic& t : HelpTopics()) queries.push_back({t.name});
  for (const auto& q : queries) {
    SCOPED_TRACE(q.empty() ? "(list)" : q[0]);
    std::vector<std::string> args = {"help"};
    args.insert(args.end(), q.begin(), q.end());
    const Result r = Tool(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_LE(WidestLine(r.out), 80u) << r.out;
  }
}

// Prose breaks between Chinese characters and at blanks, never inside an
// ASCII word or a code span that fits, never before closing punctuation.
TEST(HelpText, WrapsProseForATerminal) {
  const struct {
    std::string text;
    size_t width;
    std::string wrapped;
  } cases[] = {
      {S(u8"一二三四五六"), 8, S(u8"一二三四\n五六\n")},
      {S(u8"一二三，四五"), 6, S(u8"一二\n三，四\n五\n")},                         // no line starts with "，"
      {S(u8"（一二）三四"), 6, S(u8"（一\n二）三\n四\n")},                         // nor ends with "（"
      {S(u8"按 CONTROL 键"), 9, S(u8"按\nCONTROL\n键\n")},                         // the word whole
      {S(u8"写 \x01tamblo sim a\x02 就行"), 14, S(u8"写\ntamblo sim a\n就行\n")},  // a code span whole
      {"abcdefghij", 4, "abcd\nefgh\nij\n"},                                       // a word wider than the line
      {"", 10, "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WrapText(c.text, c.width, "", ""), c.wrapped);
  }
  EXPECT_EQ(WrapText(S(u8"一二三四五六"), 8, "- ", "  "), S(u8"- 一二三\n  四五六\n"));
  EXPECT_EQ(PlainText(S(u8"写 `键盘[A]单击` 和 **[手册](manual.md#快速上手)**")), S(u8"写 键盘[A]单击 和 手册"));
}

// A table's columns line up; a column too wide for the line wraps inside
// itself; a shell command is continued with " \".
TEST(HelpText, RendersTablesAndCommands) {
  ReferenceEntry e;
  e.key = "K";
  e.text =
      S(u8"### K\n\n| 写法 | 效果 |\n|---|---|\n| `A` | 一 |\n| `BBBB` | 二二二二二二二二二二二二 |\n\n"
        u8"```sh\nosslsigncode sign -certs cert.pem -key key.pem -in 程序.exe -out 程序-已签名.exe\n```\n");
  EXPECT_EQ(RenderReferenceEntry(e, 40), S(u8"K\n\n"
                                           u8"  写法  效果\n"
                                           u8"  ------------------------------\n"
                                           u8"  A     一\n"
                                           u8"  BBBB  二二二二二二二二二二二二\n"
                                           u8"\n"
                                           u8"    osslsigncode sign -certs cert.pem \\\n"
                                           u8"        -key key.pem -in 程序.exe -out \\\n"
                                           u8"        程序-已签名.exe\n"));
  const std::string narrow = RenderReferenceEntry(e, 24);
  EXPECT_NE(narrow.find(S(u8"  BBBB  二二二二二二二二\n        二二二二\n")), std::string::npos) << narrow;
  EXPECT_LE(WidestLine(narrow), 24u) << narrow;
}

// ---- The manual ------------------------------------------------------------

// A heading's anchor as the document viewers make it: ASCII letters in
// lower case, blanks as "-", punctuation dropped.
std::string Anchor(const std::string& heading) {
  static const std::vector<std::string> kDropped = {S(u8"（"), S(u8"）"), S(u8"："), S(u8"，"), S(u8"、"),
                                                    S(u8"。"), S(u8"“"),  S(u8"”"),  S(u8"；"), S(u8"！"),
                                                    S(u8"？"), S(u8"《"), S(u8"》")};
  std::string out;
  for (size_t i = 0; i < heading.size();) {
    const auto c = static_cast<unsigned char>(heading[i]);
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    const std::string ch = heading.substr(i, n);
    i += n;
    if (n == 1) {
      if (std::isalnum(c) || c == '-' || c == '_') out += static_cast<char>(std::tolower(c));
      if (c == ' ') out += '-';
    } else if (std::find(kDropped.begin(), kDropped.end(), ch) == kDropped.end()) {
      out += ch;
    }
  }
  return out;
}

// The anchors of a Markdown document's headings.
std::set<std::string> Anchors(const std::string& document) {
  std::set<std::string> out;
  std::istringstream lines(document);
  bool fence = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("```", 0) == 0) fence = !fence;
    if (fence || line.empty() || line[0] != '#') continue;
    out.insert(Anchor(line.substr(line.find(' ') + 1)));
  }
  return out;
}

// Every script of the manual is checked and run as its marker says, as the
// reference's are, and every link leads to a heading that exists.
TEST_F(ReferenceTest, EveryScriptOfTheManualChecksAndRunsAsMarked) {
  const std::string manual = ReadFile(TAMBLO_SOURCE_DIR "/docs/manual.md");
  const Reference m = ParseReference(manual);
  EXPECT_TRUE(m.problems.empty()) << testing::PrintToString(m.problems);
  size_t scripts = 0;
  for (const ReferenceEntry& e : m.entries) {
    for (const ReferenceExample& x : e.examples) {
      SCOPED_TRACE("docs/manual.md:" + std::to_string(x.line) + " (" + e.key + ")\n" + x.script);
      ++scripts;
      const Result check = Tool({"check", WriteExample(x)});
      const CheckOutcome c = ParseCheck(check.out, x.finding);
      EXPECT_EQ(c.codes, x.finding.empty() ? std::vector<std::string>{} : std::vector<std::string>{x.finding})
          << check.out;
      std::vector<std::string> args = {"sim", WriteExample(x), "--json"};
      args.insert(args.end(), x.simArgs.begin(), x.simArgs.end());
      const Result sim = Tool(args);
      EXPECT_EQ(sim.status, x.aborts ? 1 : 0) << sim.err << sim.out.substr(sim.out.rfind("{\"end\":"));
      if (x.expectLine != 0) {
        EXPECT_EQ(ClaimFailures("docs/manual.md", x, WriteExample(x)), std::vector<std::string>{});
      }
    }
  }
  EXPECT_GE(scripts, 12u);  // the quick start and each recipe of the cookbook
  const std::set<std::string> own = Anchors(manual), reference = Anchors(*document_);
  const std::regex link("\\]\\(([^)#]*)#([^)]+)\\)");
  for (std::sregex_iterator i(manual.begin(), manual.end(), link), end; i != end; ++i) {
    const std::string file = (*i)[1], anchor = (*i)[2];
    SCOPED_TRACE(file + "#" + anchor);
    EXPECT_TRUE(file.empty() || file == "reference.md");
    EXPECT_TRUE((file.empty() ? own : reference).count(anchor));
  }
}

// The README's scripts sit under "## " headings, which the reader takes for
// groups, not entries: read with every heading made an entry's (the line
// count unchanged), each of them is found, and its claim, if it has one, must
// hold. Problems of entries (a heading that repeats a first word, a heading
// followed by a table) do not matter here; those of a claim do.
TEST_F(ReferenceTest, EveryClaimOfTheReadmeHolds) {
  std::istringstream in(ReadFile(TAMBLO_SOURCE_DIR "/README.md"));
  std::string readme;
  bool fence = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("```", 0) == 0) fence = !fence;
    if (!fence && line.rfind("#", 0) == 0) line = "### " + line.substr(line.find_first_not_of('#'));
    readme += line + "\n";
  }
  const Reference r = ParseReference(readme);
  for (const std::string& p : r.problems) EXPECT_EQ(p.find("expectation"), std::string::npos) << p;
  size_t scripts = 0;
  for (const ReferenceEntry& e : r.entries) {
    for (const ReferenceExample& x : e.examples) {
      SCOPED_TRACE("README.md:" + std::to_string(x.line) + "\n" + x.script);
      ++scripts;
      if (x.expectLine != 0) {
        EXPECT_EQ(ClaimFailures("README.md", x, WriteExample(x)), std::vector<std::string>{});
      }
    }
  }
  size_t fences = 0;
  for (size_t at = 0; (at = readme.find("\n```tamblo", at)) != std::string::npos; ++at) ++fences;
  EXPECT_EQ(scripts, fences);
}

}  // namespace
}  // namespace tamblo
