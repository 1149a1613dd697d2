// What the files of the Win32 layer share: handle conversions and the tray
// icon's message and timer. Included only by the .cpp files of this folder,
// so that <windows.h> stays out of every header the core includes.
#pragma once

#include <windows.h>

#include "platform/platform.h"

namespace tamblo {

inline HWND Hwnd(void* p) { return static_cast<HWND>(p); }
inline HWND Hwnd(WindowHandle h) { return reinterpret_cast<HWND>(h); }

// The tray icon's callback message and id, and its animation timer on the
// host window (apart from the host's own timers).
inline constexpr UINT kTrayCallback = WM_APP + 1;
inline constexpr UINT kTrayId = 1;
inline constexpr UINT_PTR kAnimationTimer = 0x7A11;

}  // namespace tamblo
