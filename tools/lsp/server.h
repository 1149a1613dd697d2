// `tamblo lsp`: a language server for scripts. It keeps the open documents,
// publishes the findings of the check as diagnostics on every change, and
// answers hover, completion, definition, references, document symbols,
// folding ranges and code actions from the statement table, the key names,
// the sections and labels of the document and the reference.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tamblo {

class Server {
 public:
  Server();
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Handles one message (a JSON body) and appends the bodies to send, in
  // order: the answer to a request, diagnostics after a change. Never
  // throws for what a client sends: malformed JSON, an unknown method or
  // parameters of the wrong shape get an error answer.
  void Handle(std::string_view body, std::vector<std::string>& out);
  // The answer to a message the transport could not read.
  static std::string FramingError(std::string_view problem);

  bool Exited() const { return exited_; }
  // 0 when `exit` came after `shutdown`, 1 otherwise.
  int ExitCode() const { return shutDown_ ? 0 : 1; }

  struct State;

 private:
  std::unique_ptr<State> state_;
  bool shutDown_ = false;
  bool exited_ = false;
};

}  // namespace tamblo
