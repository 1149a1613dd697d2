#include "platform/sim/sim_core.h"

namespace tamblo {

std::string FoldCase(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    if (IsLeadByte(out[i]) && i + 1 < out.size()) {
      ++i;
    } else if (out[i] >= 'a' && out[i] <= 'z') {
      out[i] = static_cast<char>(out[i] - 'a' + 'A');
    }
  }
  return out;
}

void SimCore::Append(const char* name, std::string args) {
  // A call's result is filled in after it is recorded, so the previous call
  // is the one complete enough to hand on.
  if (logSink_) FlushLog();
  log_.push_back({now_, name, std::move(args), {}, CurrentLine()});
}

void SimCore::FlushLog() {
  if (!logSink_) return;
  for (const SimCall& call : log_) logSink_(call);
  log_.clear();
}

std::vector<std::string> SimCore::CallsTo(const std::string& name) const {
  std::vector<std::string> out;
  for (const SimCall& call : log_) {
    if (call.name == name) out.push_back(call.Text());
  }
  return out;
}

HandleValue SimCore::NewHandle() {
  const HandleValue h = NewHandleValue();
  handles_.insert(h);
  return h;
}

}  // namespace tamblo
