// The simulated modal windows: message boxes, the plain message dialog, the
// default error handler's box, the splash window and the information
// dialog, as they were shown. Each stays open a set time of its own and
// pumps the host's messages meanwhile, as a modal loop does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/information_dialog_contents.h"
#include "platform/sim/sim_core.h"
#include "platform/sim/sim_host.h"

namespace tamblo {

class SimDialogs : public DialogService {
 public:
  // The windows pump `host` while they are open.
  SimDialogs(SimCore& core, SimHost& host) : core_(core), host_(host) {}

  // ---- set-up and inspection ----
  // Milliseconds each message box stays open (pumping) before it is closed.
  void SetMessageBoxOpenMs(uint64_t ms) { messageBoxOpenMs_ = ms; }
  struct MessageBoxRecord {
    WindowHandle owner;
    std::string text, caption;
    uint32_t type;
  };
  const std::vector<MessageBoxRecord>& MessageBoxes() const { return messageBoxes_; }
  const std::vector<std::string>& PlainMessages() const { return plainMessages_; }
  const std::vector<std::string>& ErrorMessages() const { return errorMessages_; }
  struct Splash {
    std::string text;
    int32_t left, top, width, height;
    uint32_t interval;
    uint64_t shownAt, closedAt;
  };
  const std::vector<Splash>& Splashes() const { return splashes_; }
  int OpenSplashes() const { return openSplashes_; }
  // Milliseconds the information dialog stays open before its user closes it.
  void SetInformationDialogOpenMs(uint64_t ms) { dialogOpenMs_ = ms; }
  const std::vector<InformationDialogContents>& InformationDialogs() const { return dialogs_; }
  bool InformationDialogShowing() const { return dialogShowing_; }
  void SetActiveWindow(WindowHandle window) { activeWindow_ = window; }
  // The process has ended: its modal windows are gone.
  void CloseDialogsAtExit() {
    openSplashes_ = 0;
    dialogShowing_ = false;
  }

  // ---- the calls ----
  int MessageBoxA(WindowHandle owner, ByteText text, ByteText caption, uint32_t type) override;
  void ShowErrorMessage(ByteText text) override;
  void ShowMessage(ByteText text) override;
  WindowHandle GetActiveWindow() override;
  WindowHandle GetLastActivePopup(WindowHandle window) override;
  int32_t MeasureSplashText(ByteText text) override;
  void RunSplashWindow(ByteText text, int32_t left, int32_t top, int32_t width, int32_t height,
                       uint32_t intervalMs) override;
  void RunInformationDialog(const InformationDialogContents& contents) override;

 private:
  SimCore& core_;
  SimHost& host_;
  std::vector<std::string> errorMessages_;
  std::vector<MessageBoxRecord> messageBoxes_;
  uint64_t messageBoxOpenMs_ = 0;
  std::vector<std::string> plainMessages_;
  std::vector<Splash> splashes_;
  int openSplashes_ = 0;
  uint64_t dialogOpenMs_ = 0;
  std::vector<InformationDialogContents> dialogs_;
  bool dialogShowing_ = false;
  WindowHandle activeWindow_ = 0;
};

}  // namespace tamblo
