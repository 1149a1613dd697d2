// The language server as a client meets it: in process, message by
// message, and as the `tamblo lsp` process on pipes, with framing, bad
// input, a 10 MB document and the exit status.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tools/cli/help.h"
#include "tools/input/encoding.h"
#include "tools/lsp/server.h"
#include "tools/os/tool_error.h"

namespace tamblo {
namespace {

using json = nlohmann::json;

const std::string kUri = "file:///work/a.txt";

json Request(int id, const std::string& method, json params) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}
json Notify(const std::string& method, json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}
json At(int line, int character) {
  return {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", line}, {"character", character}}}};
}

// A client of a Server in this process.
class Session {
 public:
  explicit Session(bool utf8 = false, bool snippets = false) {
    json caps = {{"textDocument", {{"completion", {{"completionItem", {{"snippetSupport", snippets}}}}}}}};
    if (utf8) caps["general"] = {{"positionEncodings", {"utf-8", "utf-16"}}};
    initialize = Call(Request(1, "initialize", {{"capabilities", caps}}));
    Send(Notify("initialized", json::object()));
  }
  std::vector<json> Send(const json& message) { return SendText(message.dump()); }
  std::vector<json> SendText(const std::string& body) {
    std::vector<std::string> out;
    server.Handle(body, out);
    std::vector<json> parsed;
    for (const std::string& o : out) parsed.push_back(json::parse(o));
    return parsed;
  }
  // The one answer to a request.
  json Call(const json& request) {
    const std::vector<json> out = Send(request);
    EXPECT_EQ(out.size(), 1u) << request.dump();
    return out.empty() ? json() : out[0];
  }
  // Opens (or replaces) the document; its published diagnostics.
  json Open(const std::string& text) {
    const std::vector<json> out =
        Send(Notify("textDocument/didOpen",
                    {{"textDocument", {{"uri", kUri}, {"languageId", "tamblo"}, {"version", 1}, {"text", text}}}}));
    EXPECT_EQ(out.size(), 1u);
    return out.empty() ? json() : out[0]["params"]["diagnostics"];
  }
  json Change(const json& changes) {
    const std::vector<json> out = Send(Notify(
        "textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 2}}}, {"contentChanges", changes}}));
    EXPECT_EQ(out.size(), 1u);
    return out.empty() ? json() : out[0]["params"]["diagnostics"];
  }
  json Result(const std::string& method, json params) {
    return Call(Request(++id, method, std::move(params)))["result"];
  }

  Server server;
  json initialize;
  int id = 100;
};

// "CODE@LINE" of each diagnostic, 1-based lines as `tamblo check` writes them.
std::vector<std::string> CodesAt(const json& diagnostics) {
  std::vector<std::string> out;
  for (const json& d : diagnostics)
    out.push_back(d.value("code", std::string()) + "@" + std::to_string(d["range"]["start"]["line"].get<int>() + 1));
  return out;
}

// Lines of one script, joined with CR LF, as UTF-8.
std::string Script(std::initializer_list<const char8_t*> lines) {
  std::string out;
  for (const char8_t* l : lines) out += U8(l) + "\r\n";
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// `tamblo check FILE`: "CODE@LINE" of each finding line.
std::vector<std::string> CheckCodes(const std::string& path) {
  FILE* p = popen(("'" TAMBLO_TOOL_PATH "' check '" + path + "'").c_str(), "r");
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  std::vector<std::string> codes;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(path + ":", 0) != 0) continue;
    const std::string rest = line.substr(path.size() + 1);
    const size_t colon = rest.find(':');
    const size_t t = rest.find(" T");
    codes.push_back(rest.substr(t + 1, 4) + "@" + rest.substr(0, colon));
  }
  return codes;
}

TEST(LspTest, InitializeAnswersCapabilitiesInTheClientsUnits) {
  Session utf16;
  const json& caps = utf16.initialize["result"]["capabilities"];
  EXPECT_EQ(caps["positionEncoding"], "utf-16");
  EXPECT_EQ(caps["textDocumentSync"]["change"], 2);
  for (const char* provider : {"hoverProvider", "completionProvider", "definitionProvider", "referencesProvider",
                               "documentSymbolProvider", "foldingRangeProvider", "codeActionProvider"}) {
    SCOPED_TRACE(provider);
    EXPECT_TRUE(caps.contains(provider));
  }
  Session utf8(true);
  EXPECT_EQ(utf8.initialize["result"]["capabilities"]["positionEncoding"], "utf-8");
}

// The example of traps: the same findings as `tamblo check`, at the same
// lines, whether the file is code page 936 or UTF-8 (the editor reads the
// file and sends its text).
TEST(LspTest, DiagnosticsAreTheFindingsOfCheckForBothEncodings) {
  const std::string utf8 = ReadFile(TAMBLO_SOURCE_DIR "/examples/traps.txt");
  ASSERT_FALSE(utf8.empty());
  std::string gbk;
  size_t bad;
  ASSERT_TRUE(Utf8ToGbk(utf8, gbk, bad));
  char dir[] = "/tmp/lsp_test_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string gbkPath = std::string(dir) + "/traps936.txt";
  std::ofstream(gbkPath, std::ios::binary) << gbk;
  const std::vector<std::string> check = CheckCodes(TAMBLO_SOURCE_DIR "/examples/traps.txt");
  ASSERT_GT(check.size(), 5u);
  EXPECT_EQ(CheckCodes(gbkPath), check);
  for (const std::string& text : {utf8, GbkToUtf8(ReadFile(gbkPath))}) {
    Session s;
    const json diagnostics = s.Open(text);
    EXPECT_EQ(CodesAt(diagnostics), check);
    for (const json& d : diagnostics) {
      EXPECT_TRUE(d["codeDescription"]["href"].get<std::string>().ends_with(d["code"].get<std::string>()));
      EXPECT_GE(d["severity"].get<int>(), 1);
    }
    // 键盘[ESC]单击: the key name's own characters, counted in UTF-16
    // (键盘[ is 3 of them; 5 bytes in code page 936, 7 in UTF-8).
    bool key = false;
    for (const json& d : diagnostics) {
      if (d["code"] != "T040") continue;
      key = true;
      EXPECT_EQ(d["range"]["start"]["character"], 3);
      EXPECT_EQ(d["range"]["end"]["character"], 6);
    }
    EXPECT_TRUE(key);
  }
  std::remove(gbkPath.c_str());
  rmdir(dir);
}

// A code page 936 file that the editor read as UTF-8 (its Chinese turned
// into U+FFFD) is named as such, at the first line that lost characters.
TEST(LspTest, AFileReadInTheWrongEncodingIsSaidToBeSo) {
  Session s;
  const json clean = s.Open(Script({u8"[F5]<F6>", u8"主", u8"x", u8"结束"}));
  for (const json& d : clean) EXPECT_TRUE(d.contains("code")) << d.dump();
  // The line is counted as the package counts lines, whatever ends them.
  struct Case {
    const char* name;
    std::string text;
    int line;
  };
  const std::string lostChars = U8(u8"\uFFFD\uFFFD");
  const Case cases[] = {
      {"CR LF", "[F5]<F6>\r\n" + lostChars + "\r\nx\r\n" + lostChars + "\r\n", 1},
      {"lone CR", "[F5]<F6>\r\xE4\xB8\xBB\rx\r" + lostChars + "\r\xE7\xBB\x93\xE6\x9D\x9F\r", 3},
      {"mixed", "[F5]<F6>\n\xE4\xB8\xBB\r\nx\r" + lostChars + "\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const json lost = s.Open(c.text);
    ASSERT_FALSE(lost.empty());
    EXPECT_FALSE(lost[0].contains("code"));
    EXPECT_EQ(lost[0]["range"]["start"]["line"], c.line);
    EXPECT_NE(lost[0]["message"].get<std::string>().find("GBK"), std::string::npos);
  }
}

// A character outside the BMP (two UTF-16 units, four UTF-8 bytes, no code
// page 936 form) in the bytes a finding quotes.
TEST(LspTest, PositionsCountTheClientsUnits) {
  const std::string text = Script({u8"[F5]<F6>", u8"主", u8"// 首行", u8"键盘[😀ESC]单击", u8"延时[😀]秒", u8"结束"});
  struct Case {
    bool utf8;
    int keyFrom, keyTo;      // 😀ESC on line 3, which is no key name
    int delayFrom, delayTo;  // 😀 on line 4
  };
  for (const Case c : {Case{false, 3, 8, 3, 5}, Case{true, 7, 14, 7, 11}}) {
    SCOPED_TRACE(c.utf8 ? "utf-8" : "utf-16");
    Session s(c.utf8);
    const json diagnostics = s.Open(text);
    int seen = 0;
    for (const json& d : diagnostics) {
      const int line = d["range"]["start"]["line"];
      if (line == 3 && d["code"] == "T040") {
        ++seen;
        EXPECT_EQ(d["range"]["start"]["character"], c.keyFrom);
        EXPECT_EQ(d["range"]["end"]["character"], c.keyTo);
      }
      if (line == 4 && d["code"] == "T021") {
        ++seen;
        EXPECT_EQ(d["range"]["start"]["character"], c.delayFrom);
        EXPECT_EQ(d["range"]["end"]["character"], c.delayTo);
      }
    }
    EXPECT_EQ(seen, 2) << diagnostics.dump();
    // A change at a position in the same units: ESC becomes ESCAPE.
    const json after = s.Change(json::array(
        {{{"range",
           {{"start", {{"line", 3}, {"character", c.keyFrom}}}, {"end", {{"line", 3}, {"character", c.keyTo}}}}},
          {"text", "ESCAPE"}}}));
    for (const json& d : after) EXPECT_FALSE(d["code"] == "T040" && d["range"]["start"]["line"] == 3) << d.dump();
    // Hover on the key name, inside it by the same count.
    const json hover = s.Result("textDocument/hover", At(3, c.keyFrom + 1));
    EXPECT_NE(hover["contents"]["value"].get<std::string>().find("ESCAPE"), std::string::npos);
  }
}

const char8_t* const kScript[] = {
    u8"[CTRL+F5]<CTRL+F6>",                                // 0
    u8"主",                                                // 1
    u8"// 首行 T020",                                      // 2
    u8"延时[500]毫秒",                                     // 3
    u8"：开始",                                            // 4
    u8"键盘[A]单击",                                       // 5
    u8"运行脚本[子]",                                      // 6
    u8"当<符合条件>点坐标(X10Y20){0000FF}跳到标签[开始]",  // 7
    u8"范围(H100I100J300K200)",                            // 8
    u8"鼠标移至[X100Y200]^归位■",                          // 9
    u8"跳到标签[开始]",                                    // 10
    u8"结束",                                              // 11
    u8"子",                                                // 12
    u8"弹出气泡[在子脚本里]",                              // 13
    u8"运行脚本[子]",                                      // 14
    u8"结束",                                              // 15
};
std::string MainScript() {
  std::string out;
  for (const char8_t* l : kScript) out += U8(l) + "\n";
  return out;
}

TEST(LspTest, HoverShowsTheEntryOrWhatTheArgumentMeans) {
  Session s;
  s.Open(MainScript());
  const Reference reference = ParseReference(ReferenceText());
  struct Case {
    int line, character;
    const char8_t* shows;  // a piece of the hover's text
  };
  const Case cases[] = {
      {3, 1, u8"### 延时"},         {5, 3, u8"虚拟键码 65"},
      {6, 6, u8"段“子”在第 13 行"}, {7, 20, u8"红色，RGB(255, 0, 0)"},
      {7, 15, u8"x = 10，y = 20"},  {8, 6, u8"左 100，上 100，右 300，下 200"},
      {9, 8, u8"x = 100，y = 200"}, {10, 6, u8"标签“开始”在第 5 行"},
      {7, 27, u8"### 动作词"},      {2, 8, u8"### T020"},
      {4, 1, u8"### 标签"},         {0, 3, u8"### 文件头"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.character));
    const json hover = s.Result("textDocument/hover", At(c.line, c.character));
    ASSERT_TRUE(hover.is_object()) << hover.dump();
    EXPECT_EQ(hover["contents"]["kind"], "markdown");
    EXPECT_NE(hover["contents"]["value"].get<std::string>().find(U8(c.shows)), std::string::npos)
        << hover["contents"]["value"].get<std::string>();
  }
  // The keyword's hover is its reference entry, as the reference holds it.
  const ReferenceEntry* delay = FindReferenceEntry(reference, U8(u8"延时"));
  ASSERT_NE(delay, nullptr);
  EXPECT_EQ(s.Result("textDocument/hover", At(3, 0))["contents"]["value"], delay->text);
  // Past the end: nothing, and no error.
  EXPECT_TRUE(s.Result("textDocument/hover", At(500, 3)).is_null());
  EXPECT_TRUE(s.Result("textDocument/hover", At(3, 100000)).is_object());
}

TEST(LspTest, CompletionOffersWhatFitsWhereTheCursorIs) {
  struct Case {
    const char8_t* line;  // the cursor at its end
    const char8_t* offered;
    const char8_t* notOffered;
  };
  const Case cases[] = {
      {u8"键盘[", u8"ESCAPE", u8"延时"},
      {u8"键盘[F", u8"F5", u8"anykey"},
      {u8"键盘[A]", u8"按下", u8"ESCAPE"},
      {u8"标题窗口[记事本]", u8"最小化", u8"按下"},
      {u8"运行脚本[", u8"子", u8"主"},
      {u8"跳到标签[", u8"开始", u8"子"},
      {u8"当单击(F9)", u8"停止脚本运行", u8"ESCAPE"},
      {u8"当单击(", u8"anykey", u8"延时"},
      {u8"当<", u8"符合条件", u8"存在进程"},
      {u8"当<符合条件>", u8"存在进程", u8"符合条件"},
      {u8"增大音量[", u8"中", u8"ESCAPE"},
      {u8"延", u8"延时", u8"ESCAPE"},
      {u8"", u8"鼠标移至", u8"F5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(reinterpret_cast<const char*>(c.line));
    std::string text = MainScript();
    // The line under test replaces line 10 of the main section.
    const std::string old = U8(u8"跳到标签[开始]\n");
    text.replace(text.rfind(old), old.size(), U8(c.line) + "\n");
    Session s;
    s.Open(text);
    // UTF-16 units of the line: every character here is in the BMP.
    int units = 0;
    for (unsigned char b : U8(c.line)) units += (b & 0xC0) != 0x80;
    const json result = s.Result("textDocument/completion", At(10, units));
    std::vector<std::string> labels;
    for (const json& item : result["items"]) labels.push_back(item["label"]);
    EXPECT_NE(std::find(labels.begin(), labels.end(), U8(c.offered)), labels.end());
    EXPECT_EQ(std::find(labels.begin(), labels.end(), U8(c.notOffered)), labels.end());
  }
  // On line 1 the header forms, and inside its brackets modifiers and keys.
  Session s;
  s.Open(U8(u8"[\n主\n结束\n"));
  std::vector<std::string> labels;
  const json header = s.Result("textDocument/completion", At(0, 1));
  for (const json& item : header["items"]) labels.push_back(item["label"]);
  for (const char8_t* want : {u8"CTRL+", u8"自启动", u8"F5"}) {
    EXPECT_NE(std::find(labels.begin(), labels.end(), U8(want)), labels.end()) << reinterpret_cast<const char*>(want);
  }
}

TEST(LspTest, KeywordCompletionIsASnippetOfTheExampleWhenTheClientTakesSnippets) {
  for (const bool snippets : {false, true}) {
    SCOPED_TRACE(snippets);
    Session s(false, snippets);
    s.Open(U8(u8"[F5]<F6>\n主\nx\n\n结束\n"));
    const json items = s.Result("textDocument/completion", At(3, 0))["items"];
    bool delay = false;
    for (const json& item : items) {
      if (item["label"] != U8(u8"延时")) continue;
      delay = true;
      EXPECT_EQ(item["textEdit"]["newText"], snippets ? U8(u8"延时[${1:500}]毫秒$0") : U8(u8"延时[500]毫秒"));
      EXPECT_EQ(item.value("insertTextFormat", 1), snippets ? 2 : 1);
    }
    EXPECT_TRUE(delay);
  }
}

TEST(LspTest, DefinitionReferencesSymbolsAndFolding) {
  Session s;
  s.Open(MainScript());
  struct Case {
    int line, character;
    int target;  // -1: no definition
  };
  for (const Case c : {Case{10, 6, 4}, Case{7, 31, 4}, Case{6, 6, 12}, Case{14, 6, 12}, Case{3, 1, -1}}) {
    SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.character));
    const json location = s.Result("textDocument/definition", At(c.line, c.character));
    if (c.target < 0) {
      EXPECT_TRUE(location.is_null());
      continue;
    }
    EXPECT_EQ(location["uri"], kUri);
    EXPECT_EQ(location["range"]["start"]["line"], c.target);
  }
  const auto lines = [](const json& locations) {
    std::vector<int> out;
    for (const json& l : locations) out.push_back(l["range"]["start"]["line"]);
    return out;
  };
  json params = At(6, 6);
  params["context"] = {{"includeDeclaration", true}};
  EXPECT_EQ(lines(s.Result("textDocument/references", params)), (std::vector<int>{12, 6, 14}));
  params = At(4, 1);  // on the label line itself
  params["context"] = {{"includeDeclaration", false}};
  EXPECT_EQ(lines(s.Result("textDocument/references", params)), (std::vector<int>{7, 10}));

  const json symbols = s.Result("textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}});
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_EQ(symbols[0]["name"], U8(u8"主"));
  EXPECT_EQ(symbols[0]["range"]["end"]["line"], 11);
  std::vector<std::string> labels;
  for (const json& c : symbols[0]["children"]) labels.push_back(c["name"]);
  EXPECT_EQ(labels, (std::vector<std::string>{U8(u8"开始"), U8(u8"归位")}));
  EXPECT_EQ(symbols[1]["name"], U8(u8"子"));
  const json folds = s.Result("textDocument/foldingRange", {{"textDocument", {{"uri", kUri}}}});
  ASSERT_EQ(folds.size(), 2u);
  EXPECT_EQ(folds[0]["startLine"], 1);
  EXPECT_EQ(folds[0]["endLine"], 11);
  EXPECT_EQ(folds[1]["startLine"], 12);
  EXPECT_EQ(folds[1]["endLine"], 15);
}

// Each fix, applied as the client would, makes its finding go away.
TEST(LspTest, CodeActionsFixTheirFinding) {
  struct Case {
    int line;
    const char8_t* before;
    const char* code;
    const char8_t* after;  // the line once fixed
  };
  const Case cases[] = {
      {5, u8" 结束", "T001", u8"结束"},
      {0, u8"[CTRL+F5]<ctrl+F6>", "T041", u8"[CTRL+F5]<CTRL+F6>"},
      {0, u8"[shift+F5]<CTRL+F6>", "T041", u8"[SHIFT+F5]<CTRL+F6>"},
      {3, u8"延时[2] 秒", "T020", u8"延时[2]秒"},
      {3, u8"延时[2]毫秒 ", "T020", u8"延时[2]毫秒"},
      {3, u8"键盘[ESC]单击", "T040", u8"键盘[ESCAPE]单击"},
      {3, u8"键盘[f5]单击", "T040", u8"键盘[F5]单击"},
      {3, u8"鼠标移至[X100y200]", "T055", u8"鼠标移至[X100Y200]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(reinterpret_cast<const char*>(c.before));
    std::vector<std::string> lines = {"[CTRL+F5]<CTRL+F6>", U8(u8"主"),          U8(u8"// 首行"),
                                      U8(u8"弹出气泡[x]"),  U8(u8"弹出气泡[y]"), U8(u8"结束")};
    lines[static_cast<size_t>(c.line)] = U8(c.before);
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    Session s;
    const json diagnostics = s.Open(text);
    const json actions = s.Result(
        "textDocument/codeAction",
        {{"textDocument", {{"uri", kUri}}},
         {"range", {{"start", {{"line", c.line}, {"character", 0}}}, {"end", {{"line", c.line}, {"character", 0}}}}},
         {"context", {{"diagnostics", diagnostics}}}});
    ASSERT_EQ(actions.size(), 1u) << actions.dump();
    EXPECT_EQ(actions[0]["kind"], "quickfix");
    EXPECT_EQ(actions[0]["diagnostics"][0]["code"], c.code);
    const json edits = actions[0]["edit"]["changes"][kUri];
    ASSERT_EQ(edits.size(), 1u);
    const json after = s.Change(json::array({{{"range", edits[0]["range"]}, {"text", edits[0]["newText"]}}}));
    for (const json& d : after) EXPECT_FALSE(d["code"] == c.code && d["range"]["start"]["line"] == c.line) << d.dump();
    // The edit, applied to the line by its UTF-16 units (all in the BMP here), makes the line expected.
    const int from = edits[0]["range"]["start"]["character"], to = edits[0]["range"]["end"]["character"];
    const auto byteOf = [](const std::string& line, int units) {
      size_t i = 0;
      for (int u = 0; i < line.size() && u < units; ++u) {
        const auto b = static_cast<unsigned char>(line[i]);
        i += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      }
      return i;
    };
    std::string line = lines[static_cast<size_t>(c.line)];
    const size_t a = byteOf(line, from), b = byteOf(line, to);
    line.replace(a, b - a, edits[0]["newText"].get<std::string>());
    EXPECT_EQ(line, U8(c.after));
  }
}

TEST(LspTest, BadMessagesGetErrorAnswersAndTheServerGoesOn) {
  Session s;
  struct Case {
    const char* body;
    int code;  // 0: no answer (a notification)
  };
  const Case cases[] = {
      {"{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":", -32700},
      {"[1,2,3]", -32600},
      {"{\"jsonrpc\":\"2.0\",\"id\":{\"a\":1},\"method\":\"textDocument/hover\"}", -32600},
      {"{\"jsonrpc\":\"2.0\",\"id\":6,\"method\":\"no/such/method\",\"params\":{}}", -32601},
      {"{\"jsonrpc\":\"2.0\",\"method\":\"no/such/notification\",\"params\":{}}", 0},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"textDocument/hover\",\"params\":{\"textDocument\":{\"uri\":1}}}",
       -32602},
      {"{\"jsonrpc\":\"2.0\",\"id\":8,\"method\":\"textDocument/hover\",\"params\":{\"textDocument\":{\"uri\":\"file://"
       "/"
       "never-opened\"},\"position\":{\"line\":0,\"character\":0}}}",
       -32602},
      {"{\"jsonrpc\":\"2.0\",\"id\":9,\"method\":\"initialize\",\"params\":{}}", -32600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const std::vector<json> out = s.SendText(c.body);
    if (c.code == 0) {
      EXPECT_TRUE(out.empty());
      continue;
    }
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["error"]["code"], c.code);
  }
  // Still serving.
  s.Open(MainScript());
  EXPECT_TRUE(s.Result("textDocument/hover", At(3, 0)).is_object());
  // Before initialize, and after shutdown, requests are refused.
  Server fresh;
  std::vector<std::string> out;
  fresh.Handle(Request(1, "textDocument/hover", At(0, 0)).dump(), out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(json::parse(out[0])["error"]["code"], -32002);
  // shutdown is a request: sent as a notification it shuts nothing down.
  EXPECT_TRUE(s.Send(Notify("shutdown", nullptr)).empty());
  EXPECT_TRUE(s.Result("textDocument/hover", At(3, 0)).is_object());
  EXPECT_TRUE(s.Call(Request(50, "shutdown", nullptr))["result"].is_null());
  EXPECT_EQ(s.Call(Request(51, "textDocument/hover", At(3, 0)))["error"]["code"], -32600);
  EXPECT_FALSE(s.server.Exited());
  EXPECT_TRUE(s.Send(Notify("exit", nullptr)).empty());
  EXPECT_TRUE(s.server.Exited());
  EXPECT_EQ(s.server.ExitCode(), 0);
}

// A change whose range lies past the end lands at the end of the text.
// A value nested a million deep (2 MB, well under the message limit) as the
// id or the params is refused with an answer, not a crash.
TEST(LspTest, DeeplyNestedValuesAreRefusedNotFollowed) {
  Session s;
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  const struct {
    const char* name;
    std::string body;
    int code;
  } cases[] = {
      {"id", "{\"jsonrpc\":\"2.0\",\"id\":" + deep + ",\"method\":\"textDocument/hover\"}", -32600},
      {"params", "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"textDocument/hover\",\"params\":" + deep + "}", -32602},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<json> out = s.SendText(c.body);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["error"]["code"], c.code);
  }
  // A notification with such params needs no answer and gets none.
  EXPECT_TRUE(
      s.SendText("{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/didChange\",\"params\":" + deep + "}").empty());
}

TEST(LspTest, ChangesPastTheEndAreClamped) {
  Session s;
  s.Open(U8(u8"[F5]<F6>\n主\nx\n键盘[A]单击\n"));
  const json diagnostics = s.Change(json::array(
      {{{"range", {{"start", {{"line", 99}, {"character", 5}}}, {"end", {{"line", 120}, {"character", 0}}}}},
        {"text", U8(u8"键盘[ESC]单击\n结束\n")}}}));
  EXPECT_EQ(CodesAt(diagnostics), (std::vector<std::string>{"T090@1", "T040@5"}));
  const json within = s.Change(json::array(
      {{{"range", {{"start", {{"line", 4}, {"character", 3}}}, {"end", {{"line", 4}, {"character", 9999}}}}},
        {"text", U8(u8"ESCAPE]单击")}}}));
  EXPECT_EQ(CodesAt(within), (std::vector<std::string>{"T090@1"}));
}

// The real process on pipes: framing, bad headers, a 10 MB document and
// the exit status. Every read has a deadline, so a hang fails the test.
class LspProcess {
 public:
  LspProcess() {
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      // TAMBLO_LSP_TOOL names another build of the tool (tamblo-cli.exe),
      // TAMBLO_LSP_WRAPPER the program that runs it (wine).
      const char* tool = std::getenv("TAMBLO_LSP_TOOL") ? std::getenv("TAMBLO_LSP_TOOL") : TAMBLO_TOOL_PATH;
      if (const char* wrapper = std::getenv("TAMBLO_LSP_WRAPPER")) {
        execlp(wrapper, wrapper, tool, "lsp", static_cast<char*>(nullptr));
      } else {
        execl(tool, tool, "lsp", static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~LspProcess() {
    if (to_ >= 0) close(to_);
    close(from_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void Write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(to_, bytes.data() + done, bytes.size() - done);
      ASSERT_GT(n, 0);
      done += static_cast<size_t>(n);
    }
  }
  void Send(const json& message) {
    const std::string body = message.dump();
    Write("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  }
  // The next message, or null after the deadline or at the end of the output.
  json Receive(int seconds = 30) {
    const auto now = [] {
      timespec t;
      clock_gettime(CLOCK_MONOTONIC, &t);
      return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
    };
    const int64_t deadline = now() + int64_t{seconds} * 1000;
    for (;;) {
      const size_t headerEnd = buffer_.find("\r\n\r\n");
      if (headerEnd != std::string::npos) {
        const size_t at = buffer_.find("Content-Length: ");
        const size_t length = std::stoul(buffer_.substr(at + 16));
        if (buffer_.size() >= headerEnd + 4 + length) {
          const json message = json::parse(buffer_.substr(headerEnd + 4, length));
          buffer_.erase(0, headerEnd + 4 + length);
          return message;
        }
      }
      const int64_t left = deadline - now();
      if (left <= 0) return nullptr;
      pollfd p{from_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) return nullptr;
      char chunk[65536];
      const ssize_t n = read(from_, chunk, sizeof chunk);
      if (n <= 0) return nullptr;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  // The exit status, waiting at most 30 seconds; -1 when it did not end.
  int Wait() {
    close(to_);
    to_ = -1;
    for (int i = 0; i < 300; ++i) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(100000);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string buffer_;
};

TEST(LspProcessTest, FramingErrorsAreAnsweredAndShutdownExitsCleanly) {
  LspProcess p;
  p.Send(Request(1, "initialize", {{"capabilities", json::object()}}));
  EXPECT_EQ(p.Receive()["id"], 1);
  // A header without a length, one with a length that is no number, and a
  // body that is no JSON: each an error answer; then a request is answered.
  p.Write("Content-Type: x\r\n\r\n");
  EXPECT_EQ(p.Receive()["error"]["code"], -32700);
  p.Write("Content-Length: ten\r\n\r\n");
  EXPECT_EQ(p.Receive()["error"]["code"], -32700);
  p.Write("Content-Length: 5\r\n\r\n{oops");
  EXPECT_EQ(p.Receive()["error"]["code"], -32700);
  p.Send(Request(2, "shutdown", nullptr));
  const json shutdown = p.Receive();
  EXPECT_EQ(shutdown["id"], 2);
  EXPECT_TRUE(shutdown["result"].is_null());
  p.Send(Request(3, "textDocument/hover", At(0, 0)));
  EXPECT_EQ(p.Receive()["error"]["code"], -32600);
  p.Send(Notify("exit", nullptr));
  EXPECT_EQ(p.Wait(), 0);
}

TEST(LspProcessTest, ExitWithoutShutdownOrAnEndedInputFails) {
  {
    LspProcess p;
    p.Send(Notify("exit", nullptr));
    EXPECT_EQ(p.Wait(), 1);
  }
  {
    LspProcess p;
    p.Write("Content-Length: 100\r\n\r\n{\"jsonrpc\"");  // the input ends inside a message
    EXPECT_EQ(p.Wait(), 1);
  }
}

TEST(LspProcessTest, ATenMegabyteDocumentIsCheckedAndTheServerStillAnswers) {
  LspProcess p;
  p.Send(Request(1, "initialize", {{"capabilities", json::object()}}));
  EXPECT_EQ(p.Receive()["id"], 1);
  std::string text = U8(u8"[F5]<F6>\n主\nx\n");
  const std::string line = U8(u8"键盘[ESC]单击\n");
  while (text.size() < 10'000'000) text += line;
  text += U8(u8"结束\n");
  p.Send(Notify("textDocument/didOpen",
                {{"textDocument", {{"uri", kUri}, {"languageId", "tamblo"}, {"version", 1}, {"text", text}}}}));
  const json published = p.Receive(120);
  ASSERT_TRUE(published.is_object());
  EXPECT_EQ(published["method"], "textDocument/publishDiagnostics");
  const json& diagnostics = published["params"]["diagnostics"];
  // The first thousand findings and one that counts the rest.
  ASSERT_EQ(diagnostics.size(), 1001u);
  EXPECT_EQ(diagnostics[1]["code"], "T040");
  EXPECT_FALSE(diagnostics[1000].contains("code"));
  p.Send(Request(2, "textDocument/hover", At(500000, 1)));
  const json hover = p.Receive(60);
  EXPECT_EQ(hover["id"], 2);
  EXPECT_TRUE(hover["result"].is_object());
  p.Send(Request(3, "shutdown", nullptr));
  EXPECT_EQ(p.Receive()["id"], 3);
  p.Send(Notify("exit", nullptr));
  EXPECT_EQ(p.Wait(), 0);
}

}  // namespace
}  // namespace tamblo
