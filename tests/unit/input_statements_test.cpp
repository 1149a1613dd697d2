/*
 * Runs one script statement at a time on a simulated desktop and compares the system calls it
 * makes, in order and with their arguments, or the fields it leaves behind. The fixture's helper
 * empties the desktop's log, runs a short script around the line and keeps only the calls that
 * matter here. The cursor, windows, held keys and fields last from one run to the next within a
 * test, so the order of the checks matters.
 */
#include "actions/input_statements.h"

#include "sim_fixture.h"

namespace tamblo {
namespace {

class InputTest : public SimRunTest {
 protected:
  // Runs one statement line and returns the input calls it made, in order.
  std::vector<std::string> Calls(const std::string& line) {
    desk.ClearLog();
    // The result of Run is dropped, so a line that fails part way still yields the calls it made
    // until then.
    Run({"x", line, "结束"});
    std::vector<std::string> out;
    for (const SimCall& call : desk.Log()) {
      // Other calls are left out without notice, so a new kind of call must be added here before
      // an expectation can see it.
      if (call.name == "keybd_event" || call.name == "mouse_event" || call.name == "SetCursorPos" ||
          call.name == "GetCursorPos" || call.name == "Sleep" || call.name == "OpenClipboard" ||
          call.name == "EmptyClipboard" || call.name == "SetClipboardData" || call.name == "CloseClipboard" ||
          call.name == "FindWindowA" || call.name == "GetWindowRect")
        out.push_back(call.Text());
    }
    return out;
  }
  using Calls_t = std::vector<std::string>;
};

// Flags 2 and 4 press and release the left button, 8 and 16 the right. A double click is two such
// pairs with no Sleep between them, and a line that names no button sends nothing.
TEST_F(InputTest, MouseButtons) {
  struct Case {
    const char* line;
    std::vector<int> flags;
  } cases[] = {
      {"单击鼠标左键", {2, 4}},         {"按下鼠标左键", {2}}, {"弹起鼠标左键", {4}},  {"单击鼠标右键", {8, 16}},
      {"双击鼠标右键", {8, 16, 8, 16}}, {"按下鼠标右键", {8}}, {"弹起鼠标右键", {16}}, {"双击鼠标左键", {2, 4, 2, 4}},
      {"单击鼠标左键^x■", {2, 4}},      {"单击鼠标", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Calls_t expected;
    for (int f : c.flags) expected.push_back("mouse_event(" + std::to_string(f) + ", 0, 0, 0, 0)");
    EXPECT_EQ(Calls(c.line), expected);
  }
  EXPECT_FALSE(desk.LeftButtonDown());
  Calls("按下鼠标右键");
  EXPECT_TRUE(desk.RightButtonDown());  // stays down after the run
}

// The arguments are key code, scan code, flags and extra info; flag 2 means release. In 键盘[]]单击
// the first ] is the key name (221), so the bracket that closes the name is the second one.
TEST_F(InputTest, Keyboard) {
  const Calls_t clickA = {"keybd_event(65, 30, 0, 0)", "keybd_event(65, 30, 2, 0)"};
  struct Case {
    const char* line;
    Calls_t expected;
  } cases[] = {
      {"键盘[A]单击", clickA},
      {"键盘[A]单击^L■", clickA},
      {"键盘[CONTROL]按下", {"keybd_event(17, 29, 0, 0)"}},
      {"键盘[CONTROL]弹起", {"keybd_event(17, 29, 2, 0)"}},
      {"键盘[F10]单击", {"keybd_event(121, 68, 0, 0)", "keybd_event(121, 68, 2, 0)"}},
      {"键盘[A]", {}},
      {"键盘A单击", {}},  // no "]": no action word
      {"键盘[A]双击", {}},
      {"键盘[a]单击", {}},  // no key name: nothing is sent
      {"键盘鼠标锁定", {}},
      {"键盘[]]单击", {"keybd_event(221, 0, 0, 0)", "keybd_event(221, 0, 2, 0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Calls(c.line), c.expected);
  }
}

TEST_F(InputTest, KeyboardLeavesKeysDownAcrossRuns) {
  Calls("键盘[SHIFT]按下");
  EXPECT_TRUE(desk.KeyDownState(16));
  Calls("键盘[SHIFT]弹起");
  EXPECT_FALSE(desk.KeyDownState(16));
}

TEST_F(InputTest, CursorMoves) {
  EXPECT_EQ(Calls("鼠标移至[X100Y200]"), Calls_t({"SetCursorPos(100, 200)"}));
  EXPECT_EQ(Calls("鼠标移至[100Y200]"), Calls_t({"SetCursorPos(0, 200)"}));
  EXPECT_EQ(Calls("鼠标移至[X-5Y99999]"), Calls_t({"SetCursorPos(-5, 99999)"}));
  EXPECT_EQ(desk.Cursor().x, 0);  // the desktop clips
  EXPECT_EQ(desk.Cursor().y, 1023);
  Calls("鼠标移至[X300Y300]");
  // The cursor is read before the argument is parsed.
  EXPECT_EQ(Calls("鼠标偏移[X-10Y5]"), Calls_t({"GetCursorPos()", "SetCursorPos(290, 305)"}));
  EXPECT_EQ(Calls("鼠标偏移[X0Y0]"), Calls_t({"GetCursorPos()", "SetCursorPos(290, 305)"}));
  // A lowercase y does not separate the numbers, so the parse fails after the cursor was read and
  // before it is moved.
  EXPECT_EQ(Calls("鼠标偏移[X1y1]"), Calls_t({"GetCursorPos()"}));
  ExpectErrorCleanUp();
}

TEST_F(InputTest, LocateWindow) {
  desk.AddWindow("记事本", {40, 50, 400, 300});
  desk.AddWindow("", {7, 8, 9, 9});
  desk.AddWindow("far", {10000, 20, 10100, 40});
  EXPECT_EQ(Calls("定位窗口[记事本]"),
            Calls_t({"FindWindowA(NULL, \"记事本\") -> 131072", "FindWindowA(NULL, \"记事本\") -> 131072",
                     "GetWindowRect(131072)", "SetCursorPos(40, 50)"}));
  EXPECT_EQ(fields.LocatedLeft, 40);
  EXPECT_EQ(fields.LocatedTop, 50);
  // An empty title finds the window whose title is empty.
  Calls("定位窗口[]");
  EXPECT_EQ(desk.Cursor().x, 7);
  // No window: both fields 10000, no move.
  EXPECT_EQ(Calls("定位窗口[none]").size(), 2u);
  EXPECT_EQ(fields.LocatedLeft, 10000);
  EXPECT_EQ(fields.LocatedTop, 10000);
  // A left edge of exactly 10000 looks like "not found".
  Calls_t far = Calls("定位窗口[far]");
  // Two lookups and the rectangle, but no move. The top field still gets the real 20, so a left
  // field of 10000 is enough to stop the move.
  EXPECT_EQ(far.size(), 3u);
  EXPECT_EQ(fields.LocatedTop, 20);
  // The title is looked up as Windows does, without regard to the case of letters.
  desk.AddWindow("Untitled - Notepad", {60, 70, 200, 200});
  EXPECT_EQ(Calls("定位窗口[UNTITLED - NOTEPAD]").back(), "SetCursorPos(60, 70)");
  // Gone after both lookups, before its rectangle was read: not found, no move to (0, 0).
  const WindowHandle vanishing = desk.AddWindow("vanishing", {300, 310, 400, 400});
  desk.VanishAfterLookups(vanishing, 2);
  EXPECT_EQ(Calls("定位窗口[vanishing]"), Calls_t({"FindWindowA(NULL, \"vanishing\") -> " + std::to_string(vanishing),
                                                   "FindWindowA(NULL, \"vanishing\") -> " + std::to_string(vanishing),
                                                   "GetWindowRect(" + std::to_string(vanishing) + ")"}));
  EXPECT_EQ(fields.LocatedLeft, 10000);
  EXPECT_EQ(fields.LocatedTop, 10000);
}

// Kinds 0 and 1 are the smaller x and y, 2 and 3 the larger, whichever corner comes first: H300
// and J100 give 100 for kind 0 and 300 for kind 2.
TEST_F(InputTest, RangeBound) {
  EXPECT_EQ(RangeBound("H300I400J100K200", 0), 100);
  EXPECT_EQ(RangeBound("H300I400J100K200", 1), 200);
  EXPECT_EQ(RangeBound("H300I400J100K200", 2), 300);
  EXPECT_EQ(RangeBound("H300I400J100K200", 3), 400);
  EXPECT_EQ(RangeBound("5I6J7K8", 0), 5);  // no "H": the text before "I"
  // Every number is converted whatever the kind.
  for (int kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    EXPECT_THROW(RangeBound("H1I2J3Kx", kind), ConversionError);
    EXPECT_THROW(RangeBound("H1I2J3", kind), ConversionError);
  }
}

// The corners are sorted and clipped to the screen box: x from 1500 to 2500 becomes 1500 to 1999,
// and -50 to 0 leaves only 0.
TEST_F(InputTest, RangeChoosesInsideTheRectangleAndTheScreenBox) {
  struct Case {
    const char* line;
    int xlo, xhi, ylo, yhi;
  } cases[] = {
      {"范围(H100I200J300K400)", 100, 300, 200, 400},
      {"范围(H300I400J100K200)", 100, 300, 200, 400},
      {"范围(H100I100J100K100)", 100, 100, 100, 100},
      {"范围(H1500I0J2500K10)", 1500, 1999, 0, 10},
      {"范围(H-50I-50J0K0)", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    for (int i = 0; i < 40; ++i) {
      desk.Sleep(1);  // a new seed each time
      Calls(c.line);
      EXPECT_GE(fields.RangePointX, c.xlo);
      EXPECT_LE(fields.RangePointX, c.xhi);
      EXPECT_GE(fields.RangePointY, c.ylo);
      EXPECT_LE(fields.RangePointY, c.yhi);
    }
  }
  // Over many draws the whole clipped range is reached, bounds included.
  std::set<int> seen;
  for (int i = 0; i < 400; ++i) {
    desk.Sleep(1);
    Calls("范围(H1995I0J2500K0)");
    seen.insert(fields.RangePointX);
  }
  EXPECT_EQ(seen, std::set<int>({1995, 1996, 1997, 1998, 1999}));
}

// The first two lines leave no point after clipping: x starts at 2000, past 1999, and y runs from
// -9 to -1, below 0. The third lacks K and the fourth has a letter for a number.
TEST_F(InputTest, RangeWithNoPointOrBadNumbersTakesTheErrorPath) {
  for (const char* line : {"范围(H2000I0J2500K10)", "范围(H0I-9J10K-1)", "范围(H1I2J3)", "范围(HaI2J3K4)"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(Run({"x", line, "结束"}));
    ExpectErrorCleanUp();
  }
}

TEST_F(InputTest, TypeTextThroughTheClipboard) {
  WindowHandle edit = desk.AddWindow("edit", {0, 0, 100, 100}, true);
  desk.SetFocus(edit);
  // The clipboard is emptied in one open and close, then opened again and filled. Control (17)
  // goes down before V (86) and comes up last, with a sleep of 100 on both sides of V.
  const Calls_t expected = {
      "OpenClipboard(65552)",      "EmptyClipboard()",          "CloseClipboard()",
      "OpenClipboard(65552)",      "EmptyClipboard()",          "SetClipboardData(CF_TEXT, \"你好abc\")",
      "CloseClipboard()",          "keybd_event(17, 29, 0, 0)", "Sleep(100)",
      "keybd_event(86, 47, 0, 0)", "keybd_event(86, 47, 2, 0)", "Sleep(100)",
      "keybd_event(17, 29, 2, 0)"};
  const uint64_t before = desk.Now();
  EXPECT_EQ(Calls("输入文字[你好abc]"), expected);
  EXPECT_EQ(desk.Now() - before, 200u);
  EXPECT_EQ(desk.ClipboardText(), "你好abc");
  EXPECT_EQ(desk.Window(edit)->text, "你好abc");
  EXPECT_FALSE(desk.KeyDownState(0x11));
  // An empty text still clears the clipboard and sends the keys.
  Calls_t empty = Calls("输入文字[]");
  EXPECT_EQ(empty.size(), expected.size());
  EXPECT_EQ(desk.ClipboardText(), "");
}

// The first open fails and ends the run, so no paste keys go out to insert whatever the clipboard
// holds.
TEST_F(InputTest, TypeTextWithTheClipboardHeldElsewhereSendsNoKey) {
  desk.HoldClipboardElsewhere(true);
  EXPECT_EQ(Calls("输入文字[abc]"), Calls_t({"OpenClipboard(65552)"}));
  ExpectErrorCleanUp();
}

// Shift is held across the B statement only, so A arrives as a lowercase letter and 7 as a digit.
TEST_F(InputTest, KeysTypeIntoTheFocusedWindow) {
  WindowHandle edit = desk.AddWindow("edit", {0, 0, 100, 100}, true);
  desk.SetFocus(edit);
  Run({"x", "键盘[A]单击", "键盘[SHIFT]按下", "键盘[B]单击", "键盘[SHIFT]弹起", "键盘[7]单击", "结束"});
  EXPECT_EQ(desk.Window(edit)->text, "aB7");
}

}  // namespace
}  // namespace tamblo
