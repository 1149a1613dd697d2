// The options of `tamblo sim`: what each reads, what each refuses and with
// which message, and the help written from the same table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/cli/sim_options.h"

namespace tamblo {
namespace {

// Builds the trace label that names a failing row. The quotes keep an empty argument visible:
// {"f", ""} reads as 'f' '', while an empty list gives an empty label.
std::string Join(const std::vector<std::string>& args) {
  std::string text;
  // The empty text marks the first argument, which gets no space before it. Later turns cannot be
  // mistaken for the first, because even an empty argument has already added its two quotes.
  for (const std::string& a : args) text += (text.empty() ? "'" : " '") + a + "'";
  return text;
}

// Every refusal the command has, word for word: the messages are what a
// script author sees on standard error, and a change to one is a change to
// the tool.
TEST(SimOptions, ABadArgumentIsRefusedWithItsOwnMessage) {
  // This is valid UTF-8, so the rows using it reach the refusal through the conversion to code
  // page 936. The "\xFF" row reaches the same --window message through bytes that are not UTF-8 at
  // all.
  const std::string emoji = U8(u8"😀");  // no code page 936 form
  // One refused command line with the exact result expected. A row that tests a value carries the
  // file "f" as well, so that a missing file cannot be the reason for its refusal.
  struct Case {
    // The arguments as the parser takes them, without the program's name or the word sim. Order
    // matters: the row with "--time 0" before "--bogus x" expects the message about --time.
    std::vector<std::string> args;
    // UTF-8 text, passed through U8 to become a std::string before it is compared. The refused
    // value is repeated in it untrimmed, which is why the row for " 1" has two spaces before the
    // digit.
    const char8_t* message;
    // True where the command line itself is not understood: an unknown option, an option without a
    // value, or no file. A known option with a bad value, or a second file, expects false, so the
    // message stands without the help.
    bool withHelp;
  } cases[] = {
      {{"f", "--time", "0"}, u8"--time 要一个大于 0、最多 10000000 的秒数，不是 0", false},
      {{"f", "--time", "-0"}, u8"--time 要一个大于 0、最多 10000000 的秒数，不是 -0", false},
      {{"f", "--time", "10000000.5"}, u8"--time 要一个大于 0、最多 10000000 的秒数，不是 10000000.5", false},
      {{"f", "--time", "nan"}, u8"--time 要一个大于 0、最多 10000000 的秒数，不是 nan", false},
      {{"f", "--time", "0x10"}, u8"--time 要一个大于 0、最多 10000000 的秒数，不是 0x10", false},
      {{"f", "--time", " 1"}, u8"--time 要一个大于 0、最多 10000000 的秒数，不是  1", false},
      {{"f", "--time", std::string(33, '1')},
       u8"--time 要一个大于 0、最多 10000000 的秒数，不是 111111111111111111111111111111111",
       false},
      {{"f", "--wall-limit", "86401"}, u8"--wall-limit 要一个大于 0、最多 86400 的秒数，不是 86401", false},
      {{"f", "--wall-limit", "0"}, u8"--wall-limit 要一个大于 0、最多 86400 的秒数，不是 0", false},
      {{"f", "--step-limit", "0"}, u8"--step-limit 要一个 1..1000000000000 的整数，不是 0", false},
      {{"f", "--step-limit", "1000000000001"},
       u8"--step-limit 要一个 1..1000000000000 的整数，不是 1000000000001",
       false},
      {{"f", "--step-limit", "1.5"}, u8"--step-limit 要一个 1..1000000000000 的整数，不是 1.5", false},
      {{"f", "--step-limit", "000000000000000000001"},
       u8"--step-limit 要一个 1..1000000000000 的整数，不是 000000000000000000001",
       false},
      {{"f", "--encoding", "UTF-16"}, u8"--encoding 只能是 utf-8 或 gbk，不是 UTF-16", false},
      {{"f", "--start", "2026-02-29 00:00:00"},
       u8"--start 要一个真实的时间 \"YYYY-MM-DD hh:mm:ss\"，不是 2026-02-29 00:00:00",
       false},
      {{"f", "--start", "2100-02-29 00:00:00"},
       u8"--start 要一个真实的时间 \"YYYY-MM-DD hh:mm:ss\"，不是 2100-02-29 00:00:00",
       false},
      {{"f", "--start", "1600-12-31 23:59:59"},
       u8"--start 要一个真实的时间 \"YYYY-MM-DD hh:mm:ss\"，不是 1600-12-31 23:59:59",
       false},
      {{"f", "--start", "2026-04-31 00:00:00"},
       u8"--start 要一个真实的时间 \"YYYY-MM-DD hh:mm:ss\"，不是 2026-04-31 00:00:00",
       false},
      {{"f", "--start", "2026-01-01 24:00:00"},
       u8"--start 要一个真实的时间 \"YYYY-MM-DD hh:mm:ss\"，不是 2026-01-01 24:00:00",
       false},
      {{"f", "--start", "+026-01-01 00:00:00"},
       u8"--start 要一个真实的时间 \"YYYY-MM-DD hh:mm:ss\"，不是 +026-01-01 00:00:00",
       false},
      {{"f", "--start", "2026-1-01 00:00:00"},
       u8"--start 要一个真实的时间 \"YYYY-MM-DD hh:mm:ss\"，不是 2026-1-01 00:00:00",
       false},
      {{"f", "--screen", "0x10"}, u8"--screen 要 WxH，每边 1..16384，不是 0x10", false},
      {{"f", "--screen", "16385x10"}, u8"--screen 要 WxH，每边 1..16384，不是 16385x10", false},
      {{"f", "--screen", "800x600x1"}, u8"--screen 要 WxH，每边 1..16384，不是 800x600x1", false},
      {{"f", "--screen", "10X10"}, u8"--screen 要 WxH，每边 1..16384，不是 10X10", false},
      {{"f", "--paint", "0,0,1,1"}, u8"--paint 要 L,T,R,B=BBGGRR，不是 0,0,1,1", false},
      {{"f", "--paint", "0,0,1,1=1234567"}, u8"--paint 要 L,T,R,B=BBGGRR，不是 0,0,1,1=1234567", false},
      {{"f", "--paint", "0,0,1,1=FFx"}, u8"--paint 要 L,T,R,B=BBGGRR，不是 0,0,1,1=FFx", false},
      {{"f", "--paint", "0,0,1,1=+F"}, u8"--paint 要 L,T,R,B=BBGGRR，不是 0,0,1,1=+F", false},
      {{"f", "--paint", "0,0,2147483648,1=FF"}, u8"--paint 要 L,T,R,B=BBGGRR，不是 0,0,2147483648,1=FF", false},
      {{"f", "--window", "\xFF"}, u8"--window：标题不是 UTF-8，或在代码页 936 里写不出", false},
      {{"f", "--window", emoji + "@1,2,3,4"}, u8"--window：标题不是 UTF-8，或在代码页 936 里写不出", false},
      {{"f", "--process", emoji}, u8"--process：名字不是 UTF-8，或在代码页 936 里写不出", false},
      {{"f", "--file", emoji}, u8"--file：名字不是 UTF-8，或在代码页 936 里写不出", false},
      {{"f", "--dir", emoji}, u8"--dir：名字不是 UTF-8，或在代码页 936 里写不出", false},
      {{"f", "--drives", ""}, u8"--drives 要至少一个盘符", false},
      {{"f", "--drives", "c:"}, u8"--drives 要盘符，例如 CD，不是 c:", false},
      {{"f", "--cwd", "run"}, u8"--cwd 要一个带盘符的文件夹，例如 C:\\W，不是 run", false},
      // What a shell leaves of an unquoted C:\临时\a.txt: no file the script names.
      {{"f", "--file", "C:a.txt"},
       u8"--file C:a.txt：盘符后面没有“\\”；在 shell 里，带反斜杠的路径要放在单引号里，例如 'C:\\临时\\a.txt'",
       false},
      {{"f", "--dir", "D:"},
       u8"--dir D:：盘符后面没有“\\”；在 shell 里，带反斜杠的路径要放在单引号里，例如 'C:\\临时\\a.txt'",
       false},
      {{"f", "--cwd", "\\\\srv\\x"}, u8"--cwd 要一个带盘符的文件夹，例如 C:\\W，不是 \\\\srv\\x", false},
      {{"f", "--cwd", "C:" + emoji}, u8"--cwd：文件夹不是 UTF-8，或在代码页 936 里写不出", false},
      {{"f", "--mixer", "65536"}, u8"--mixer 要一个 0..65535 的整数，不是 65536", false},
      {{"f", "--mixer", "-1"}, u8"--mixer 要一个 0..65535 的整数，不是 -1", false},
      {{"f", "--cursor", "1"}, u8"--cursor 要 X,Y，不是 1", false},
      {{"f", "--cursor", "1,2,3"}, u8"--cursor 要 X,Y，不是 1,2,3", false},
      {{"f", "--cursor", "2147483648,0"}, u8"--cursor 要 X,Y，不是 2147483648,0", false},
      {{"f", "--press", "1"}, u8"--press 要 T:KEYS，例如 2.5:ctrl+F6，不是 1", false},
      {{"f", "--press", "1:win+F6"}, u8"--press 要 T:KEYS，例如 2.5:ctrl+F6，不是 1:win+F6", false},
      {{"f", "--press", "1:ctrl+nokey"}, u8"--press 要 T:KEYS，例如 2.5:ctrl+F6，不是 1:ctrl+nokey", false},
      {{"f", "--press", "1e8:F6"}, u8"--press 要 T:KEYS，例如 2.5:ctrl+F6，不是 1e8:F6", false},
      {{"f", "--press", "1:ctrl+F6:2"}, u8"--press 要 T:KEYS，例如 2.5:ctrl+F6，不是 1:ctrl+F6:2", false},
      {{"f", "--key", "2:"}, u8"--key 要 T:KEYS，例如 2.5:ctrl+F6，不是 2:", false},
      {{"f", "--key", "2:anykey"}, u8"--key 要 T:KEYS，例如 2.5:ctrl+F6，不是 2:anykey", false},
      {{"f", "--tray-click", "-1"}, u8"--tray-click 要一个秒数，不是 -1", false},
      {{"f", "--tray-click", "1e8"}, u8"--tray-click 要一个秒数，不是 1e8", false},
      {{"f", "--box-open", "86400001"}, u8"--box-open 要 0..86400000 毫秒，不是 86400001", false},
      {{"f", "--box-open", "1.5"}, u8"--box-open 要 0..86400000 毫秒，不是 1.5", false},
      // A value is the next argument, whatever it is.
      {{"f", "--time", "--json"}, u8"--time 要一个大于 0、最多 10000000 的秒数，不是 --json", false},
      // A value that looks like a placeholder is written as it is.
      {{"f", "--mixer", "{max}"}, u8"--mixer 要一个 0..65535 的整数，不是 {max}", false},
      // Anything with a dash and nothing after it, known or not.
      {{"f", "--time"}, u8"选项 --time 要跟一个值，或者没有这个选项", true},
      {{"f", "--bogus"}, u8"选项 --bogus 要跟一个值，或者没有这个选项", true},
      {{"f", "-"}, u8"选项 - 要跟一个值，或者没有这个选项", true},
      {{"f", "--bogus", "x"}, u8"没有这个选项：--bogus", true},
      {{"f", "--Time", "1"}, u8"没有这个选项：--Time", true},
      {{"--bogus", "--help"}, u8"没有这个选项：--bogus", true},
      {{"a", "b"}, u8"只能运行一个文件", false},
      {{"f", ""}, u8"只能运行一个文件", false},
      {{}, u8"要有一个文件", true},
      {{""}, u8"要有一个文件", true},
      {{"--json", "--time", "2"}, u8"要有一个文件", true},
      // The first wrong argument is the one named.
      {{"f", "--time", "0", "--bogus", "x"}, u8"--time 要一个大于 0、最多 10000000 的秒数，不是 0", false},
      {{"f", "--time", "0", "--help"}, u8"--time 要一个大于 0、最多 10000000 的秒数，不是 0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Join(c.args));
    // A fresh object for each row, since the parser writes into it and a row must not see what an
    // earlier one left there.
    SimOptions options;
    const SimParse parse = ParseSimOptions(c.args, options);
    // These three checks are EXPECT and not ASSERT, so a row that goes wrong still reports its
    // message and help flag, and the rows after it still run.
    EXPECT_EQ(parse.outcome, SimParse::Refused);
    EXPECT_EQ(parse.message, U8(c.message));
    EXPECT_EQ(parse.withHelp, c.withHelp);
  }
}

// Arguments are taken from left to right, and help ends the reading. {"--help", "--bogus"}
// therefore gives Help, while {"--bogus", "--help"} in the table of refusals is refused at its
// first argument. The same holds for "-h a b", whose two files would otherwise be one too many.
TEST(SimOptions, HelpComesBeforeAnythingAfterIt) {
  // The outer type is written out because a braced list of braced lists has no type for the loop
  // to deduce. The temporary vector lives until the loop ends, so the reference to its elements
  // stays valid.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"f", "--help"}, {"--help", "--bogus"}, {"-h", "a", "b"}}) {
    SCOPED_TRACE(Join(args));
    SimOptions options;
    EXPECT_EQ(ParseSimOptions(args, options).outcome, SimParse::Help);
  }
}

// What each option reads, at the edges of its range and in the forms that
// are easy to get wrong.
TEST(SimOptions, AGoodValueIsReadAsItSays) {
  // One accepted command line with the checks on what it filled in. Rows that repeat an option
  // also settle whether the last value replaces the earlier ones, as with --time, or is added to a
  // list, as with --paint.
  struct Case {
    std::vector<std::string> args;
    // A plain function pointer, so the lambdas in the table cannot capture anything. A check has
    // to spell out its expected values itself and reads nothing but the options it is handed.
    void (*check)(const SimOptions& o);
  } cases[] = {
      {{"f"},
       [](const SimOptions& o) {
         EXPECT_EQ(o.file, "f");
         // The limits are held in milliseconds although the command line takes seconds. These
         // defaults are also printed in the help as 60 seconds, 10 seconds and 50000000 steps, so
         // changing one means changing the help text and its test too.
         EXPECT_EQ(o.timeLimitMs, 60'000u);
         EXPECT_EQ(o.wallLimitMs, 10'000u);
         EXPECT_EQ(o.stepLimit, 50'000'000u);
         // The start is six numbers in the order year, month, day, hour, minute, second. Copying
         // them into a vector lets one comparison cover them all and print both sides when it
         // fails.
         EXPECT_EQ(std::vector<int>(o.start, o.start + 6), (std::vector<int>{2026, 1, 1, 0, 0, 0}));
         EXPECT_FALSE(o.clock || o.json || o.clipboardHeld || o.noMixer);
         // Not given is kept apart from given as zero: "--box-open 0" further down must leave a
         // value of 0 here, not an unset field. The screen is unset too, although the help names
         // 1280x1024 as its default, so code that reads these options has to supply that size.
         EXPECT_FALSE(o.screen || o.cursor || o.drives || o.cwd || o.mixerLevel || o.boxOpenMs);
         EXPECT_EQ(o.encoding, SourceEncoding::Auto);
       }},
      {{"--json", "--time", "2", "f"}, [](const SimOptions& o) { EXPECT_EQ(o.file, "f"); }},
      {{"", "f"}, [](const SimOptions& o) { EXPECT_EQ(o.file, "f"); }},
      // Under half a millisecond, a positive time is 1 ms, not 0.
      {{"f", "--time", "0.0004"}, [](const SimOptions& o) { EXPECT_EQ(o.timeLimitMs, 1u); }},
      {{"f", "--time", "1e-9"}, [](const SimOptions& o) { EXPECT_EQ(o.timeLimitMs, 1u); }},
      {{"f", "--time", "2.5"}, [](const SimOptions& o) { EXPECT_EQ(o.timeLimitMs, 2500u); }},
      {{"f", "--time", "10000000"}, [](const SimOptions& o) { EXPECT_EQ(o.timeLimitMs, 10'000'000'000u); }},
      {{"f", "--time", "1", "--time", "+.5"}, [](const SimOptions& o) { EXPECT_EQ(o.timeLimitMs, 500u); }},
      {{"f", "--wall-limit", "0.0001"}, [](const SimOptions& o) { EXPECT_EQ(o.wallLimitMs, 1u); }},
      {{"f", "--wall-limit", "86400"}, [](const SimOptions& o) { EXPECT_EQ(o.wallLimitMs, 86'400'000u); }},
      {{"f", "--step-limit", "+10"}, [](const SimOptions& o) { EXPECT_EQ(o.stepLimit, 10u); }},
      {{"f", "--step-limit", "00000000000000000001"}, [](const SimOptions& o) { EXPECT_EQ(o.stepLimit, 1u); }},
      {{"f", "--step-limit", "1000000000000"}, [](const SimOptions& o) { EXPECT_EQ(o.stepLimit, 1'000'000'000'000u); }},
      {{"f", "--encoding", "utf8"}, [](const SimOptions& o) { EXPECT_EQ(o.encoding, SourceEncoding::Utf8); }},
      {{"f", "--encoding", "GBK"}, [](const SimOptions& o) { EXPECT_EQ(o.encoding, SourceEncoding::Gbk); }},
      {{"f", "--encoding", "gbk", "--encoding", "auto"},
       [](const SimOptions& o) { EXPECT_EQ(o.encoding, SourceEncoding::Auto); }},
      {{"f", "--start", "2024-02-29 23:59:59"},
       [](const SimOptions& o) {
         // The last second of a leap day, with hour, minute and second at their highest. 2024
         // divides by 4 and has a 29 February, while 2026 is refused. For century years the pair
         // is 2000, accepted because it divides by 400, and 2100, refused.
         EXPECT_EQ(std::vector<int>(o.start, o.start + 6), (std::vector<int>{2024, 2, 29, 23, 59, 59}));
       }},
      {{"f", "--start", "2000-02-29 00:00:00"}, [](const SimOptions& o) { EXPECT_EQ(o.start[2], 29); }},
      {{"f", "--start", "1601-01-01 00:00:00"}, [](const SimOptions& o) { EXPECT_EQ(o.start[0], 1601); }},
      {{"f", "--screen", "+10x+10", "--screen", "16384x1"},
       [](const SimOptions& o) {
         // The second --screen replaces the first, but the first must still be readable, since a
         // refusal there would end the parse: a plus sign before a side is allowed. The
         // parentheses keep the macro from splitting its argument at the comma inside the braces.
         EXPECT_EQ(o.screen, (SimOptions::Size{16384, 1}));
       }},
      {{"f", "--paint", "-5,-5,3,3=ffffff", "--paint", "0,0,1,1=0x1"},
       [](const SimOptions& o) {
         // A failed ASSERT inside the lambda returns from the lambda alone, which is enough to
         // keep the indexing below from running past the end of the list.
         ASSERT_EQ(o.paints.size(), 2u);
         // Negative edges are accepted and kept as written, so a rectangle may begin off the
         // screen. The parser does not clip it here: left stays -5.
         EXPECT_EQ(o.paints[0].rect.left, -5);
         EXPECT_EQ(o.paints[0].rect.bottom, 3);
         EXPECT_EQ(o.paints[0].colour, 0xFFFFFFu);
         // The colour is read as hexadecimal with or without a 0x prefix, so "0x1" is 1. Times are
         // stricter: "--time 0x10" is in the table of refusals.
         EXPECT_EQ(o.paints[1].colour, 1u);
       }},
      {{"f", "--window", U8(u8"记事本"), "--window", "x@1,2,3,4", "--window", "a@b", "--window", "b@1,2"},
       [](const SimOptions& o) {
         ASSERT_EQ(o.windows.size(), 4u);
         // The argument arrives as UTF-8, nine bytes for these three characters, and is stored
         // converted to code page 936, where they take six. The comparison depends on this plain
         // literal being compiled in that code page.
         EXPECT_EQ(o.windows[0].title, "记事本");  // code page 936
         // A title without a rectangle gets a default one, whose left edge is 100 and bottom edge
         // 400.
         EXPECT_EQ(o.windows[0].rect.left, 100);
         EXPECT_EQ(o.windows[0].rect.bottom, 400);
         EXPECT_EQ(o.windows[1].title, "x");
         // The numbers after the "@" run left, top, right, bottom, so in 1,2,3,4 the right edge is
         // the third.
         EXPECT_EQ(o.windows[1].rect.right, 3);
         // No rectangle after the "@": the title is all of it.
         EXPECT_EQ(o.windows[2].title, "a@b");
         // Two numbers do not make a rectangle, so this "@" belongs to the title as well, and the
         // window falls back to the default rectangle with its top at 100. A mistyped rectangle is
         // thus not refused but becomes part of the title.
         EXPECT_EQ(o.windows[3].title, "b@1,2");
         EXPECT_EQ(o.windows[3].rect.top, 100);
       }},
      {{"f", "--process", U8(u8"进程.exe"), "--process", ""},
       [](const SimOptions& o) {
         // Repeated names are added in the order given, and an empty name is accepted and kept,
         // unlike an empty --drives, which is refused.
         EXPECT_EQ(o.processes, (std::vector<std::string>{"进程.exe", ""}));
       }},
      {{"f", "--file", "C:\\a.txt", "--dir", "C:\\d", "--file", "b"},
       [](const SimOptions& o) {
         // --file and --dir share one list in command-line order, so the directory given between
         // two files is at index 1.
         ASSERT_EQ(o.files.size(), 3u);
         EXPECT_EQ(o.files[0].path, "C:\\a.txt");
         // The attribute value is what tells the two kinds apart in the shared list: 0x20 is the
         // Windows archive bit, used for a file, and 0x10 below is the directory bit.
         EXPECT_EQ(o.files[0].attributes, 0x20u);
         EXPECT_EQ(o.files[1].attributes, 0x10u);
         // A relative path is stored as it was written and not joined to a folder here. The
         // working folder it belongs to is kept beside it, as the last-but-one test checks.
         EXPECT_EQ(o.files[2].path, "b");
       }},
      {{"f", "--drives", "cDe"}, [](const SimOptions& o) { EXPECT_EQ(o.drives, (1u << 2) | (1u << 3) | (1u << 4)); }},
      {{"f", "--drives", "abcdefghijklmnopqrstuvwxyz"}, [](const SimOptions& o) { EXPECT_EQ(o.drives, 0x3FFFFFFu); }},
      {{"f", "--cwd", "c:\\x"}, [](const SimOptions& o) { EXPECT_EQ(o.cwd, "c:\\x"); }},
      {{"f", "--mixer", "0", "--no-mixer", "--mixer", "65535"},
       [](const SimOptions& o) {
         // The later level replaces the earlier 0, and --no-mixer between them neither clears a
         // level nor is cleared by one. Both facts reach the code that reads the options, which
         // has to decide between them.
         EXPECT_EQ(o.mixerLevel, 65535);
         EXPECT_TRUE(o.noMixer);
       }},
      {{"f", "--clipboard-held", "--clock", "--json"},
       [](const SimOptions& o) { EXPECT_TRUE(o.clipboardHeld && o.clock && o.json); }},
      {{"f", "--cursor", "2147483647,-2147483648"},
       [](const SimOptions& o) {
         // Stops the check before the cursor is dereferenced when it was not set.
         ASSERT_TRUE(o.cursor);
         EXPECT_EQ(o.cursor->at.x, 2147483647);
         // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an
         // int, so putting a minus sign before it would negate a wider type. One more on the
         // positive side, "2147483648,0", is refused.
         EXPECT_EQ(o.cursor->at.y, -2147483647 - 1);
       }},
      {{"f", "--press", "2.5:ctrl+F6", "--press", "1:CTRL+SHIFT+ALT+a", "--press", "0:alt+p"},
       [](const SimOptions& o) {
         // Hotkeys stay in the order given and are not sorted by time: the rows are at 2.5, 1 and
         // 0 seconds, and index 0 is still the one at 2.5.
         ASSERT_EQ(o.hotkeys.size(), 3u);
         // Event times are turned from seconds into milliseconds, so 2.5 becomes 2500.
         EXPECT_EQ(o.hotkeys[0].at, 2500u);
         EXPECT_EQ(o.hotkeys[0].modifiers, 2u);  // MOD_CONTROL
         EXPECT_EQ(o.hotkeys[0].vk, 0x75u);      // VK_F6
         // The modifiers are added as bits: Alt 1, Ctrl 2 and Shift 4 make 7. Their names are
         // matched without regard to case, as "ctrl" and "CTRL" in this row show.
         EXPECT_EQ(o.hotkeys[1].modifiers, 7u);
         EXPECT_EQ(o.hotkeys[1].vk, static_cast<uint32_t>('A'));  // one letter is its capital
         EXPECT_EQ(o.hotkeys[2].modifiers, 1u);                   // MOD_ALT
         EXPECT_EQ(o.hotkeys[2].vk, static_cast<uint32_t>('P'));
       }},
      {{"f", "--key", "2:F2", "--key", "0.05:RETURN"},
       [](const SimOptions& o) {
         ASSERT_EQ(o.keys.size(), 2u);
         EXPECT_EQ(o.keys[0].at, 2000u);
         EXPECT_EQ(o.keys[0].vk, 0x71u);  // VK_F2
         // A fraction of a second is kept to the millisecond: 0.05 becomes 50.
         EXPECT_EQ(o.keys[1].at, 50u);
         EXPECT_EQ(o.keys[1].vk, 0x0Du);  // VK_RETURN
         // --key and --press take the same T:KEYS form but fill separate lists, so a plain key
         // must not turn up as a hotkey as well.
         EXPECT_TRUE(o.hotkeys.empty());
       }},
      {{"f", "--tray-click", "0", "--tray-click", "3"},
       [](const SimOptions& o) {
         // Zero is a valid moment for an event, although it is refused as a length for --time.
         // Repeated clicks are all kept, in milliseconds.
         EXPECT_EQ(o.trayClicks, (std::vector<uint64_t>{0, 3000}));
       }},
      {{"f", "--box-open", "0"}, [](const SimOptions& o) { EXPECT_EQ(o.boxOpenMs, 0u); }},
      {{"f", "--box-open", "86400000"}, [](const SimOptions& o) { EXPECT_EQ(o.boxOpenMs, 86'400'000u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Join(c.args));
    SimOptions options;
    const SimParse parse = ParseSimOptions(c.args, options);
    // ASSERT ends the whole test here, because after a refusal the options may be filled only in
    // part and the row's check would report misleading differences. The parser's message is
    // printed to show why the row was refused.
    ASSERT_EQ(parse.outcome, SimParse::Run) << parse.message;
    c.check(options);
  }
}

// An option sees the options before it and not those after it: --cursor
// is clipped to the screen set before it, a relative path resolves against
// the --cwd before it.
TEST(SimOptions, CursorAndRelativePathsSeeTheOptionsBeforeThem) {
  // The second --cursor replaces the first and remembers the screen in force when it was read. The
  // point 2000,2000 fits 3000x3000 but not the 800x600 that follows, so keeping that earlier size
  // with the cursor is what preserves it.
  SimOptions o;
  ASSERT_EQ(ParseSimOptions(
                {"f", "--cursor", "1,1", "--screen", "3000x3000", "--cursor", "2000,2000", "--screen", "800x600"}, o)
                .outcome,
            SimParse::Run);
  ASSERT_TRUE(o.cursor);
  EXPECT_EQ(o.cursor->at.x, 2000);
  EXPECT_EQ(o.cursor->screen, (SimOptions::Size{3000, 3000}));
  // The screen itself still follows the last option, so it can differ from the size stored with
  // the cursor. Code that places the cursor must use the stored size and not this one.
  EXPECT_EQ(o.screen, (SimOptions::Size{800, 600}));
  SimOptions p;
  ASSERT_EQ(ParseSimOptions({"f", "--cursor", "5,5", "--screen", "800x600"}, p).outcome, SimParse::Run);
  // No --screen came before this cursor, so its own size is unset even though the options as a
  // whole now hold 800x600. The unset field records that the default screen applied at that point.
  EXPECT_FALSE(p.cursor->screen);

  // Three relative paths with a change of folder between them: "a" comes before any --cwd, "b"
  // after C:\W and "c" after D:\. Each entry holds its own folder, because the single final one
  // could not tell them apart.
  SimOptions f;
  ASSERT_EQ(
      ParseSimOptions({"f", "--file", "a", "--cwd", "C:\\W", "--dir", "b", "--cwd", "D:\\", "--file", "c"}, f).outcome,
      SimParse::Run);
  ASSERT_EQ(f.files.size(), 3u);
  EXPECT_FALSE(f.files[0].cwd);
  EXPECT_EQ(f.files[1].cwd, "C:\\W");
  EXPECT_EQ(f.files[2].cwd, "D:\\");
  // The run's working folder is the last one given, whatever the files before it were tied to.
  EXPECT_EQ(f.cwd, "D:\\");
}

// The help is written from the option table: this is the text it has
// always had, byte for byte.
TEST(SimOptions, HelpIsWrittenFromTheTable) {
  // The adjacent literals join into one text, and each piece carries its own line break and column
  // padding, so a changed space fails the comparison. Adding or rewording an option in the table
  // means editing this copy in the same place and order.
  const char8_t kHelp[] =
      u8"用法：tamblo sim FILE [选项]\n"
      u8"\n"
      u8"在模拟的桌面上运行 FILE（打包好的程序，或代码页 936、UTF-8 的脚本）的主段，\n"
      u8"边运行边列出它的每一次调用和虚拟时间，最后列出运行留下的桌面。真实的桌面\n"
      u8"不受影响。每次调用列在产生它的脚本行（段、文件里的行号、行的文字）下面，\n"
      u8"程序自己的调用（启动、热键、托盘、退出）也注明；时间或上限停下运行时，最后\n"
      u8"说明它停在哪一行、在做什么（延时还剩多少、等哪个键或时间、消息框、在哪几行\n"
      u8"之间循环检查什么）。\n"
      u8"运行的开始和打包好的程序一样：文件头写着 自启动 就自己开始，\n"
      u8"否则在 0.5 秒时按它的启动热键（没有就直接开始；启动热键注册不了时不开始，\n"
      u8"并且说明）。\n"
      u8"时间到了像停止热键那样停止运行，脚本按着的键和鼠标键仍然按着（用 --press 给的\n"
      u8"Alt+P 会松开它们）。模拟的程序是 C:\\NAME.exe（NAME 取自 FILE）：它的进程在进程\n"
      u8"列表里，结束它就结束程序；相对路径相对于当前目录 C:\\。\n"
      u8"\n"
      u8"桌面：\n"
      u8"  --screen WxH                  屏幕大小（默认 1280x1024，每边 1..16384）\n"
      u8"  --paint L,T,R,B=BBGGRR        把一个矩形（不含右边和下边）涂成运行程序写法的\n"
      u8"                                颜色；超出屏幕的部分不涂\n"
      u8"  --window TITLE[@L,T,R,B]      一个顶层窗口（可以重复）\n"
      u8"  --process NAME                一个正在运行的进程（可以重复）\n"
      u8"  --file PATH, --dir PATH       一个已有的文件或目录（可以重复）\n"
      u8"  --drives LETTERS              有哪些盘（默认 C）\n"
      u8"  --cwd DIR                     当前目录，相对路径和只有通配符的路径相对于它\n"
      u8"                                （默认 C:\\）\n"
      u8"  --clipboard-held              剪贴板被别的程序占着\n"
      u8"  --mixer LEVEL | --no-mixer    主音量 0..65535，或者没有混音设备\n"
      u8"  --cursor X,Y                  光标开始的位置\n"
      u8"  --start \"YYYY-MM-DD hh:mm:ss\" 开始时的本地时间（默认 2026-01-01 00:00:00）\n"
      u8"事件（T 是虚拟的秒数）：\n"
      u8"  --press T:KEYS                按一个热键，例如 2.5:ctrl+F6 或 1:alt+p\n"
      u8"  --key T:NAME                  按下又放开一个键（当单击 看得到）\n"
      u8"  --tray-click T                左键单击托盘图标\n"
      u8"  --window-at T:TITLE[@L,T,R,B] 在 T 秒时出现一个顶层窗口\n"
      u8"  --window-gone T:TITLE         在 T 秒时关掉标题是 TITLE 的窗口\n"
      u8"  --paint-at T:L,T,R,B=BBGGRR   在 T 秒时把一个矩形涂成这个颜色\n"
      u8"                                （一个点：L,T,L+1,T+1）\n"
      u8"  --process-at T:NAME           在 T 秒时开始一个进程\n"
      u8"  --process-gone T:NAME         在 T 秒时结束这个名字的进程\n"
      u8"  --file-at T:PATH              在 T 秒时出现一个文件\n"
      u8"  --file-gone T:PATH            在 T 秒时这个文件或目录被删掉\n"
      u8"  --opens [D:]FILE=TITLE        打开文件 FILE（写法相同或只是文件名相同）时，\n"
      u8"                                D 秒后（默认 1）出现窗口 TITLE；FILE 是 .exe\n"
      u8"                                时也有它的进程\n"
      u8"  --box-open MS                 消息框和信息窗口开着 MS 毫秒（0..86400000）\n"
      u8"上限：\n"
      u8"  --time SECONDS                停止运行之前的虚拟秒数（默认 60，最多 10000000）\n"
      u8"  --wall-limit SECONDS          真实时间的上限（默认 10 秒）\n"
      u8"  --step-limit N                步数上限（默认 50000000）；一步是运行程序的一次\n"
      u8"                                消息处理：每行一次，等待时约每毫秒一次\n"
      u8"输出：\n"
      u8"  --clock                       也列出 GetTickCount、Sleep 和消息处理\n"
      u8"  --lines                       只列出执行过的行和它们的时间（行的记录），不列调用\n"
      u8"  --html OUT                    另外把运行画成一个网页 OUT：屏幕、窗口、光标的路径、\n"
      u8"                                编号的步骤、时间线和行的记录（不联网就能看）\n"
      u8"  --json                        输出 JSON 行而不是文字\n"
      u8"  --encoding ENC                按 ENC（utf-8 或 gbk）读取脚本，不自动判断\n"
      u8"\n"
      u8"退出状态：0 运行正常结束；1 运行静默中止、文件读不了或输出写不成；2 用法不对；\n"
      u8"3 到了真实时间或步数的上限，运行被停下。\n";
  // Both sides pass through U8 so that they are compared as the same string type, byte by byte.
  EXPECT_EQ(U8(SimHelp()), U8(kHelp));
}

}  // namespace
}  // namespace tamblo
