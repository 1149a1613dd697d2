// The host: start-up, hotkeys, runs, stop, tray and quitting.
#pragma once

#include <cstdint>

#include "actions/run_context.h"
#include "interp/execute.h"
#include "platform/platform.h"
#include "script/script_package.h"

namespace tamblo {

inline constexpr int32_t kEmergencyHotkeyId = 35928;  // Alt+P
inline constexpr std::string_view kDesignHint = "欢迎使用ZirbTamblo";
inline constexpr std::string_view kTrayRefusedMessage = "Cannot create shell notification icon";
// A refused tray icon is asked for again every kTrayRetryMs for kTrayRetryForMs.
inline constexpr uint32_t kTrayRetryMs = 1000;
inline constexpr uint32_t kTrayRetryForMs = 60000;

// The host window F_ex (class TF_ex, still the window class name other
// programs find it by). Handlers keep their inherited event names where the
// name says what they do (FormCreate, FormClose); the others say it in words.
class Host : public DesktopEvents {
 public:
  explicit Host(const Desktop& desktop);
  ~Host() override;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Creation of the window: the tray icon with its design hint, T_auto
  // (100 ms), then FormCreate. An error of FormCreate is shown in a message
  // box and the window is then shown. False when the tray icon is refused
  // for a minute: the program then ends.
  bool Create();
  void FormCreate();
  void RegisterRunHotkeys();
  void RunMainSection();
  void StopSteps();
  void AutoStartTick();          // the one tick of T_auto (T_autoTimer)
  void OpenInformationDialog();  // tray menu item N1 (N1Click), also the tray click
  void QuitFromMenu();           // tray menu item vebv1 (vebv1Click)
  void FormClose();
  void FormDestroy();

  // Desktop events; none lets an exception out.
  void OnHotkey(int32_t id) override;
  void OnTimer(int timerId) override;
  void OnTrayClick() override;
  void OnMenuItem(int item) override;
  void OnCloseRequest() override;

  HostFields& Fields() { return fields_; }
  const ScriptPackage& Package() const { return package_; }  // kept in Memo_e
  Interpreter& Interp() { return interp_; }
  RunContext& Context() { return ctx_; }
  bool InformationDialogOpen() const { return informationDialogOpen_; }

 private:
  bool CreateTrayIcon();
  Desktop desktop_;
  ScriptPackage package_;
  HostFields fields_;
  RunContext ctx_;
  Interpreter interp_;
  bool informationDialogOpen_ = false;  // F_msge is set
};

}  // namespace tamblo
