#include "script/statement_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "script/script_errors.h"

namespace tamblo {
namespace {

TEST(TextPrimitives, PositionsAndSub) {
  EXPECT_EQ(PositionOf("abcabc", "c"), 3);
  EXPECT_EQ(PositionOf("abc", ""), 0);
  EXPECT_EQ(PositionOf("", "a"), 0);
  EXPECT_EQ(PositionOf("ab", "abc"), 0);
  EXPECT_EQ(PositionFromEnd("abcabc", 'c'), 1);
  EXPECT_EQ(PositionFromEnd("abcabc", 'a'), 3);
  EXPECT_EQ(PositionFromEnd("abc", 'x'), 0);
  EXPECT_EQ(Substring("abcdef", 0, 2), "ab");  // start below 1 counts as 1
  EXPECT_EQ(Substring("abcdef", -5, 3), "abc");
  EXPECT_EQ(Substring("abcdef", 7, 1), "");
  EXPECT_EQ(Substring("abcdef", 2, -1), "");
  EXPECT_EQ(Substring("abcdef", 5, 100), "ef");
  EXPECT_EQ(Trimmed("\t \x01 x y \r\n"), "x y");
  EXPECT_EQ(Trimmed("   "), "");
}

// The word-wise comparison against memcmp at every length up to 40 (the
// short, the 4..7 and the overlapping eight-byte tails) with one byte
// changed at every position, each from the start of a buffer and one byte in.
TEST(TextPrimitives, SameBytesAgreesWithMemcmpAtEveryLengthAndDifference) {
  char a[48], b[48];
  for (size_t i = 0; i < sizeof a; ++i) a[i] = static_cast<char>(0x80 + i * 37);
  for (size_t shift = 0; shift < 2; ++shift) {
    for (size_t n = 0; n + shift <= 40; ++n) {
      std::memcpy(b, a, sizeof a);
      SCOPED_TRACE("length " + std::to_string(n) + ", shift " + std::to_string(shift));
      EXPECT_TRUE(SameBytes(a + shift, b + shift, n));
      for (size_t at = 0; at < n; ++at) {
        for (const char flip : {'\x01', '\x80'}) {
          b[shift + at] = static_cast<char>(a[shift + at] ^ flip);
          EXPECT_FALSE(SameBytes(a + shift, b + shift, n)) << "byte " << at;
          b[shift + at] = a[shift + at];
        }
      }
      if (n > 0) {
        b[shift + n] = static_cast<char>(~a[shift + n]);  // past the end: not compared
        EXPECT_TRUE(SameBytes(a + shift, b + shift, n));
      }
    }
  }
}

TEST(TextPrimitives, KeywordTests) {
  EXPECT_TRUE(PrefixTest("延时[5]秒", "延时"));
  EXPECT_FALSE(PrefixTest("延", "延时"));
  EXPECT_TRUE(EqualityTest("释放内存", "释放内存"));
  EXPECT_FALSE(EqualityTest("释放内存 ", "释放内存"));
  EXPECT_TRUE(ContainsTest("x延时y", "延时"));
  // A statement shorter than the suffix compares the line's first n bytes.
  EXPECT_TRUE(SuffixTest("毫秒^x■", 1, "毫秒"));
  EXPECT_FALSE(SuffixTest("延时[1]秒", 9, "毫秒"));
  EXPECT_TRUE(SuffixTest("延时[1]秒", 9, "]秒"));
}

// The worked examples: each row is one operation on one line.
TEST(TextExtraction, WorkedExamples) {
  struct Case {
    const char* line;
    Text (*op)(Text);
    const char* expected;
  } cases[] = {
      {"延时[500]毫秒", SquareText, "500"},
      {"延时[2]秒^等一下■", LabelText, "等一下"},
      {"延时[2]秒^等一下■", SquareText, "2"},
      {"标题窗口[记事本]隐藏^abc■", SquareText, "记事本"},
      {"标题窗口[记事本]隐藏^abc■", LabelText, "abc"},
      {"返回脚本第(3)[5]", ParenText, "3"},
      {"返回脚本第(3)[5]", SquareText, "5"},
      {"当<符合条件>存在窗口标题(记事本)跳到语句[8]", AngleText, "符合条件"},
      {"当<符合条件>存在窗口标题(记事本)跳到语句[8]", AngleParenText, "存在窗口标题"},
      {"当<符合条件>存在窗口标题(记事本)跳到语句[8]", ParenText, "记事本"},
      {"当<符合条件>存在窗口标题(记事本)跳到语句[8]", SquareText, "8"},
      {"当时间星期3(08:30:00)运行脚本[早上]", WeekdayText, "3"},
      {"当时间星期3(08:30:00)运行脚本[早上]", ParenText, "08:30:00"},
      {"当时间星期3(08:30:00)运行脚本[早上]", SquareText, "早上"},
      {"当<符合条件>点坐标(X100Y200){FF0000}跳到语句[5]", ParenText, "X100Y200"},
      {"当<符合条件>点坐标(X100Y200){FF0000}跳到语句[5]", BraceText, "FF0000"},
      {"当<符合条件>点坐标(X100Y200){FF0000}跳到语句[5]", SquareText, "5"},
      {"溅射信息[你好]3000^abc■", CaretSquareText, "3000"},
      {"溅射信息[你好]3000^abc■", SquareText, "你好"},
      {"abc", SquareText, "abc"},
      {"abc", ParenText, "abc"},
      {"abc", AngleText, "abc"},
      {"abc", BraceText, "abc"},
      {"abc", AngleParenText, ""},
      {"abc", LabelText, ""},
      {"abc", WeekdayText, ""},
      {"abc", CaretSquareText, ""},
      {"[x", SquareText, "x"},
      {"x]", SquareText, "x"},
      {"a]b[c", SquareText, ""},
      {"a]b[c", CaretSquareText, "b[c"},
      {"x■y^z", LabelText, ""},
      {"lbl■", LabelText, "lbl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.op(c.line), c.expected);
  }
  struct End {
    const char* line;
    int statementEnd;
  } ends[] = {
      {"延时[500]毫秒", 13}, {"延时[2]秒^等一下■", 9}, {"标题窗口[记事本]隐藏^abc■", 20}, {"x■y^z", 3}, {"lbl■", 5},
  };
  for (const End& e : ends) {
    SCOPED_TRACE(e.line);
    EXPECT_EQ(StatementEnd(e.line), e.statementEnd);
  }
  EXPECT_EQ(Substring("延时[500]毫秒", 13 - 4 + 1, 4), "毫秒");
  EXPECT_EQ(Substring("延时[2]秒^等一下■", 9 - 3 + 1, 3), "]秒");
  EXPECT_EQ(Substring("标题窗口[记事本]隐藏^abc■", 17, 4), "隐藏");
  PointValue point = SplitPointText(ParenText("当<符合条件>点坐标(X100Y200){FF0000}跳到语句[5]"));
  EXPECT_EQ(point.x, 100);
  EXPECT_EQ(point.y, 200);
}

TEST(TextExtraction, MissingAndMisplacedDelimiters) {
  struct Case {
    const char* line;
    Text (*op)(Text);
    const char* expected;
  } cases[] = {
      {"ab)cd", ParenText, "ab"},        // opening missing: from the start
      {"ab(cd", ParenText, "cd"},        // closing missing: to the end
      {"a)b(c", ParenText, ""},          // closing before opening
      {"a()b", ParenText, ""},           // adjacent
      {"ab(cd", AngleParenText, "ab"},   // no ">": from the start up to "("
      {"ab>cd", AngleParenText, ""},     // no "("
      {"x(y>z", AngleParenText, ""},     // "(" before ">"
      {"ab(cd", WeekdayText, "b"},       // no 期: from the second byte
      {"星期5", WeekdayText, ""},        // no "("
      {"星期三(1)", WeekdayText, "三"},  // a Chinese weekday stays bytes
      {"a]b", CaretSquareText, "b"},     // no "^": after the last "]" to the end
      {"a^b", CaretSquareText, ""},      // no "]"
      {"a^b]c", CaretSquareText, ""},    // "^" before "]"
      {"ab^", LabelText, ""},            // no "■"
      {"ab■c", LabelText, "ab"},         // no "^": from the start up to "■"
      {"a■b^c", LabelText, ""},          // "■" before "^"
      {"{1}2}", BraceText, "1}2"},       // first opening, last closing
      {"<a>b>", AngleText, "a>b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.op(c.line), c.expected);
  }
}

TEST(TextExtraction, LabelMarksMoveTheStatementEnd) {
  // Marks inside an argument still cut label length + 3 bytes.
  const char* line = "弹出气泡[^x■]毫秒";
  EXPECT_EQ(LabelText(line), "x");
  EXPECT_EQ(StatementEnd(line), static_cast<int>(strlen(line)) - 1 - 3);
  // A label containing "]" moves the last "]" into the label.
  EXPECT_EQ(SquareText("延时[2]秒^a]b■"), "2]秒^a");
  // A second byte equal to "]" (the character 81 5D) counts as "]".
  EXPECT_EQ(SquareText("[ab\x81\x5D"), "ab\x81");
  EXPECT_EQ(StatementEnd("^■"), 0);
}

TEST(NumberConversion, TextToInteger) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"12", true, 12},
      {"   12", true, 12},
      {"-12", true, -12},
      {"+12", true, 12},
      {"$1F", true, 31},
      {"0x1F", true, 31},
      {"0X1f", true, 31},
      {"x1f", true, 31},
      {"X1F", true, 31},
      {"$FFFFFFFF", true, -1},
      {"-$1", true, -1},
      {"$00000000FF", true, 255},
      {"-2147483648", true, INT32_MIN},
      {"2147483647", true, INT32_MAX},
      {"007", true, 7},
      {"-$80000000", true, INT32_MIN},
      {"12 ", false, 0},
      {"1 2", false, 0},
      {"+-1", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"$123456789", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"1.5", false, 0},
      {"\t1", false, 0},
      {"$G", false, 0},
      {"--1", false, 0},
      {" ", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.ok) {
      EXPECT_EQ(TextToInteger(c.text), c.value);
    } else {
      EXPECT_THROW(TextToInteger(c.text), ConversionError);
    }
  }
}

// Every cut of digit runs around the nine-digit shortcut: all digits of
// any length against their value, in range or not, at both widths; a cut
// with a sign, a blank or a hex mark is read by the full rules (the table
// above), which the shortcut must leave them to.
TEST(NumberConversion, DigitRunsOfEveryLengthReadAsTheirValue) {
  const std::string texts[] = {"0123456789012", "2147483647", "2147483648", "9999999999", "00000000000x1",
                               " 12345678",     "+12345678",  "-123456789", "1234567 8",  "$12345678"};
  for (const std::string& text : texts) {
    for (size_t from = 0; from < text.size(); ++from) {
      for (size_t n = 1; from + n <= text.size(); ++n) {
        const std::string cut = text.substr(from, n);
        SCOPED_TRACE(cut);
        const bool digits = cut.find_first_not_of("0123456789") == std::string::npos;
        int32_t v32 = -7;
        int64_t v64 = -7;
        const bool ok32 = TryTextToInteger(cut, v32), ok64 = TryTextToInteger64(cut, v64);
        if (!digits) {
          // Only the full rules read these: each width agrees with the other where both fit.
          if (ok32 && ok64) {
            EXPECT_EQ(v32, v64);
          }
          continue;
        }
        const long long value = std::stoll(cut);
        EXPECT_EQ(ok32, value <= INT32_MAX);
        if (ok32) {
          EXPECT_EQ(v32, value);
        }
        EXPECT_TRUE(ok64);
        EXPECT_EQ(v64, value);
      }
    }
  }
  int32_t v = 0;
  EXPECT_TRUE(TryTextToInteger("-123456789", v));
  EXPECT_EQ(v, -123456789);
  EXPECT_TRUE(TryTextToInteger("$12345678", v));
  EXPECT_EQ(v, 0x12345678);
  EXPECT_TRUE(TryTextToInteger(" 12345678", v));
  EXPECT_EQ(v, 12345678);
  EXPECT_FALSE(TryTextToInteger("1234567 8", v));
  EXPECT_FALSE(TryTextToInteger("12345678 ", v));
}

TEST(NumberConversion, TextToInteger64) {
  EXPECT_EQ(TextToInteger64("3000000000"), 3000000000LL);
  EXPECT_EQ(TextToInteger64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(TextToInteger64("$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(TextToInteger64("$FFFFFFFF"), 4294967295LL);
  EXPECT_THROW(TextToInteger64("9223372036854775808"), ConversionError);
  EXPECT_THROW(TextToInteger64("$10000000000000000"), ConversionError);
  EXPECT_THROW(TextToInteger64("1.5"), ConversionError);
}

TEST(NumberConversion, SplitPointText) {
  PointValue p = SplitPointText("X100Y200");
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 200);
  p = SplitPointText("x100Y200");  // the first byte is skipped unread
  EXPECT_EQ(p.x, 100);
  p = SplitPointText("100Y200");  // X forgotten: "00" is read
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 200);
  p = SplitPointText("X-10Y5");
  EXPECT_EQ(p.x, -10);
  EXPECT_EQ(p.y, 5);
  EXPECT_THROW(SplitPointText("X100y200"), ConversionError);
  EXPECT_THROW(SplitPointText("X100"), ConversionError);
  EXPECT_THROW(SplitPointText("X100Y"), ConversionError);
  EXPECT_THROW(SplitPointText("XY5"), ConversionError);
}

}  // namespace
}  // namespace tamblo
