#include "script/script_package.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/package_file.h"
#include "platform/sim/sim_desktop.h"
#include "script/statement_forms.h"
#include "script/script_errors.h"
#include "script/statement_text.h"

namespace tamblo {
namespace {

// A runner image followed by `text` and its length.
std::string Packaged(const std::string& text) { return std::string(600, 'M') + BuildPackageTrailer(text); }

// The package a runner whose file holds `bytes` reads, served from the
// simulated desktop's files; the file is closed again on every path.
ScriptPackage LoadBytes(const std::string& bytes, bool* result = nullptr) {
  SimDesktop desk;
  desk.AddFileWithBytes("C:\\run\\runner.exe", bytes);
  ScriptPackage pkg;
  bool ok = LoadScriptPackage(desk, "C:\\run\\runner.exe", pkg);
  if (result) *result = ok;
  EXPECT_EQ(desk.OpenFiles(), 0u);
  EXPECT_EQ(desk.OpenHandles(), 0u);
  return pkg;
}

std::string Lines3(size_t total) {
  // Three CR LF lines whose bytes add up to `total`.
  std::string a(total / 3 - 2, 'a'), b(total / 3 - 2, 'b');
  std::string c(total - a.size() - b.size() - 6, 'c');
  return a + "\r\n" + b + "\r\n" + c + "\r\n";
}

TEST(ScriptPackage, LengthBytesJoinTheText) {
  // 296 bytes of text: N = 300 = 2C 01 00 00, so a fourth line of 2C 01.
  std::string text = Lines3(296);
  ASSERT_EQ(text.size(), 296u);
  ScriptPackage pkg = LoadBytes(Packaged(text));
  EXPECT_EQ(pkg.Count(), 4);
  EXPECT_EQ(pkg.Line(3), std::string("\x2C\x01"));
  EXPECT_EQ(pkg.Line(0), std::string(96, 'a'));

  // 252 bytes: N = 256 = 00 01 00 00, the zero ends the text at once.
  pkg = LoadBytes(Packaged(Lines3(252)));
  EXPECT_EQ(pkg.Count(), 3);
}

TEST(ScriptPackage, LengthBytesAppendToALastLineWithoutBreak) {
  std::string text = "[F5]<F6>\r\nname\r\n30951486270938154260973187{说明}";
  ScriptPackage pkg = LoadBytes(Packaged(text));
  ASSERT_EQ(pkg.Count(), 3);
  EXPECT_GT(pkg.Line(2).size(), std::string("30951486270938154260973187{说明}").size());
  EXPECT_EQ(pkg.UsageText(), "说明");
}

TEST(ScriptPackage, LineBreaks) {
  ScriptPackage mixed, plain;
  mixed.SetText("a\nb\rc\r\nd");
  plain.SetText("a\r\nb\r\nc\r\nd\r\n");
  ASSERT_EQ(mixed.Count(), 4);
  ASSERT_EQ(plain.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(mixed.Line(i), plain.Line(i));

  ScriptPackage lfcr;
  lfcr.SetText("a\n\rb");  // LF CR is two breaks
  ASSERT_EQ(lfcr.Count(), 3);
  EXPECT_EQ(lfcr.Line(1), "");
  ScriptPackage crcrlf;
  crcrlf.SetText("a\r\r\nb");  // CR CR LF is two breaks
  EXPECT_EQ(crcrlf.Count(), 3);
}

// The word-at-a-time split against a plain byte-by-byte one, on texts dense
// with breaks and other low bytes at every position relative to a word.
TEST(ScriptPackage, SplitAgreesWithBytewiseRuleAtEveryOffset) {
  const char kBytes[] = {'a', '\r', '\n', '\t', ' ', '\x0E', '\xBD', '\x8D'};
  uint32_t seed = 12345;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int length = round % 41;
    for (int i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      text.push_back(kBytes[(seed >> 16) % (round % 3 == 0 ? 2 : 8)]);
    }
    std::vector<std::string> expected;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\r' && text[i] != '\n') continue;
      expected.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
    if (start < text.size()) expected.push_back(text.substr(start));
    ScriptPackage pkg;
    pkg.SetText(text);
    std::vector<std::string> got;
    for (int i = 0; i < pkg.Count(); ++i) got.emplace_back(pkg.Line(i));
    ASSERT_EQ(got, expected) << "round " << round;
  }
}

TEST(ScriptPackage, LinesPastTheEndAndTheCap) {
  ScriptPackage pkg;
  pkg.SetText(std::string(5000, 'x') + "\r\nshort\r\n");
  EXPECT_EQ(pkg.Line(0).size(), 4096u);
  EXPECT_EQ(pkg.Line(pkg.Count() + 5), "");
  EXPECT_EQ(pkg.Line(-1), "");
  ScriptPackage empty;
  empty.SetText("");
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_EQ(empty.Line(1), "");
}

TEST(ScriptPackage, ZeroByteEndsThePackage) {
  std::string text = "[F5]<F6>\r\nname\r\nx";
  text += '\0';
  text += "hidden\r\n";
  ScriptPackage pkg = LoadBytes(Packaged(text));
  ASSERT_EQ(pkg.Count(), 3);
  EXPECT_EQ(pkg.Line(2), "x");
}

TEST(ScriptPackage, TrailerFailures) {
  struct Case {
    const char* name;
    std::string bytes;
    bool result;
  };
  std::string negative = std::string(100, 'M') + std::string("\xF0\xFF\xFF\xFF", 4);
  std::string tooLarge = std::string(100, 'M') + std::string("\x00\x10\x00\x00", 4);
  std::string zero = std::string(100, 'M') + std::string(4, '\0');
  const Case cases[] = {
      {"N = 0 (plain runner)", zero, true}, {"N negative", negative, true}, {"N larger than the file", tooLarge, true},
      {"a 3-byte file", "abc", false},      {"an empty file", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool result = !c.result;
    ScriptPackage pkg = LoadBytes(c.bytes, &result);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(pkg.Count(), 0);
  }
  // 0 < N <= F with junk: the last N bytes are the text.
  std::string junk = std::string(50, 'M') + "zz" + std::string("\x06\x00\x00\x00", 4);
  ScriptPackage pkg = LoadBytes(junk);
  ASSERT_EQ(pkg.Count(), 1);
  EXPECT_EQ(pkg.Line(0), "zz\x06");
}

TEST(ScriptPackage, UnopenableFileRaisesFileOpenError) {
  SimDesktop desk;
  ScriptPackage pkg;
  pkg.SetText("left\r\nover\r\n");
  try {
    LoadScriptPackage(desk, "C:\\nonexistent\\runner.exe", pkg);
    FAIL() << "no error";
  } catch (const FileOpenError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"C:\\nonexistent\\runner.exe\". ", 0), 0u) << e.what();
  }
  EXPECT_EQ(pkg.Count(), 0);
}

TEST(ScriptPackage, HeaderAndTags) {
  ScriptPackage pkg;
  pkg.SetText(
      "[CTRL+F5]<CTRL+F6>\r\n"
      "  demo  \r\n"
      "x30951486270938154260973186{first}\r\n"
      "30951486270938154260973186{作者}y\r\n"
      "30951486270938154260973187{用法}}\r\n");
  EXPECT_EQ(pkg.StartHotkeyText(), "CTRL+F5");
  EXPECT_EQ(pkg.StopHotkeyText(), "CTRL+F6");
  EXPECT_EQ(pkg.PackageName(), "  demo  ");  // untrimmed
  EXPECT_EQ(pkg.AuthorText(), "作者");       // the last tagged line counts
  EXPECT_EQ(pkg.UsageText(), "用法}");
}

class ExtractSectionTest : public ::testing::Test {
 protected:
  void Expect(const ScriptPackage& pkg, const std::string& name, std::vector<std::string> lines) {
    SCOPED_TRACE("section '" + name + "'");
    auto indexed = pkg.ExtractSection(name);
    auto linear = pkg.ExtractSectionLinear(name);
    ASSERT_TRUE(indexed.has_value());
    ASSERT_TRUE(linear.has_value());
    EXPECT_EQ(indexed->Lines(), lines);
    EXPECT_EQ(linear->Lines(), lines);
  }
  void ExpectNone(const ScriptPackage& pkg, const std::string& name) {
    SCOPED_TRACE("section '" + name + "'");
    EXPECT_FALSE(pkg.ExtractSection(name).has_value());
    EXPECT_FALSE(pkg.ExtractSectionLinear(name).has_value());
  }
};

TEST_F(ExtractSectionTest, TrimmingRules) {
  ScriptPackage pkg;
  pkg.SetText(
      "[F5]<无>\r\n"
      "main \r\n"
      "first\r\n"
      "  main  \r\n"
      "a\r\n"
      " 结束 \r\n"
      "sub\r\n"
      "结束\r\n"
      "call\r\n"
      "x\r\n"
      "y\r\n"
      "结束\r\n"
      "last\r\n");
  // "main" finds the first line whose trimmed text is main (line 1 with its
  // trailing blank); lines are kept as they stand, the end line included.
  Expect(pkg, "main", {"first", "  main  ", "a", " 结束 "});
  // The name is not trimmed: "main " matches no line, not even line 1.
  ExpectNone(pkg, "main ");
  // A name line directly followed by the end line.
  Expect(pkg, "sub", {"结束"});
  // A name that also stands on an earlier statement line starts there.
  Expect(pkg, "x", {"y", "结束"});
  // A name on the last counted line: the empty line after it is no end.
  ExpectNone(pkg, "last");
  ExpectNone(pkg, "missing");
}

TEST_F(ExtractSectionTest, EachCallGivesAFreshListAndBoundsAreChecked) {
  ScriptPackage pkg;
  pkg.SetText("h\r\nm\r\na\r\n结束\r\n");
  auto one = pkg.ExtractSection("m");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->Count(), 2);
  EXPECT_EQ(one->At(1), "结束");
  try {
    one->At(2);
    FAIL();
  } catch (const ListIndexError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (2)");
  }
  EXPECT_THROW(one->At(-1), ListIndexError);
}

