// Program entry of the runner.
#include <windows.h>
#include <objbase.h>

#include "host/host.h"
#include "platform/win32/win32_desktop.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The shell-link object needs a single-threaded apartment on this thread.
  const HRESULT com = CoInitialize(nullptr);
  try {
    tamblo::Win32Desktop desktop(instance);
    if (!desktop.host.CreateHostWindow()) {
      MessageBoxA(nullptr, "Cannot create the host window", "tamblo", MB_OK | MB_ICONERROR);
    } else {
      tamblo::Host host(desktop);
      if (host.Create()) {
        desktop.host.RunMessageLoop();
        host.FormDestroy();
      }
    }
  } catch (...) {
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}
