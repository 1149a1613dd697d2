// The screen on the real desktop: device contexts, single pixels, one
// capture of a rectangle for the colour search, the screen's bounds.
#include "platform/win32/win32_platform.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/win32_internal.h"

namespace tamblo {

HandleValue Win32Platform::GetDC(WindowHandle window) { return reinterpret_cast<HandleValue>(::GetDC(Hwnd(window))); }

int Win32Platform::ReleaseDC(WindowHandle window, HandleValue dc) {
  return ::ReleaseDC(Hwnd(window), reinterpret_cast<HDC>(dc));
}

uint32_t Win32Platform::GetPixel(HandleValue dc, int32_t x, int32_t y) {
  return ::GetPixel(reinterpret_cast<HDC>(dc), x, y);
}

ScreenRect Win32Platform::ScreenBounds() {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

bool Win32Platform::CaptureScreen(HandleValue dc, int32_t left, int32_t top, int32_t width, int32_t height,
                                  uint32_t* pixels) {
  if (width <= 0 || height <= 0) return true;
  HDC screen = reinterpret_cast<HDC>(dc);
  HDC memory = CreateCompatibleDC(screen);
  if (!memory) return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    ok = BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY | CAPTUREBLT) != 0;
    SelectObject(memory, old);
    if (ok) {
      const ScreenRect bounds = ScreenBounds();
      const auto* src = static_cast<const uint32_t*>(bits);
      // Columns [colStart, colEnd) lie on the screen; the rest read as unreadable.
      const int64_t colStart = std::clamp<int64_t>(int64_t{bounds.left} - left, 0, width);
      const int64_t colEnd = std::clamp<int64_t>(int64_t{bounds.right} - left, colStart, width);
      for (int32_t row = 0; row < height; ++row) {
        const int64_t y = int64_t{top} + row;
        const uint32_t* in = src + static_cast<size_t>(row) * static_cast<size_t>(width);
        uint32_t* out = pixels + static_cast<size_t>(row) * static_cast<size_t>(width);
        const bool rowOnScreen = y >= bounds.top && y < bounds.bottom;
        for (int64_t col = 0; col < width; ++col) {
          if (!rowOnScreen || col < colStart || col >= colEnd) {
            out[col] = CLR_INVALID;
            continue;
          }
          // DIB pixels are 0x00RRGGBB; COLORREF is 0x00BBGGRR.
          const uint32_t v = in[col];
          out[col] = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
        }
      }
    }
  }
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(memory);
  return ok;
}

ScreenPoint Win32Platform::PrimaryScreenSize() {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

}  // namespace tamblo
