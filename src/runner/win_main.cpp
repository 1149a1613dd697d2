// Program entry of the runner.
#include <windows.h>
#include <objbase.h>

#include "host/host.h"
#include "platform/win32/win32_platform.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The shell-link object needs a single-threaded apartment on this thread.
  const HRESULT com = CoInitialize(nullptr);
  try {
    tamblo::Win32Platform platform(instance);
    if (!platform.CreateHostWindow()) {
      MessageBoxA(nullptr, "Cannot create the host window", "tamblo", MB_OK | MB_ICONERROR);
    } else {
      tamblo::Host host(platform);
      if (host.Create()) {
        platform.RunMessageLoop();
        host.FormDestroy();
      }
    }
  } catch (...) {
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}
