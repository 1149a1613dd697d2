// The clipboard as 输入文字 uses it: open, empty, CF_TEXT, close, and what
// another program then reads; the clipboard open to one window at a time,
// and held by another program.
#include "contract.h"

namespace tamblo::contract {

namespace {

// One round trip: the text put on the clipboard and the text expected back, which differ where a
// zero byte cuts it short.
struct TextCase {
  const char* name;
  std::string text;
  std::string read;  // what another program reads of it
};

// Longer texts are reported by size, so that the large case does not flood the report.
std::string Shown(const std::string& text) {
  return text.size() <= 40 ? "\"" + text + "\"" : std::to_string(text.size()) + " bytes";
}

// 1 MB of printable text in lines of 60 letters.
std::string LargeText() {
  std::string text(1 << 20, ' ');
  // Bytes 0 to 59 are letters and byte 60 is the line end. The letter follows the absolute index,
  // so the second line starts at 61 % 26 = 9, a 'J'. No zero byte occurs, so a reader gets the
  // whole text.
  for (size_t i = 0; i < text.size(); ++i) text[i] = i % 61 == 60 ? '\n' : static_cast<char>('A' + i % 26);
  return text;
}

}  // namespace

// The cases run in order on one shared clipboard, so each has to leave it closed for the next one
// and for the outside reader.
void RunClipboardContract(Desk& desk, Report& report) {
  HostService& host = desk.Desktop().host;
  ClipboardService& clipboard = desk.Desktop().clipboard;
  const WindowHandle owner = host.HostWindow();
  const std::string what = "clipboard: ";
  // What another program reads now; `expected` nullptr when it should find no text.
  const auto readElsewhere = [&](const std::string& name, const std::string* expected) {
    bool hasText = false;
    std::string text;
    // After a failed reading `hasText` and `text` say nothing about the clipboard, so the
    // expectation is reported as failed without comparing them.
    if (!desk.ReadClipboardElsewhere(hasText, text)) {
      report.Check(false, what + name + ": another program could not read the clipboard");
      return;
    }
    // An expected empty text still requires `hasText`, which keeps "a text of length 0" apart from
    // "no text".
    const bool ok = expected ? hasText && text == *expected : !hasText;
    report.Check(ok, what + name + ": another program reads " + (hasText ? Shown(text) : "no text"));
  };

  const TextCase texts[] = {
      {"a text in code page 936", "Tamblo 剪贴板 text", "Tamblo 剪贴板 text"},
      {"the empty text", "", ""},
      {"1 MB of text", LargeText(), LargeText()},
      {"a zero byte ends the text another program reads", std::string("abc\0def", 7), "abc"},
  };
  for (const TextCase& c : texts) {
    // The initialisers run left to right, giving the order open, empty, set, close. None is
    // skipped when an earlier one fails, so the close is always tried.
    const bool opened = clipboard.OpenClipboard(owner), emptied = clipboard.EmptyClipboard();
    const bool set = clipboard.SetClipboardText(c.text), closed = clipboard.CloseClipboard();
    report.Check(opened && emptied && set && closed, what + c.name + ": open, empty, set and close succeed");
    readElsewhere(c.name, &c.read);
  }

  // Puts a known text on the clipboard, so that the next case can show that its refused calls left
  // it alone.
  const std::string before = "before";
  clipboard.OpenClipboard(owner);
  clipboard.EmptyClipboard();
  clipboard.SetClipboardText(before);
  clipboard.CloseClipboard();
  {
    const bool emptied = clipboard.EmptyClipboard(), set = clipboard.SetClipboardText("after"),
               closed = clipboard.CloseClipboard();
    report.Check(!emptied && !set && !closed,
                 what + "without an open clipboard, EmptyClipboard, SetClipboardText and CloseClipboard fail");
    readElsewhere("and change nothing", &before);
  }

  {
    const bool first = clipboard.OpenClipboard(owner), again = clipboard.OpenClipboard(owner);
    // Opens are not counted: after two opens the first close must succeed and the second must
    // fail.
    const bool closed = clipboard.CloseClipboard(), closedAgain = clipboard.CloseClipboard();
    report.Check(first && again, what + "the window that has it open opens it again");
    report.Check(closed && !closedAgain, what + "and one CloseClipboard closes it");
  }

  if (const WindowHandle other = desk.MakeWindow("Tamblo Contract 剪贴板")) {
    clipboard.OpenClipboard(owner);
    const bool otherOpened = clipboard.OpenClipboard(other);
    // Runs only if the second open succeeded against expectation; the close after it then covers
    // the owner's own open.
    if (otherOpened) clipboard.CloseClipboard();
    clipboard.CloseClipboard();
    report.Check(!otherOpened, what + "another window of the program cannot open it while it is open");
    desk.DestroyWindow(other);
  } else {
    report.Check(false, what + "a second window could not be made");
  }

  {
    const bool opened = clipboard.OpenClipboard(owner), emptied = clipboard.EmptyClipboard(),
               closed = clipboard.CloseClipboard();
    report.Check(opened && emptied && closed, what + "EmptyClipboard alone: open, empty and close succeed");
    // Null expects no text at all, unlike the empty text case above, which expects a text of
    // length 0.
    readElsewhere("EmptyClipboard alone leaves no text", nullptr);
  }

  if (!desk.HoldClipboardElsewhere()) {
    report.Check(false, what + "another program could not hold the clipboard");
  } else {
    const bool opened = clipboard.OpenClipboard(owner);
    if (opened) clipboard.CloseClipboard();
    // Let go before the results are reported, because the reopening below can succeed only once
    // the other program has closed the clipboard.
    desk.ReleaseClipboardElsewhere();
    report.Check(!opened, what + "held open by another program, OpenClipboard fails");
    const bool reopened = clipboard.OpenClipboard(owner);
    if (reopened) clipboard.CloseClipboard();
    report.Check(reopened, what + "once it lets go, OpenClipboard succeeds");
  }
}

}  // namespace tamblo::contract
