// sim --html: the page draws the run it was given, escapes every text from
// the script, and stays small for a run of millions of steps.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "tools/cli/sim_html.h"
#include "tool_fixture.h"
#include "tools/os/tool_error.h"

namespace tamblo {
namespace {

class SimHtmlTest : public ToolDirTest {
 protected:
  int Status(const std::string& args) { return Tool(args).status; }
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(HtmlEscaped, WritesTheFiveCharactersAsReferences) {
  EXPECT_EQ(HtmlEscaped("<a href=\"x\">&'</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;");
  EXPECT_EQ(HtmlEscaped(U8(u8"鼠标移至[X1Y2]")), U8(u8"鼠标移至[X1Y2]"));
}

// The demo's square: the path goes round it twice, each step labelled with
// the line that moved the cursor there.
TEST_F(SimHtmlTest, TheDemoPageDrawsTheSquare) {
  ASSERT_EQ(Status("sim '" TAMBLO_SOURCE_DIR "/examples/demo.txt' --html demo.html"), 0);
  const std::string page = Read("demo.html");
  EXPECT_NE(page.find("points=\"0,0 400,300 600,300 600,450 400,450 400,300 600,300 600,450 400,450 400,300"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find(U8(u8"data-n=\"3\" data-detail=\"3  0.300 s  移动\n第 9 行 [Tamblo演示] 鼠标偏移[X0Y150]\n"
                         u8"SetCursorPos(600, 450)\"")),
            std::string::npos)
      << page;
  // Keys pressed by the sub-script, on the timeline too.
  EXPECT_NE(page.find(U8(u8"第 23 行 [打字]（第 2 层）键盘[RETURN]单击")), std::string::npos);
  EXPECT_EQ(Count(page, "<circle class=\"press\""), 4u) << page;  // Ctrl and V of the paste, RETURN, A
  // The line log beside it, in order.
  EXPECT_LT(page.find(U8(u8"<li>0.100 s  第 6 行")), page.find(U8(u8"<li>1.700 s  第 16 行")));
  // Self-contained: no address of the network.
  EXPECT_EQ(page.find("http:"), page.find("http://www.w3.org/2000/svg"));
  EXPECT_EQ(page.find("https:"), std::string::npos);
}

// Every text from the script or the scenario is escaped: a line holding
// <script> shows as text, and the page holds only its own script.
TEST_F(SimHtmlTest, ScriptTextsAreEscaped) {
  Write("x.txt", U8(u8"[自启动]<CTRL+F6>\n<b>段&\n第一行\n鼠标移至[X5Y5]\n弹出气泡[<script>alert(1)</script>\"']\n"
                    u8"鼠标移至[X50Y50]\n结束\n"));
  ASSERT_EQ(Status(U8(u8"sim x.txt --time 2 --window '<i>窗口</i>@10,10,200,100' --html x.html")), 0);
  const std::string page = Read("x.html");
  EXPECT_EQ(Count(page, "<script"), 1u) << page;
  EXPECT_EQ(page.find("<b>"), std::string::npos) << page;
  EXPECT_EQ(page.find("<i>"), std::string::npos) << page;
  EXPECT_NE(page.find(U8(u8"弹出气泡[&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;]")), std::string::npos) << page;
  EXPECT_NE(page.find(U8(u8"[&lt;b&gt;段&amp;]")), std::string::npos) << page;
  EXPECT_NE(page.find(U8(u8"&lt;i&gt;窗口&lt;/i&gt;")), std::string::npos) << page;
}

// A loop that moves the cursor without end: over a million steps, a page
// of bounded size that says what it left out.
TEST_F(SimHtmlTest, MillionsOfStepsMakeABoundedPage) {
  Write("l.txt", U8(u8"[自启动]<CTRL+F6>\n圈\n第一行\n：a\n鼠标移至[X1Y2]\n鼠标移至[X3Y4]\n跳到标签[a]\n结束\n"));
  ASSERT_EQ(Status("sim l.txt --step-limit 5000000 --wall-limit 60 --html l.html"), 3);
  const std::string page = Read("l.html");
  EXPECT_LT(page.size(), 3u * 1024 * 1024);
  EXPECT_EQ(Count(page, "<g class=\"step"), SimHtmlRecorder::kMaxSteps);
  const size_t note = page.find("id=\"left-out\">");
  ASSERT_NE(note, std::string::npos);
  // More than a million steps were left out, and the page says how many.
  const std::string said = page.substr(note, page.find("</p>", note) - note);
  const size_t number = said.find(U8(u8"还有 ")) + U8(u8"还有 ").size();
  EXPECT_GT(std::stoull(said.substr(number)), 1'000'000u) << said;
}

}  // namespace
}  // namespace tamblo
