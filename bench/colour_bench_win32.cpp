// Colour search under Wine (or Windows): FindColourOnScreen over the whole
// screen with no match, against one GetPixel per point (a measured sample,
// extrapolated to the whole screen) and against a bare BitBlt plus scan.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "actions/screen_colour.h"
#include "platform/win32/win32_desktop.h"

namespace {

double NowMs() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <typename F>
double MedianMs(int runs, F f) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const double a = NowMs();
    f();
    t.push_back(NowMs() - a);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

}  // namespace

int main() {
  tamblo::Win32Desktop desktop(GetModuleHandleA(nullptr));
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  const char* colour = "010203";  // absent from the desktop; checked below
  tamblo::FoundColour found;
  bool any = false;
  auto search = [&] { any = tamblo::FindColourOnScreen(desktop, 0, 0, w, h, colour, 1, found) || any; };

  // Per point: a sample of columns, extrapolated.
  const int sampleColumns = 16;
  HDC dc = GetDC(nullptr);
  volatile COLORREF sink = 0;
  const double sampleMs = MedianMs(3, [&] {
    for (int x = 0; x < sampleColumns; ++x)
      for (int y = 0; y < h; ++y) sink = sink ^ GetPixel(dc, x, y);
  });
  ReleaseDC(nullptr, dc);
  const double perPoint = sampleMs * static_cast<double>(w) / sampleColumns;

  // Bare capture and scan.
  auto bare = [&] {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, 0, 0, SRCCOPY);
    // Rows in memory order: the cheapest scan there is.
    const uint32_t* p = static_cast<const uint32_t*>(bits);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (p[static_cast<size_t>(y) * w + x] == 0x030201) sink = sink + 1;
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
  };
  // In alternation, so that both see the same load on a shared machine; the
  // ratio is the median of the 15 pairs' ratios.
  std::vector<double> searchMs, bareMs, ratios;
  for (int i = 0; i < 15; ++i) {
    searchMs.push_back(MedianMs(1, search));
    bareMs.push_back(MedianMs(1, bare));
    ratios.push_back(searchMs.back() / bareMs.back());
  }
  const double searchMedian = Median(searchMs), bareMedian = Median(bareMs), ratio = Median(ratios);

  printf("colour search over %dx%d, no match%s\n", w, h, any ? " (WARNING: the colour was found)" : "");
  printf("  FindColourOnScreen        %9.2f ms (median of 15)\n", searchMedian);
  printf("  per-point GetPixel        %9.0f ms (extrapolated from %d columns: %.1f ms)\n", perPoint, sampleColumns,
         sampleMs);
  printf("  bare BitBlt + scan        %9.2f ms (median of 15)\n", bareMedian);
  printf("  per-point / search        %9.0f x  (goal: at least 1000)\n", perPoint / searchMedian);
  printf("  search / bare capture     %9.2f x  (goal: at most 1.1; median of the pairs, range %.2f-%.2f)\n", ratio,
         *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
  return 0;
}
