/*
 * Passes clipboard calls to Windows; text goes in between a successful open and the close.
 */
#include "platform/win32/win32_clipboard.h"

#include <windows.h>

#include <cstring>

#include "platform/win32/win32_internal.h"

namespace tamblo {

bool Win32Clipboard::OpenClipboard(WindowHandle owner) { return ::OpenClipboard(Hwnd(owner)) != 0; }
bool Win32Clipboard::EmptyClipboard() { return ::EmptyClipboard() != 0; }

bool Win32Clipboard::SetClipboardText(ByteText bytes) {
  // One byte more than the text, for the null that ends CF_TEXT.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size() + 1);
  if (!memory) return false;
  char* p = static_cast<char*>(GlobalLock(memory));
  if (!p) {
    GlobalFree(memory);
    return false;
  }
  memcpy(p, bytes.data(), bytes.size());
  p[bytes.size()] = '\0';
  GlobalUnlock(memory);
  // On success the system owns the memory, so it is freed here only on failure.
  if (!SetClipboardData(CF_TEXT, memory)) {
    GlobalFree(memory);
    return false;
  }
  return true;
}

bool Win32Clipboard::CloseClipboard() { return ::CloseClipboard() != 0; }

}  // namespace tamblo
