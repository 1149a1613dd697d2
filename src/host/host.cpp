#include "host/host.h"

#include <exception>

#include "actions/input_statements.h"
#include "host/package_file.h"
#include "interp/triggers.h"
#include "script/statement_forms.h"
#include "script/statement_text.h"
#include "sysops/working_set.h"
#include "ui/information_dialog.h"

namespace tamblo {

Host::Host(const Desktop& desktop) : desktop_(desktop), ctx_{desktop, package_, fields_}, interp_(ctx_) {
  desktop_.host.SetEvents(this);
}

Host::~Host() {
  if (desktop_.host.Events() == this) desktop_.host.SetEvents(nullptr);
}

bool Host::Create() {
  desktop_.tray.TraySetHint(kDesignHint);
  if (!CreateTrayIcon()) {
    desktop_.dialogs.ShowErrorMessage(kTrayRefusedMessage);
    return false;
  }
  desktop_.host.SetTimer(kAutoTimerId, 100);
  bool hidden = false;
  try {
    FormCreate();
    hidden = true;
  } catch (const std::exception& e) {
    desktop_.dialogs.ShowErrorMessage(e.what());
  }
  // Start-up stopped before the main form was hidden: the window shows.
  if (!hidden) desktop_.host.ShowHostWindow();
  return true;
}

// At logon the runner can start before the notification area is ready: a
// refused icon is asked for again about every second, with messages
// processed meanwhile, for a minute before start-up gives up.
bool Host::CreateTrayIcon() {
  const uint32_t start = desktop_.system.GetTickCount();
  while (!desktop_.tray.TrayCreate()) {
    if (desktop_.system.GetTickCount() - start >= kTrayRetryForMs || desktop_.host.Terminated()) return false;
    desktop_.host.MsgWaitForMultipleObjects(kTrayRetryMs);
    desktop_.host.ProcessMessages();
  }
  return true;
}

void Host::FormCreate() {
  LoadScriptPackage(desktop_, desktop_.host.GetModuleFileNameW(), package_);  // result ignored
  ResetKeyWatch();
  fields_.StartHotkeyId = 0;
  fields_.StopHotkeyId = 0;
  RegisterRunHotkeys();
  desktop_.host.RestoreApplication();
  desktop_.host.SetShowMainForm(false);
  fields_.PackageName.assign(package_.Line(1));
  desktop_.tray.TraySetHint(std::string(kDesignHint) + "[" + fields_.PackageName + "]");
}

void Host::RegisterRunHotkeys() {
  const Text startText = package_.StartHotkeyText();
  const Text stopText = package_.StopHotkeyText();
  const WindowHandle host = desktop_.host.HostWindow();
  // A hotkey that can never arrive is not registered at all (RegisteredHotkey).
  auto registerKey = [&](int32_t id, Text text, bool isStart) {
    const HotkeyKeys keys = RegisteredHotkey(text, isStart);
    if (!keys.registers) return;
    desktop_.host.RegisterHotKey(host, id, keys.modifiers, keys.vk);
  };
  desktop_.host.RegisterHotKey(host, kEmergencyHotkeyId, win::kModAlt, 80);
  // A start text with "+" gets an id of its own (one without keeps id 0);
  // every stop text but 无 does.
  if (SplitHotkeyText(startText).hasPlus) fields_.StartHotkeyId = 2011 + static_cast<int32_t>(ctx_.random.Next(10000));
  registerKey(fields_.StartHotkeyId, startText, true);
  if (stopText != kNoHotkey) fields_.StopHotkeyId = 12012 + static_cast<int32_t>(ctx_.random.Next(10000));
  registerKey(fields_.StopHotkeyId, stopText, false);
}

void Host::OnHotkey(int32_t id) {
  try {
    if (id == fields_.StartHotkeyId) RunMainSection();
    if (id == fields_.StopHotkeyId) StopSteps();
    if (id == kEmergencyHotkeyId) {
      StopSteps();
      ReleaseHeldInput(ctx_);
    }
  } catch (const std::exception&) {
    // A run that ended through its error path; it has cleaned up already.
  }
}

void Host::StopSteps() {
  fields_.Running = false;
  desktop_.tray.TraySetAnimate(false);
  desktop_.tray.TraySetApplicationIcon();
  TrimWorkingSet(desktop_);
}

void Host::RunMainSection() {
  fields_.Running = true;
  // Without a main section nothing runs; the run simply ends.
  if (std::optional<ScriptSection> main = package_.ExtractSection(fields_.PackageName)) interp_.ExecuteLines(*main);
  fields_.Running = false;
  desktop_.tray.TraySetAnimate(false);
  desktop_.tray.TraySetApplicationIcon();
  TrimWorkingSet(desktop_);
}

void Host::AutoStartTick() {
  desktop_.host.KillTimer(kAutoTimerId);
  if (package_.StartHotkeyText() == kAutoStart) RunMainSection();
}

void Host::OnTimer(int timerId) {
  try {
    if (timerId == kAutoTimerId) AutoStartTick();
  } catch (const std::exception&) {
  }
}

void Host::OnTrayClick() {
  try {
    OpenInformationDialog();
  } catch (const std::exception&) {
  }
}

void Host::OpenInformationDialog() {
  if (informationDialogOpen_) return;
  informationDialogOpen_ = true;
  struct Closed {
    Host& host;
    ~Closed() { host.informationDialogOpen_ = false; }
  } closed{*this};
  desktop_.dialogs.RunInformationDialog(BuildInformationDialog(package_));
  // The dialog's FormClose.
  TrimWorkingSet(desktop_);
}

void Host::QuitFromMenu() {
  fields_.Running = false;
  FormClose();
}

void Host::OnMenuItem(int item) {
  try {
    if (item == kMenuItemInfo) OpenInformationDialog();
    if (item == kMenuItemQuit) QuitFromMenu();
  } catch (const std::exception&) {
  }
}

void Host::OnCloseRequest() {
  try {
    FormClose();
  } catch (const std::exception&) {
  }
}

// Closing the main form frees it and terminates the application.
void Host::FormClose() { desktop_.host.CloseMainForm(); }

void Host::FormDestroy() {
  desktop_.tray.TrayRemove();
  const WindowHandle host = desktop_.host.HostWindow();
  desktop_.host.UnregisterHotKey(host, fields_.StartHotkeyId);
  desktop_.host.UnregisterHotKey(host, fields_.StopHotkeyId);
  desktop_.host.UnregisterHotKey(host, kEmergencyHotkeyId);
}

}  // namespace tamblo
