// The gauge control: a framed bar with its percentage centred on it, the
// text in the bar colour over the rest and in the background colour over
// the done part, so that it reads across the bar's edge.
#include "gauge.h"

#include <cstdio>
#include <cstdlib>

#include "progress_dialog.h"
#include "resource_ids.h"

namespace tarn::program {

namespace {

// Shows progress as a bar with a percentage, one small heap block per window. WM_CREATE allocates
// the block and keeps its pointer in the window's extra bytes, later messages look it up there,
// and WM_DESTROY frees it. Range, position and orientation changes redraw at once, while colour
// changes wait for the next paint. RegisterGaugeClass has to succeed before a gauge is created,
// and it also settles the default colours that each new gauge copies.
struct GaugeData {
  WORD Range;
  WORD Position;
  WORD Orientation;
  HFONT Font;  // nullptr: the system font
  COLORREF Bar;
  COLORREF Background;
};

COLORREF DefaultBar = RGB(0, 0, 255);
COLORREF DefaultBackground = RGB(255, 255, 255);
bool Registered = false;

// Null until WM_CREATE has stored the block, because Windows zeroes the extra bytes; messages that
// arrive earlier must cope with that.
GaugeData *Data(HWND window) { return reinterpret_cast<GaugeData *>(GetWindowLongPtrA(window, 0)); }

// The client area less the frame, redrawn now, without erasing.
void Repaint(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  InflateRect(&r, -2, -2);
  // No erasing is needed, since Paint fills the whole inner area itself; this avoids flicker.
  InvalidateRect(window, &r, FALSE);
  // Forces WM_PAINT now, so the bar moves even when the caller is slow to return to its message
  // loop.
  UpdateWindow(window);
}

void Paint(HWND window, HDC dc, const GaugeData &g) {
  RECT inner;
  GetClientRect(window, &inner);
  SetTextColor(dc, g.Bar);
  SetBkColor(dc, g.Background);
  FrameRect(dc, &inner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  InflateRect(&inner, -2, -2);

  // A zero range counts as 1 to keep the divisions below valid, and a position beyond the range is
  // drawn as 100%. The stored values stay as they were set.
  const unsigned range = g.Range ? g.Range : 1;
  const unsigned pos = g.Position < range ? g.Position : range;
  const long w = inner.right - inner.left;
  const long h = inner.bottom - inner.top;
  // Multiplying before dividing keeps the precision: position 30 of 100 on a width of 250 gives
  // 7500 / 100 = 75 pixels.
  const long dx = static_cast<long>(pos * static_cast<unsigned long>(w > 0 ? w : 0) / range);
  const long dy = static_cast<long>(static_cast<unsigned long>(h > 0 ? h : 0) * pos / range);

  // Both parts start as the full inner area and are then cut at one shared edge, so together they
  // cover it without gap or overlap.
  RECT done = inner, rest = inner;
  switch (g.Orientation) {
    case GAUGE_RIGHT_TO_LEFT:
      done.left = rest.right = inner.right - dx;
      break;
    case GAUGE_BOTTOM_TO_TOP:
      done.top = rest.bottom = inner.bottom - dy;
      break;
    case GAUGE_TOP_TO_BOTTOM:
      done.bottom = rest.top = inner.top + dy;
      break;
    // Unknown orientation values also grow from the left.
    default:
      done.right = rest.left = inner.left + dx;
      break;
  }

  char text[16];
  // Padding to three digits keeps the text four characters long from 0% to 100%; 1 of 3 gives "
  // 33%".
  const int n = std::snprintf(text, sizeof text, "%3d%%", static_cast<int>(pos * 100UL / range));
  const HGDIOBJ oldFont = SelectObject(dc, g.Font ? g.Font : GetStockObject(SYSTEM_FONT));
  SIZE extent{};
  GetTextExtentPoint32A(dc, text, n, &extent);
  const int x = static_cast<int>((w - extent.cx) / 2 + 1);
  const int y = static_cast<int>((h - extent.cy) / 2 + 1);
  // ETO_OPAQUE fills the rectangle behind the text, so these two calls paint the bar itself. Both
  // need the same x and y, or the digits would break at the edge.
  ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &rest, text, n, nullptr);
  SetTextColor(dc, g.Background);
  SetBkColor(dc, g.Bar);
  ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &done, text, n, nullptr);
  SelectObject(dc, oldFont);
}

}  // namespace

