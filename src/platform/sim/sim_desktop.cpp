#include "platform/sim/sim_desktop.h"

namespace tamblo {

// Every model keeps a reference to the ones it needs, and the Desktop one
// to each model; the models are all constructed before any call reaches
// them, and before the Desktop binds its references to them.
SimDesktop::SimDesktop()
    : SimSystem(static_cast<SimCore&>(*this)),
      SimClipboard(static_cast<SimCore&>(*this)),
      SimScreen(static_cast<SimCore&>(*this)),
      SimWindows(static_cast<SimCore&>(*this)),
      SimTray(static_cast<SimCore&>(*this)),
      SimInput(static_cast<SimCore&>(*this), *this, *this, *this, *this),
      SimMixer(static_cast<SimCore&>(*this)),
      SimFiles(static_cast<SimCore&>(*this)),
      SimProcesses(static_cast<SimCore&>(*this), [this] { EndProgram(); }),
      SimHost(static_cast<SimCore&>(*this), *this, *this, *this),
      SimDialogs(static_cast<SimCore&>(*this), *this),
      Desktop{*this, *this, *this, *this, *this, *this, *this, *this, *this, *this, *this} {}

void SimDesktop::EndProgram() {
  CloseAllHandles();
  ReleaseDCsAtExit();
  RemoveHooksAtExit();
  ReleaseFilesAtExit();
  CloseTokensAtExit();
  CloseMixersAtExit();
  EndHostAtExit();
  CloseDialogsAtExit();
  ReleaseClipboardAtExit();
  RemoveTrayAtExit();
  RemoveWindow(kHostWindow);
}

}  // namespace tamblo
