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
      "08:29:58\" --key 2:F2\n[A]<B>\n结束\n```\n## 键名\n### 键名\n键名表。\n");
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

  struct Case {
    const char* markdown;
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
  for (const ReferenceEntry& e : Ref().entries) {
    SCOPED_TRACE(e.key);
    if (!e.statement) {
      EXPECT_TRUE(others.count(e.key)) << r.out;
      continue;
    }
    bool found = false;
    for (const std::string& l : listed) {
      found = found || (l.compare(0, 2 + e.key.size(), "  " + e.key) == 0 && l.size() >= e.summary.size() &&
                        l.compare(l.size() - e.summary.size(), e.summary.size(), e.summary) == 0);
    }
    EXPECT_TRUE(found) << r.out;
  }
}

TEST_F(ReferenceTest, HelpPrintsEachEntryAsTheDocumentHasIt) {
  for (const ReferenceEntry& e : Ref().entries) {
    SCOPED_TRACE(e.key);
    const Result r = Tool({"help", e.key});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, RenderReferenceEntry(e));
    EXPECT_EQ(r.out.compare(0, e.key.size(), e.key), 0) << r.out;
    EXPECT_NE(r.out.find(e.summary), std::string::npos);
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
      {{GbkToUtf8("延时[2]"), GbkToUtf8("秒")}, delay},  // a line split at its blank by the shell
      {{"延时"}, delay},                                 // the literal is code page 936, as some consoles pass it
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

}  // namespace
}  // namespace tamblo
