// Arbitrary bytes through the language server: as a message body of their
// own, then as a script (read as code page 936 into the UTF-8 an editor
// sends) that is opened, asked about at positions drawn from the bytes,
// and edited by its quick fixes. No request may end in an internal error
// (an exception the features let escape), and every diagnostic lies within
// the text it was published for.
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "fuzz_main.h"
#include "tools/input/encoding.h"
#include "tools/lsp/document.h"
#include "tools/lsp/server.h"

namespace {

using json = nlohmann::json;

std::vector<json> Send(tamblo::Server& server, const std::string& body) {
  std::vector<std::string> out;
  server.Handle(body, out);
  std::vector<json> parsed;
  for (const std::string& o : out) {
    json message = json::parse(o);  // throws, and so aborts, on an answer that is no JSON
    if (message.contains("error") && message["error"]["code"] == -32603) abort();
    parsed.push_back(std::move(message));
  }
  return parsed;
}

// The diagnostics of a publication lie within `text`, in UTF-16 units.
void CheckDiagnostics(const std::vector<json>& out, const std::string& text) {
  tamblo::Document doc;
  doc.SetText(text);
  for (const json& m : out) {
    if (m.value("method", "") != "textDocument/publishDiagnostics") continue;
    for (const json& d : m["params"]["diagnostics"]) {
      const int line = d["range"]["start"]["line"], endLine = d["range"]["end"]["line"];
      const int from = d["range"]["start"]["character"], to = d["range"]["end"]["character"];
      if (line != endLine || line < 0 || line >= doc.LineCount()) abort();
      if (from < 0 || from > to || to > doc.LineUnits(line, tamblo::PositionUnit::Utf16)) abort();
    }
  }
}

json Position(const std::string& uri, int line, int character) {
  return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
}

}  // namespace

void FuzzSetUp() {}

void FuzzOne(const std::string& bytes) {
  tamblo::Server server;
  Send(server, bytes);  // before initialize: an error answer or nothing
  Send(server,
       json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", json::object()}}}}
           .dump());
  Send(server, bytes);
  const std::string uri = "file:///fuzz.txt";
  std::string text = tamblo::GbkToUtf8(bytes);
  CheckDiagnostics(Send(server, json{{"jsonrpc", "2.0"},
                                     {"method", "textDocument/didOpen"},
                                     {"params", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", text}}}}}}
                                    .dump()),
                   text);
  tamblo::Document doc;
  doc.SetText(text);
  int id = 2;
  for (size_t i = 0; i + 1 < bytes.size() && i < 16; i += 2) {
    const int line = static_cast<unsigned char>(bytes[i]) % (doc.LineCount() + 2);
    const int character = static_cast<unsigned char>(bytes[i + 1]) % 48;
    for (const char* method :
         {"textDocument/hover", "textDocument/completion", "textDocument/definition", "textDocument/references"}) {
      json params = Position(uri, line, character);
      params["context"] = {{"includeDeclaration", true}};
      Send(server, json{{"jsonrpc", "2.0"}, {"id", id++}, {"method", method}, {"params", params}}.dump());
    }
  }
  for (const char* method : {"textDocument/documentSymbol", "textDocument/foldingRange"})
    Send(server,
         json{{"jsonrpc", "2.0"}, {"id", id++}, {"method", method}, {"params", {{"textDocument", {{"uri", uri}}}}}}
             .dump());
  const std::vector<json> actions = Send(
      server,
      json{{"jsonrpc", "2.0"},
           {"id", id++},
           {"method", "textDocument/codeAction"},
           {"params",
            {{"textDocument", {{"uri", uri}}},
             {"range",
              {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", doc.LineCount()}, {"character", 0}}}}},
             {"context", {{"diagnostics", json::array()}}}}}}
          .dump());
  // Each fix applied in turn, as an editor applies it.
  for (const json& action : actions.empty() ? json::array() : actions[0]["result"]) {
    for (const json& edit : action["edit"]["changes"][uri]) {
      const tamblo::TextPosition from{edit["range"]["start"]["line"], edit["range"]["start"]["character"]};
      const tamblo::TextPosition to{edit["range"]["end"]["line"], edit["range"]["end"]["character"]};
      doc.Replace(from, to, edit["newText"].get<std::string>(), tamblo::PositionUnit::Utf16);
      CheckDiagnostics(
          Send(server,
               json{{"jsonrpc", "2.0"},
                    {"method", "textDocument/didChange"},
                    {"params",
                     {{"textDocument", {{"uri", uri}, {"version", 2}}},
                      {"contentChanges", json::array({{{"range", edit["range"]}, {"text", edit["newText"]}}})}}}}
                   .dump()),
          doc.Text());
    }
  }
}
