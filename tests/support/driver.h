// A test driver for the host's windows, in this process or another one: find and wait for windows, read their
// texts, press buttons, send system commands and keys, type into edits, close boxes, take screenshots.
// Used by the Wine tests and by zdriver.exe (scripts, the demo).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace zephra {
namespace test {

// What a top-level window must match; empty texts and a process id of 0 match anything.
struct WindowMatch {
    std::wstring title;
    std::wstring class_name;  // "#32770" for dialogs and message boxes
    DWORD process_id = 0;
    bool visible_only = true;
};

// Every top-level window that matches, in the system's z-order.
std::vector<HWND> FindWindows(const WindowMatch& match);
// The first match, waiting up to `timeout_ms` for it to appear; null on timeout.
HWND WaitForWindow(const WindowMatch& match, DWORD timeout_ms);
// Waits until `window` no longer exists.
bool WaitForWindowGone(HWND window, DWORD timeout_ms);

std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);
// Every descendant of `parent`, depth first.
std::vector<HWND> ChildWindows(HWND parent);
// The first descendant whose text is `text` (and class `class_name`, when given).
HWND FindChild(HWND parent, const std::wstring& text, const std::wstring& class_name = std::wstring());

// The message text of a message box (its static control 0xFFFF).
std::wstring MessageBoxText(HWND box);
// The client area's size.
SIZE ClientSize(HWND window);

// Presses the button with this text in `dialog`; posted, so a modal window that it opens does not hold the
// caller. False when there is no such button.
bool ClickButton(HWND dialog, const std::wstring& text);
// Answers a dialog or message box with a command (IDOK, IDCANCEL, ...), posted.
void PostCommand(HWND dialog, int command);
// A system command (WM_SYSCOMMAND), posted.
void PostSysCommand(HWND window, WPARAM command);
// A key pressed and released in `window` (WM_KEYDOWN, WM_KEYUP), posted through the owner's message loop.
void PostKey(HWND window, UINT virtual_key);
// Types `text` into an edit control: its text is replaced.
void TypeText(HWND edit, const std::wstring& text);

// Captures `window` (or the whole screen when null) as it shows on the screen into `path`: PNG when the name
// ends in .png, else a 24-bit BMP.
bool SaveScreenshot(HWND window, const std::wstring& path);

// UTF-8 to wide, for command lines and file names (the other way is WideToUtf8 of base/ansi_text_win.h).
std::wstring FromUtf8(const std::string& text);

// Runs `program`, a file beside this test program (zpack.exe), with `arguments`, and waits for it up to `timeout_ms`:
// its exit status, or -1 when it cannot start.
int RunBesideThisProgram(const std::wstring& program, const std::wstring& arguments, DWORD timeout_ms = 120000);

}  // namespace test
}  // namespace zephra