LRESULT CALLBACK GAUGEWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  GaugeData *g = Data(window);
  switch (message) {
    case WM_CREATE: {
      // Zeroed memory already means position 0, left to right and the system font.
      g = static_cast<GaugeData *>(std::calloc(1, sizeof(GaugeData)));
      if (!g) return -1;
      g->Range = 100;
      g->Bar = DefaultBar;
      g->Background = DefaultBackground;
      SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(g));
      return 0;
    }
    case WM_DESTROY:
      std::free(g);
      // WM_NCDESTROY still follows; the cleared slot sends it to DefWindowProc instead of to the
      // freed block.
      SetWindowLongPtrA(window, 0, 0);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint and EndPaint run even without a block, since WM_PAINT would otherwise keep
      // coming back.
      const HDC dc = BeginPaint(window, &ps);
      if (g) Paint(window, dc, *g);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      if (g) Paint(window, reinterpret_cast<HDC>(wParam), *g);
      return 0;
    default:
      break;
  }
  if (!g) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case GAUGE_SETRANGE:
      // Only the low 16 bits are kept.
      g->Range = static_cast<WORD>(wParam);
      Repaint(window);
      return 0;
    case GAUGE_GETRANGE:
      return g->Range;
    case GAUGE_SETPOS:
      g->Position = static_cast<WORD>(wParam);
      Repaint(window);
      return 0;
    case GAUGE_GETPOS:
      return g->Position;
    case GAUGE_SETORIENT:
      g->Orientation = static_cast<WORD>(wParam);
      Repaint(window);
      return 0;
    case GAUGE_GETORIENT:
      return g->Orientation;
    case GAUGE_SETBARCOLOR:
      g->Bar = static_cast<COLORREF>(lParam);
      return 0;
    case GAUGE_GETBARCOLOR:
      return g->Bar;
    case GAUGE_SETBKCOLOR:
      g->Background = static_cast<COLORREF>(lParam);
      return 0;
    case GAUGE_GETBKCOLOR:
      return g->Background;
    case GAUGE_DELTAPOS:
      // The sum wraps at 16 bits, so a negative delta works: 50 with a delta of -1 (65535) gives
      // 65585, stored as 49.
      g->Position = static_cast<WORD>(g->Position + static_cast<WORD>(wParam));
      Repaint(window);
      return 0;
    case WM_SETFONT:
      // Only the handle is kept and it is not deleted here, so the sender must keep the font alive
      // while the gauge uses it.
      g->Font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) Repaint(window);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(g->Font);
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

BOOL RegisterGaugeClass(HINSTANCE instance) {
  // Registered at start-up, before any dialog: the runs' dialog side too.
  InstallWindowsRunUi();
  // Set only after complete success, so a failed registration can be tried again.
  if (Registered) return TRUE;
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = GAUGEWNDPROC;
  wc.cbWndExtra = sizeof(LONG_PTR);  // the data block
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = TARN_GAUGE_CLASS;
  if (!RegisterClassA(&wc)) return FALSE;
  const HDC ic = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  if (!ic) {
    // Takes the class back, or a later attempt would fail on the name already being registered.
    UnregisterClassA(TARN_GAUGE_CLASS, instance);
    return FALSE;
  }
  // One bit on one plane is a monochrome display, where the bar becomes white on black.
  if (GetDeviceCaps(ic, BITSPIXEL) == 1 && GetDeviceCaps(ic, PLANES) == 1) {
    DefaultBar = RGB(255, 255, 255);
    DefaultBackground = RGB(0, 0, 0);
  } else {
    DefaultBar = RGB(0, 0, 255);
    DefaultBackground = RGB(255, 255, 255);
  }
  DeleteDC(ic);
  Registered = true;
  return TRUE;
}

}  // namespace tarn::program
