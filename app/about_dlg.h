// CAboutDlg: the About box (IDD_ABOUT). Each opening is a new modal dialog owned by the host window.
#pragma once

#include <windows.h>

namespace zephra {

class CAboutDlg {
  public:
    // Shows the box centred over `owner`, which stays disabled meanwhile, and returns when it is closed
    // (IDOK or IDCANCEL).
    INT_PTR DoModal(HWND owner);

  private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
};

}  // namespace zephra