TEST_F(ExtractSectionTest, IndexMatchesLinearRuleOnEveryName) {
  // Every trimmed line text of an irregular package, looked up both ways.
  ScriptPackage pkg;
  pkg.SetText("h\r\nA\r\n结束\r\nA\r\nB\r\n 结束\r\n结束\r\nB\r\n\r\n结束\r\n结束\r\nC\r\n  \r\nC\r\n结束 \r\nD");
  for (int i = 0; i < pkg.Count() + 1; ++i) {
    for (std::string name : {std::string(pkg.Line(i)), std::string(Trimmed(pkg.Line(i)))}) {
      SCOPED_TRACE(name);
      auto a = pkg.ExtractSection(name);
      auto b = pkg.ExtractSectionLinear(name);
      const auto bounds = pkg.FindSection(name);  // what the lint goes by, without the copy
      ASSERT_EQ(a.has_value(), b.has_value());
      ASSERT_EQ(bounds.has_value(), b.has_value());
      if (a) {
        EXPECT_EQ(a->Lines(), b->Lines());
        EXPECT_EQ(bounds->first, b->Origin());
        EXPECT_EQ(bounds->end, b->Origin() + b->Count() - 1);
      }
    }
  }
}

TEST_F(ExtractSectionTest, IndexMatchesLinearRuleWhenItGrows) {
  // Thousands of distinct texts of every length from 0 to 24 bytes (the
  // index starts small and grows), with an end line every seventh line.
  std::string text = "h\r\n";
  std::vector<std::string> names;
  for (int i = 0; i < 4000; ++i) {
    std::string name = std::to_string(i * 7919);
    name.resize(static_cast<size_t>(i % 25), static_cast<char>('a' + i % 26));
    names.push_back(name);
    text += name + (i % 7 == 6 ? "\r\n结束\r\n" : "\r\n");
  }
  ScriptPackage pkg;
  pkg.SetText(text);
  names.push_back("none");
  for (const std::string& name : names) {
    auto a = pkg.ExtractSection(name);
    auto b = pkg.ExtractSectionLinear(name);
    ASSERT_EQ(a.has_value(), b.has_value()) << name;
    if (a) {
      ASSERT_EQ(a->Lines(), b->Lines()) << name;
      ASSERT_EQ(a->Origin(), b->Origin()) << name;
    }
  }
}

