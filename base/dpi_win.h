// The DPI of a window, for a program that declares itself per-monitor aware: its windows measure in physical pixels,
// so whatever is laid out in logical units (96 to the inch) is scaled by the DPI of the monitor the window is on.
#pragma once

#include <windows.h>

#include "base/dpi_fit.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
#ifndef WM_DPICHANGED_AFTERPARENT
#define WM_DPICHANGED_AFTERPARENT 0x02E3
#endif

namespace zephra {

// The window's DPI: GetDpiForWindow where the system has it (Windows 10 1607 on), else the system's DPI, which is
// what a per-monitor declaration comes down to on older systems.
inline UINT WindowDpi(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto get_dpi_for_window = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    UINT dpi = get_dpi_for_window && window ? get_dpi_for_window(window) : 0;
    if (dpi == 0) {
        HDC screen = GetDC(nullptr);
        dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
        ReleaseDC(nullptr, screen);
    }
    return dpi ? dpi : kLogicalDpi;
}

// `logical` units in pixels at `dpi`, rounded to the nearest.
inline int ScaleToDpi(int logical, UINT dpi) {
    return MulDiv(logical, static_cast<int>(dpi), static_cast<int>(kLogicalDpi));
}

}  // namespace zephra
