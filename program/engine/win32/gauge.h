// The percentage gauge control, window class "zYzGauge".
#ifndef TARN_PROGRAM_ENGINE_WIN32_GAUGE_H
#define TARN_PROGRAM_ENGINE_WIN32_GAUGE_H

#include <windows.h>

namespace tarn::program {

// Gauge messages.
constexpr UINT GAUGE_SETRANGE = WM_USER + 0;  // wParam range; repaints
constexpr UINT GAUGE_GETRANGE = WM_USER + 1;
constexpr UINT GAUGE_SETPOS = WM_USER + 2;  // wParam position; repaints
constexpr UINT GAUGE_GETPOS = WM_USER + 3;
constexpr UINT GAUGE_SETORIENT = WM_USER + 4;  // wParam orientation; repaints
constexpr UINT GAUGE_GETORIENT = WM_USER + 5;
constexpr UINT GAUGE_SETBARCOLOR = WM_USER + 6;  // lParam COLORREF; no repaint
constexpr UINT GAUGE_GETBKCOLOR = WM_USER + 7;
constexpr UINT GAUGE_SETBKCOLOR = WM_USER + 8;  // lParam COLORREF; no repaint
constexpr UINT GAUGE_GETBARCOLOR = WM_USER + 9;
constexpr UINT GAUGE_DELTAPOS = WM_USER + 14;  // wParam delta; repaints

// Orientations: where the bar grows from.
constexpr WORD GAUGE_LEFT_TO_RIGHT = 0;
constexpr WORD GAUGE_RIGHT_TO_LEFT = 1;
constexpr WORD GAUGE_BOTTOM_TO_TOP = 2;
constexpr WORD GAUGE_TOP_TO_BOTTOM = 3;

LRESULT CALLBACK GAUGEWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Registers the class once per program; the display's colour depth picks
// the default colours. False when the class could not be registered.
BOOL RegisterGaugeClass(HINSTANCE instance);

}  // namespace tarn::program

#endif
