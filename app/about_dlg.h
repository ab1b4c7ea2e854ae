// CAboutDlg: the About box (IDD_ABOUT). Each opening is a new modal dialog owned by the host window.
#pragma once

#include <windows.h>

#include <string>

namespace zephra {

class PackageFile;

// What the box says, in the player's language: the game (package string 102, or 113 where this system shows that
// form) and its publisher (string 111, as the uninstall entry names it), then the installer.
struct AboutTexts {
    std::wstring caption;
    std::wstring game;
    std::wstring publisher;  // empty when the package names none
    std::wstring installer;
    std::wstring maker;
    std::wstring ok;
};

// The texts for `package` under ANSI code page `code_page`: Traditional Chinese under 950, Simplified under 936,
// English under every other, as setup.exe speaks.
AboutTexts AboutTextsFor(const PackageFile& package, unsigned code_page);

class CAboutDlg {
  public:
    // Shows the box for `package` centred over `owner`, which stays disabled meanwhile, and returns when it is
    // closed (IDOK or IDCANCEL).
    INT_PTR DoModal(HWND owner, const PackageFile& package);

  private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
};

}  // namespace zephra