// The marks the execution loop goes by: a line is a candidate exactly when
// some keyword test passes for it, and the end line is only "结束" itself.
TEST(LineMarks, CandidatesAreTheLinesAKeywordTestPassesFor) {
  for (const StatementForm& form : kStatementForms) {
    SCOPED_TRACE(std::string(form.keyword));
    EXPECT_EQ(MarkOf(form.keyword), LineMark::Candidate);
    EXPECT_EQ(MarkOf(form.example), LineMark::Candidate);
    if (form.test == KeywordTest::Prefix) {
      EXPECT_EQ(MarkOf(std::string(form.keyword) + "[X1Y2]"), LineMark::Candidate);
    }
  }
  const struct {
    const char* line;
    LineMark mark;
  } kCases[] = {
      {"结束", LineMark::End},
      {"结束 ", LineMark::Plain},  // the end line is compared untrimmed
      {"", LineMark::Plain},
      {"a", LineMark::Plain},
      {"//键盘[A]单击", LineMark::Plain},
      {" 键盘[A]单击", LineMark::Plain},    // keyword tests are untrimmed prefix tests
      {"鼠标一致[X1Y2]", LineMark::Plain},  // begins like 鼠标移至, matches nothing
      {"延迟[5]秒", LineMark::Plain},
      {"释放内存x", LineMark::Plain},  // 释放内存 is tested for equality
      {"当", LineMark::Candidate},
      {"当前窗口", LineMark::Candidate},  // every line beginning with 当 is a condition
      {"结束进程[a.exe]", LineMark::Candidate},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(MarkOf(c.line), c.mark) << c.line;
    EXPECT_EQ(MarkOf(c.line) == LineMark::Candidate, MatchesAnyKeyword(c.line)) << c.line;
  }
  const ScriptSection list({"第一行", "鼠标一致[X1Y2]", "键盘[A]单击", "结束"});
  EXPECT_EQ(list.Marks(),
            (std::vector<LineMark>{LineMark::Plain, LineMark::Plain, LineMark::Candidate, LineMark::End}));
}

}  // namespace
}  // namespace tamblo
