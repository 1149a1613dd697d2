/*
 * Reads pixels from the screen, singly or as a copied rectangle, and reports screen sizes.
 * CaptureScreen copies the rectangle into a DIB section owned by this object and returns a pointer
 * straight into its bits. That pointer stays valid until the next CaptureScreen, even a failing
 * one, or until EndScreenCapture or destruction.
 */
#include "platform/win32/win32_screen.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/win32_internal.h"

namespace tamblo {

HandleValue Win32Screen::GetDC(WindowHandle window) { return reinterpret_cast<HandleValue>(::GetDC(Hwnd(window))); }

int Win32Screen::ReleaseDC(WindowHandle window, HandleValue dc) {
  return ::ReleaseDC(Hwnd(window), reinterpret_cast<HDC>(dc));
}

uint32_t Win32Screen::GetPixel(HandleValue dc, int32_t x, int32_t y) {
  return ::GetPixel(reinterpret_cast<HDC>(dc), x, y);
}

ScreenRect Win32Screen::ScreenBounds() {
  // The virtual screen spans all monitors, so its origin can be negative: left -1920 with width
  // 3840 gives right 1920.
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

const uint32_t* Win32Screen::CaptureScreen(HandleValue dc, int32_t left, int32_t top, int32_t width, int32_t height) {
  EndScreenCapture();
  const ScreenRect bounds = ScreenBounds();
  // Rectangles partly outside are refused, not clipped. Right and bottom are exclusive: with right
  // 1920, left 1900 accepts width 20 but not 21. The 64-bit sums cannot overflow.
  if (width <= 0 || height <= 0 || left < bounds.left || top < bounds.top || int64_t{left} + width > bounds.right ||
      int64_t{top} + height > bounds.bottom)
    return nullptr;
  HDC screen = reinterpret_cast<HDC>(dc);
  HDC memory = CreateCompatibleDC(screen);
  if (!memory) return nullptr;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  // At 32 bits rows need no padding, so pixel (x, y) is at index y * width + x.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    return nullptr;
  }
  // Stored before the copy, so that EndScreenCapture can clean up if BitBlt fails.
  captureDC_ = memory;
  captureBitmap_ = bitmap;
  captureOld_ = SelectObject(memory, bitmap);
  if (!BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY | CAPTUREBLT)) {
    EndScreenCapture();
    return nullptr;
  }
  GdiFlush();  // the DIB's bits are read directly next
  return static_cast<const uint32_t*>(bits);
}

void Win32Screen::EndScreenCapture() {
  if (!captureDC_) return;
  HDC memory = static_cast<HDC>(captureDC_);
  // A bitmap must not be deleted while selected into a DC, so the old one goes back first.
  SelectObject(memory, static_cast<HGDIOBJ>(captureOld_));
  DeleteObject(static_cast<HGDIOBJ>(captureBitmap_));
  DeleteDC(memory);
  captureDC_ = captureBitmap_ = captureOld_ = nullptr;
}

ScreenPoint Win32Screen::PrimaryScreenSize() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

}  // namespace tamblo
