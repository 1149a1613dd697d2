// Reading a script file: which encoding it is read as, the package text it
// gives, and the place an error names.
#include <gtest/gtest.h>

#include <string>

#include "tools/input/encoding.h"
#include "tools/input/script_source.h"
#include "script/statement_text.h"
#include "tools/input/subject.h"

namespace tamblo {
namespace {

std::string U(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(ScriptSourceTest, ReadingsAndPackageTexts) {
  // Plain literals are code page 936; U(u8"...") is UTF-8.
  const struct {
    const char* name;
    std::string bytes;
    SourceEncoding encoding;
    std::string text;  // code page 936, CR LF breaks
    std::string readAs;
  } cases[] = {
      {"utf-8, every kind of break", U(u8"演示\nA\r\nB\rC\n\rD"), SourceEncoding::Auto,
       "演示\r\nA\r\nB\r\nC\r\n\r\nD\r\n", U(u8"UTF-8")},
      {"bom", "\xEF\xBB\xBF" + U(u8"结束\n"), SourceEncoding::Auto, "结束\r\n", U(u8"UTF-8，带 BOM")},
      {"ascii", "[F5]<F6>\nx", SourceEncoding::Auto, "[F5]<F6>\r\nx\r\n", U(u8"ASCII")},
      {"code page 936", "测试\r\n结束\r\n", SourceEncoding::Auto, "测试\r\n结束\r\n", U(u8"代码页 936")},
      {"code page 936 with the euro sign", "\x80\xB2\xE2\n", SourceEncoding::Auto, "\x80\xB2\xE2\r\n",
       U(u8"代码页 936")},
      // Mostly bad bytes with one pair that happens to be well-formed UTF-8: still code page 936.
      {"code page 936 with one UTF-8 look-alike", "\xC2\xA1\xB2\xE2\xCA\xD4\xB2\xE2\n", SourceEncoding::Auto,
       "\xC2\xA1\xB2\xE2\xCA\xD4\xB2\xE2\r\n", U(u8"代码页 936")},
      {"forced gbk", "\xE6\xB5\x8B\xE8\n", SourceEncoding::Gbk, "\xE6\xB5\x8B\xE8\r\n",
       U(u8"代码页 936，由 --encoding 指定")},
      {"forced utf-8", U(u8"测\n"), SourceEncoding::Utf8, "测\r\n", U(u8"UTF-8，由 --encoding 指定")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptText t;
    ASSERT_NO_THROW(t = ScriptTextFromSource("s.txt", c.bytes, c.encoding));
    EXPECT_EQ(t.text, c.text);
    EXPECT_EQ(t.readAs, c.readAs);
  }
}

TEST(ScriptSourceTest, ErrorsNameTheFirstBadByte) {
  const struct {
    const char* name;
    std::string bytes;
    SourceEncoding encoding;
    std::string message;
  } cases[] = {
      {"a stray byte in UTF-8, after CR breaks", U(u8"a\r测试\rb测") + "\xB2" + U(u8"试\n"), SourceEncoding::Auto,
       U(u8"s.txt:3:3：无效的 UTF-8 字节 0xB2，共 1 处（其余部分是 UTF-8；若文件确是代码页 936，请加 --encoding "
         u8"gbk）")},
      {"a cut character at the end after a BOM", "\xEF\xBB\xBF" + U(u8"ab\n测") + "\xE8\xAF", SourceEncoding::Auto,
       U(u8"s.txt:2:2：无效的 UTF-8 字节 0xE8，共 2 处（文件以 UTF-8 BOM 开头）")},
      {"an overlong form", "ab\xC0\xAF" + U(u8"测试测试"), SourceEncoding::Auto,
       U(u8"s.txt:1:3：无效的 UTF-8 字节 0xC0，共 2 处（其余部分是 UTF-8；若文件确是代码页 936，请加 --encoding "
         u8"gbk）")},
      {"code page 936 forced as UTF-8", "x\n测试", SourceEncoding::Utf8,
       U(u8"s.txt:2:1：无效的 UTF-8 字节 0xB2，共 4 处（由 --encoding 指定）")},
      {"no code page 936 form", U(u8"ab\ncd😀"), SourceEncoding::Auto, U(u8"s.txt:2:3：这个字符在代码页 936 里没有")},
      {"neither", "ab\n\xB2\xE2\xFF", SourceEncoding::Auto,
       U(u8"s.txt:2:2：不是有效的代码页 936 字节 0xFF（也不是 UTF-8）")},
      {"a lead byte at the end, forced gbk", "\xB2\xE2\xB2", SourceEncoding::Gbk,
       U(u8"s.txt:1:2：不是有效的代码页 936 字节 0xB2")},
      {"a zero byte", std::string("a\nb\0c", 5), SourceEncoding::Auto, U(u8"s.txt:2:2：含零字节，脚本包会在那里截断")},
      {"empty", "", SourceEncoding::Auto, U(u8"s.txt：空脚本")},
      {"a BOM alone", "\xEF\xBB\xBF", SourceEncoding::Auto, U(u8"s.txt：空脚本")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ScriptTextFromSource("s.txt", c.bytes, c.encoding);
      ADD_FAILURE() << "no error";
    } catch (const ToolError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(ScriptSourceTest, PiecesHandedOnMakeTheSameText) {
  // Over 3 MB with CR LF pairs everywhere, so that slices end next to them.
  std::string utf8;
  for (int i = 0; utf8.size() < (3u << 20); ++i) utf8 += U(u8"鼠标移至[X1Y2]\r\n") + (i % 7 ? "" : "\r");
  for (SourceEncoding encoding : {SourceEncoding::Auto, SourceEncoding::Gbk}) {
    SCOPED_TRACE(static_cast<int>(encoding));
    std::string source = utf8;
    if (encoding == SourceEncoding::Gbk) {
      size_t bad;
      ASSERT_TRUE(Utf8ToGbk(utf8, source, bad));
    }
    size_t wholeSize = 0, piecesSize = 0;
    const ScriptText whole = ScriptTextFromSource("s.txt", source, encoding, nullptr, &wholeSize);
    std::string joined;
    int pieces = 0;
    const ScriptText streamed = ScriptTextFromSource(
        "s.txt", source, encoding,
        [&](std::string_view piece) {
          joined.append(piece);
          ++pieces;
        },
        &piecesSize);
    EXPECT_GT(pieces, 2);
    EXPECT_EQ(joined, whole.text);
    EXPECT_EQ(piecesSize, wholeSize);
    EXPECT_EQ(wholeSize, whole.text.size());
    EXPECT_TRUE(streamed.text.empty());
  }
}

// With a restart, the UTF-8 reading is tried as the pieces go. A file that
// is code page 936 only after its first megabytes (plain ASCII so far)
// restarts once and then hands on the code page 936 reading; a UTF-8 file
// never restarts; broken UTF-8 is still its error.
TEST(ScriptSourceTest, PiecesRestartWhenTheFileIsNotUtf8AfterAll) {
  std::string ascii;
  while (ascii.size() < (3u << 20)) ascii += "// plain ASCII, valid UTF-8 as well\r\n";
  const std::string gbk = ascii + "\xB5\xAF\xB3\xF6\xD0\xC5\xCF\xA2[x]\r\n";  // 弹出信息 in code page 936
  const std::string utf8 = ascii + U(u8"弹出信息[x]\r\n");
  const std::string broken = utf8 + U(u8"弹出") + "\xB2" + U(u8"信息[好]\r\n");
  struct Case {
    const char* name;
    const std::string& source;
    int restarts;
  } cases[] = {{"code page 936 late", gbk, 1}, {"UTF-8", utf8, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t wholeSize = 0, piecesSize = 0;
    const ScriptText whole = ScriptTextFromSource("s.txt", c.source, SourceEncoding::Auto, nullptr, &wholeSize);
    std::string joined;
    int restarts = 0;
    const ScriptText streamed = ScriptTextFromSource(
        "s.txt", c.source, SourceEncoding::Auto, [&](std::string_view piece) { joined.append(piece); }, &piecesSize,
        [&] {
          joined.clear();
          ++restarts;
        });
    EXPECT_EQ(restarts, c.restarts);
    EXPECT_EQ(joined, whole.text);
    EXPECT_EQ(piecesSize, wholeSize);
    EXPECT_EQ(streamed.readAs, whole.readAs);
  }
  int restarts = 0;
  try {
    ScriptTextFromSource(
        "s.txt", broken, SourceEncoding::Auto, [](std::string_view) {}, nullptr, [&] { ++restarts; });
    ADD_FAILURE() << "broken UTF-8 was read";
  } catch (const ToolError& e) {
    EXPECT_NE(std::string(e.what()).find(U(u8"无效的 UTF-8 字节 0xB2")), std::string::npos) << e.what();
  }
  EXPECT_EQ(restarts, 0);
}

TEST(ScriptSourceTest, ConversionsAgreeWithTheCodePage) {
  // Both directions through the tables, round trip and replacement.
  const std::string gbk = "测试，ABC\x80";
  EXPECT_EQ(GbkToUtf8(gbk), U(u8"测试，ABC€"));
  std::string back;
  size_t bad = 99;
  ASSERT_TRUE(Utf8ToGbk(GbkToUtf8(gbk), back, bad));
  EXPECT_EQ(back, gbk);
  EXPECT_EQ(GbkToUtf8("a\xFF"
                      "b\x81"),
            U(u8"a\uFFFDb\uFFFD"));
  EXPECT_FALSE(Utf8ToGbk(U(u8"ab\u20AC\U0001F600"), back, bad));
  EXPECT_EQ(bad, 5u);
  const Utf8Scan scan = ScanUtf8("ok\xED\xA0\x80" + U(u8"测"));  // an encoded surrogate is no character
  EXPECT_EQ(scan.firstBad, 2u);
  EXPECT_EQ(scan.badSequences, 3u);
  EXPECT_EQ(scan.multiByteCharacters, 1u);
}

// The conversion writes through a pointer into room of the bound's size:
// text that outgrew it would be written past the end of the string.
TEST(ScriptSourceTest, ConversionStaysWithinItsBound) {
  struct Case {
    const char* name;
    std::string utf8;
    bool converts;
  };
  const Case cases[] = {
      {"lone LFs", "\n\n\na\n", true},
      {"lone CRs", "\r\r\rb\r", true},
      {"CR LF", "a\r\nb\r\n", true},
      {"Chinese only", U(u8"中文测试段落"), true},
      {"mixed", U(u8"鼠标移至[X1Y2]\n延时[0]毫秒\r\n// 注释\r"), true},
      {"cut three-byte character at the end", "\n\n\xE4\xB8", false},
      {"lead bytes after a bad byte", "\n\n\n\x80\xE4\xE4\xE4\xE4", false},
      {"no code page 936 form", "\n\n\xF0\x9F\x98\x80", false},
      {"empty", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "prefix";
    size_t at = 0, multiByte = 0;
    bool malformed = false;
    EXPECT_EQ(Utf8LinesToGbk(c.utf8, out, at, malformed, multiByte), c.converts);
    EXPECT_LE(out.size() - 6, Utf8LinesToGbkBound(c.utf8));
  }
  // Chinese text: two bytes a character, the room three quarters of the file and 2.
  EXPECT_EQ(Utf8LinesToGbkBound(U(u8"中文测试")), 8u + 2u);
}

// The line count that bounds an input, 16 bytes at a time, against the plain
// rule, with every break placed at every byte of the words and at the byte
// after a word, which the fast path reads from the next load.
TEST(ScriptSourceTest, LineBreaksCountAsTheSplitDoes) {
  const auto plain = [](std::string_view t) {
    size_t n = 0;
    for (size_t i = 0; i < t.size(); ++i)
      n += t[i] == '\n' || (t[i] == '\r' && (i + 1 == t.size() || t[i + 1] != '\n'));
    return n;
  };
  const std::string pieces[] = {"\r\n", "\r", "\n", "\n\r", "\r\r\n", "ab", U(u8"中")};
  for (size_t shift = 0; shift < 18; ++shift) {
    for (const std::string& a : pieces) {
      for (const std::string& b : pieces) {
        std::string t = std::string(shift, 'x') + a;
        while (t.size() < 40) t += b;
        for (size_t cut = 0; cut <= t.size(); ++cut) {
          SCOPED_TRACE(testing::PrintToString(t.substr(0, cut)));
          ASSERT_EQ(LineBreaks(t.substr(0, cut)), plain(t.substr(0, cut)));
        }
      }
    }
  }
  // The package splits a text that does not end in a break into one line more.
  const std::string text = "a\r\nb\rc\n\n\r\r\nd" + std::string(30, 'e') + "\r\n\rf";
  ScriptPackage p;
  p.SetText(text);
  EXPECT_EQ(static_cast<size_t>(p.Count()), LineBreaks(text) + 1);
}

// The in-place reading of a UTF-8 file and the reference reading (convert,
// append the length bytes, split) give the same package, line for line;
// a file the in-place reading refuses is left as it was, for the reference.
TEST(ScriptSourceTest, InPlaceReadingAgreesWithTheReference) {
  // Characters whose code page 936 form ends in "[", "^" or "\": after the
  // conversion those bytes sit inside a character, not as separators.
  const std::string trails = GbkToUtf8("\x81\x5B\x81\x5E\x81\x5C");
  // Over 64 KB of Chinese text, in lines and in one line without a break,
  // before a stray byte: put back piece by piece.
  std::string longPrefix;
  for (int i = 0; i < 3000; ++i) longPrefix += U(u8"鼠标移至[X1Y2]€\r\n");
  for (int i = 0; i < 30000; ++i) longPrefix += U(u8"测·");
  std::string longLines(70000, 'x');
  longLines += U(u8"\n鼠标移至[X1Y2]\n") + std::string(4096, 'y') + "\n" + std::string(4097, 'z');
  const struct {
    const char* name;
    std::string bytes;
    SourceEncoding encoding;
    bool inPlace;
  } cases[] = {
      {"every kind of break, the last line without one", U(u8"演示\nA\r\nB\rC\n\rD"), SourceEncoding::Auto, true},
      {"CR without LF at the end", U(u8"主\n结束\r"), SourceEncoding::Auto, true},
      // 4 text bytes and CR LF: the length, 10, begins with an LF after that CR.
      {"a lone CR, then length bytes that begin with LF", "abcd\r", SourceEncoding::Auto, true},
      {"length bytes with a CR", "abcdefg\r\n", SourceEncoding::Auto, true},
      {"empty lines and empty sections", U(u8"[F5]<F6>\n主\n\n结束\n子\n结束\n\n\n"), SourceEncoding::Auto, true},
      {"trail bytes like separators", trails + "[" + trails + "]^" + trails + U(u8"■\n"), SourceEncoding::Auto, true},
      {"lines over 64 KB and at the 4096-byte cap", longLines, SourceEncoding::Auto, true},
      {"the euro sign, one byte in code page 936", U(u8"€测€\n"), SourceEncoding::Auto, true},
      {"bom", "\xEF\xBB\xBF" + U(u8"结束\n"), SourceEncoding::Auto, true},
      {"ascii", "[F5]<F6>\nx", SourceEncoding::Auto, true},
      {"forced utf-8", U(u8"测\n"), SourceEncoding::Utf8, true},
      {"forced gbk", U(u8"测\n"), SourceEncoding::Gbk, false},
      {"code page 936", "\xB2\xE2\xCA\xD4\r\n\xBD\xE1\xCA\xF8\r\n", SourceEncoding::Auto, false},
      {"a stray byte after Chinese text", U(u8"测试\n€鼠标") + "\xB2" + U(u8"试\n"), SourceEncoding::Auto, false},
      {"a stray byte after a BOM and Chinese text", "\xEF\xBB\xBF" + U(u8"测试\r\n") + "\xFF", SourceEncoding::Auto,
       false},
      {"a stray byte after 225 KB of Chinese text", longPrefix + "\xB2" + U(u8"试\n"), SourceEncoding::Auto, false},
      {"a zero byte after Chinese text", U(u8"测试") + std::string(1, '\0') + "x", SourceEncoding::Auto, false},
      {"a character without a code page 936 form", U(u8"测试\n가"), SourceEncoding::Auto, false},
      {"a four-byte character", U(u8"测试\U0001F600"), SourceEncoding::Auto, false},
      {"nothing but a BOM", "\xEF\xBB\xBF", SourceEncoding::Auto, false},
      {"empty", "", SourceEncoding::Auto, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.bytes;
    Subject fast;
    ASSERT_EQ(ReadUtf8InPlace(bytes, c.encoding, fast), c.inPlace);
    if (!c.inPlace) {
      EXPECT_EQ(bytes, c.bytes);
      continue;
    }
    ScriptText text = ScriptTextFromSource("s.txt", c.bytes, c.encoding);
    EXPECT_EQ(fast.readAs, text.readAs);
    AppendPackageLength(text.text);
    ScriptPackage reference;
    reference.TakeText(std::move(text.text));
    ASSERT_EQ(fast.package.Count(), reference.Count());
    for (int i = 0; i < reference.Count(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(fast.package.Line(i), reference.Line(i));
      EXPECT_EQ(fast.package.RawLineLength(i), reference.RawLineLength(i));
      const std::string name(Trimmed(reference.Line(i)));
      const auto a = fast.package.FindSection(name), b = reference.FindSection(name);
      ASSERT_EQ(a.has_value(), b.has_value());
      if (a) {
        EXPECT_EQ(a->first, b->first);
        EXPECT_EQ(a->end, b->end);
      }
    }
  }
}

}  // namespace
}  // namespace tamblo
