// What a package reaches outside the script: the path forms of deletions
// and opened files, the lines `tamblo info` lists, and the lint's warnings
// for deletions whose target depends on where or what they match.
#include "tools/lint/reach.h"

#include <gtest/gtest.h>

#include "tools/lint/check.h"
#include "sim_fixture.h"

namespace tamblo {
namespace {

TEST(Reach, PathForms) {
  struct Case {
    const char* path;
    bool relative, wildcard, everyDrive;
  } cases[] = {
      {"C:\\a.txt", false, false, false},     {"c:\\临时\\*.tmp", false, true, false},
      {"C:\\w\\?.log", false, true, false},   {"?:\\日志\\a.log", false, false, true},
      {"?:\\日志\\*.log", false, true, true}, {"\\\\server\\share\\a.txt", false, false, false},
      {"a.txt", true, false, false},          {"C:a.txt", true, false, false},  // the current folder of drive C:
      {"\\a.txt", true, false, false},                                          // the root of the current drive
      {"*.txt", true, true, false},           {"", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const PathForms f = ClassifyPath(c.path);
    EXPECT_EQ(f.relative, c.relative);
    EXPECT_EQ(f.wildcard, c.wildcard);
    EXPECT_EQ(f.everyDrive, c.everyDrive);
  }
}

// Every form that reaches outside, written as its table example, is listed
// with its line; lines outside sections, lines that run nothing and lines
// that only look like such statements are not.
TEST(Reach, ListsEveryOutsideReachingLineOfTheSections) {
  std::vector<std::string> lines = {"[F5]<F6>", "主", "// 首行"};
  std::vector<std::pair<int, FormId>> expected;
  for (const StatementForm& form : kStatementForms) {
    if (form.reach == Reach::None) continue;
    expected.push_back({static_cast<int>(lines.size()), form.id});
    lines.emplace_back(form.example);
  }
  for (const char* inert : {"标题窗口[记事本]变大", "增大音量[很快]", "//删除文件[C:\\a.txt]", "弹出信息[关闭计算机]",
                            " 关闭计算机", "鼠标移至[X1Y2]"})
    lines.emplace_back(inert);
  lines.emplace_back("结束");
  lines.emplace_back("删除文件[C:\\不在任何段里.txt]");  // after the end line: never runs
  const std::vector<ReachLine> reach = ListReach(PackageOf(lines));
  ASSERT_EQ(reach.size(), expected.size());
  for (size_t i = 0; i < reach.size(); ++i) {
    SCOPED_TRACE(lines[static_cast<size_t>(expected[i].first)]);
    EXPECT_EQ(reach[i].line, expected[i].first);
    EXPECT_EQ(reach[i].form, expected[i].second);
    EXPECT_EQ(reach[i].reach, FormOf(expected[i].second).reach);
    EXPECT_FALSE(reach[i].words.empty());
    EXPECT_FALSE(reach[i].firstLine);
  }
}

TEST(Reach, WordsSayTheWildcardTheEveryDriveFormAndTheFirstLine) {
  const std::vector<ReachLine> reach =
      ListReach(PackageOf({"[F5]<F6>", "主", "删除文件[?:\\日志\\*.log]", "删除文件：[C:\\w\\*]", "删除文件[旧.txt]",
                           "删除文件[?:\\日志\\a.log]", "结束"}));
  ASSERT_EQ(reach.size(), 4u);
  EXPECT_TRUE(reach[0].firstLine);
  EXPECT_NE(reach[0].words.find("?: 和通配符一起用时什么也不删"), std::string::npos);
  EXPECT_NE(reach[0].words.find("只有跳转到这里才执行"), std::string::npos);
  EXPECT_EQ(reach[1].target, "C:\\w\\*");
  EXPECT_NE(reach[1].words.find("所有匹配的文件和文件夹"), std::string::npos);
  EXPECT_EQ(reach[1].words.find("相对路径"), std::string::npos);
  EXPECT_NE(reach[2].words.find("相对路径"), std::string::npos);
  EXPECT_NE(reach[3].words.find("每个驱动器"), std::string::npos);
}

// A target the runner cuts at the "]" of 沒 (9B 5D) ends in 沒's first
// byte; the words quote it up to its last whole character, so that the
// closing quote and what follows stay themselves.
TEST(Reach, WordsQuoteTargetsAtACharacterBoundary) {
  const std::vector<ReachLine> reach =
      ListReach(PackageOf({"[F5]<F6>", "主", "x", "打开文件[C:\\a沒", "结束进程[沒有]", "结束"}));
  ASSERT_EQ(reach.size(), 2u);
  EXPECT_EQ(reach[0].target, "C:\\a\x9b");  // the target as the runner takes it
  EXPECT_EQ(reach[0].words.rfind("打开文件或程序“C:\\a”", 0), 0u) << reach[0].words;
  EXPECT_EQ(reach[1].words, "结束所有名为“沒有”的进程（不区分大小写）");
}

TEST(Reach, CheckWarnsForRelativeAndWildcardDeletions) {
  struct Case {
    const char* line;
    std::vector<std::string> codes;
  } cases[] = {
      {"删除文件[C:\\a.txt]", {}},
      {"删除文件[a.txt]", {"T091"}},
      {"删除文件[C:\\w\\*]", {"T092"}},
      {"删除文件[?:\\a.txt]", {"T092"}},
      {"删除文件[?:\\w\\*.log]", {"T092"}},
      {"删除文件[*.bak]", {"T091", "T092"}},
      {"删除文件：[C:\\w\\*.tmp]", {"T092"}},
      {"打开文件[a.txt]", {}},  // only deletions are warned for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> codes;
    for (const Finding& f : CheckPackage(PackageOf({"[F5]<F6>", "主", "首行", c.line, "结束"}))) {
      if (f.code == "T091" || f.code == "T092") {
        EXPECT_EQ(f.line, 3);
        EXPECT_EQ(f.level, Level::Warning);
        codes.push_back(f.code);
      }
    }
    EXPECT_EQ(codes, c.codes);
  }
}

}  // namespace
}  // namespace tamblo
