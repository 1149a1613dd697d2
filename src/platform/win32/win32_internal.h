// What the files of the Win32 layer share: handle conversions. Included
// only by the .cpp files of this folder, so that <windows.h> stays out of
// every header the core includes.
#pragma once

#include <windows.h>

#include "platform/platform.h"

namespace tamblo {

inline HWND Hwnd(void* p) { return static_cast<HWND>(p); }
inline HWND Hwnd(WindowHandle h) { return reinterpret_cast<HWND>(h); }

}  // namespace tamblo
