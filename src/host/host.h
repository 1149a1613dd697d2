// The host window F_ex: start-up, hotkeys, runs, stop, tray and quitting.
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

class TF_ex : public DesktopEvents {
 public:
  explicit TF_ex(Platform& platform);
  ~TF_ex() override;
  TF_ex(const TF_ex&) = delete;
  TF_ex& operator=(const TF_ex&) = delete;

  // Creation of the window: the tray icon with its design hint, T_auto
  // (100 ms), then FormCreate. An error of FormCreate is shown in a message
  // box and the window is then shown. False when the tray icon is refused:
  // the program then ends.
  bool Create();
  void FormCreate();
  void RegisterRunHotkeys();
  void RunMainSection();
  void StopSteps();
  void T_autoTimer();
  void N1Click();
  void vebv1Click();
  void FormClose();
  void FormDestroy();

  // Desktop events; none lets an exception out.
  void WMHotKey(int32_t id) override;
  void OnTimer(int timerId) override;
  void TI_exClick() override;
  void OnMenuItem(int item) override;
  void OnCloseRequest() override;

  HostFields& Fields() { return fields_; }
  const ScriptPackage& Memo_e() const { return package_; }
  Interpreter& Interp() { return interp_; }
  RunContext& Context() { return ctx_; }
  bool InformationDialogOpen() const { return informationDialogOpen_; }

 private:
  Platform& platform_;
  ScriptPackage package_;
  HostFields fields_;
  RunContext ctx_;
  Interpreter interp_;
  bool informationDialogOpen_ = false;  // F_msge is set
};

}  // namespace tamblo
