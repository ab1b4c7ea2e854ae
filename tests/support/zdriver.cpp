// zdriver.exe: drives the host's windows from scripts (run it under Wine beside the host).
//
//   zdriver wait TITLE [SECONDS]            wait for a visible top-level window; prints its handle
//   zdriver gone TITLE [SECONDS]            wait until no such window is left
//   zdriver text TITLE                      prints the window's text and its children's, one a line
//   zdriver click TITLE BUTTON              presses the button with that text
//   zdriver syscommand TITLE NUMBER         sends a system command (16 opens the About box)
//   zdriver key TITLE enter|escape|tab      presses a key in the window's focused control
//   zdriver type TITLE INDEX TEXT           replaces the text of the INDEX-th edit control (from 0)
//   zdriver close TITLE                     closes a window or answers a box with Cancel
//   zdriver screenshot FILE [TITLE]         a window or the whole screen, .png or .bmp
//
// Titles and texts are matched whole; the title @host names the installer's host window (the one that holds the
// movie control), whatever its title. Exit status 0 on success, 1 when the window or control is not there,
// 2 for a usage error. Output is UTF-8.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bridge/movie_trace.h"
#include "tests/support/driver.h"

using namespace zephra::test;

namespace {

int Usage() {
    std::fputs("usage: zdriver wait|gone|text|click|syscommand|key|type|close|screenshot ... (see zdriver.cpp)\n",
               stderr);
    return 2;
}

void Print(const std::wstring& text) {
    std::string utf8 = zephra::WideToUtf8(text) + "\n";
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
}

DWORD Seconds(const std::vector<std::wstring>& args, size_t at, DWORD fallback) {
    return (args.size() > at ? static_cast<DWORD>(_wtoi(args[at].c_str())) : fallback) * 1000;
}

const int kMovieControlId = 1000;

HWND Find(const std::wstring& title) {
    WindowMatch match;
    if (title != L"@host") {
        match.title = title;
        return WaitForWindow(match, 0);
    }
    for (HWND window : FindWindows(match)) {
        if (GetDlgItem(window, kMovieControlId))
            return window;
    }
    return nullptr;
}

HWND WaitFor(const std::wstring& title, DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND window = Find(title))
            return window;
        if (GetTickCount() - start >= timeout_ms)
            return nullptr;
        Sleep(20);
    }
}

int Run(const std::vector<std::wstring>& args) {
    if (args.size() < 2)
        return Usage();
    const std::wstring& verb = args[0];
    if (verb == L"screenshot") {
        HWND window = nullptr;
        if (args.size() > 2 && !(window = Find(args[2])))
            return 1;
        if (!SaveScreenshot(window, args[1]))
            return 1;
        Print(args[1]);
        return 0;
    }
    if (verb == L"wait") {
        HWND window = WaitFor(args[1], Seconds(args, 2, 30));
        if (!window)
            return 1;
        Print(std::to_wstring(reinterpret_cast<uintptr_t>(window)));
        return 0;
    }
    HWND window = Find(args[1]);
    if (verb == L"gone")
        return !window || WaitForWindowGone(window, Seconds(args, 2, 30)) ? 0 : 1;
    if (!window)
        return 1;
    if (verb == L"text") {
        Print(WindowText(window));
        for (HWND child : ChildWindows(window)) {
            std::wstring text = WindowText(child);
            if (!text.empty())
                Print(text);
        }
        return 0;
    }
    if (verb == L"click" && args.size() == 3)
        return ClickButton(window, args[2]) ? 0 : 1;
    if (verb == L"syscommand" && args.size() == 3) {
        PostSysCommand(window, static_cast<WPARAM>(_wtoi(args[2].c_str())));
        return 0;
    }
    if (verb == L"key" && args.size() == 3) {
        UINT key = args[2] == L"enter" ? VK_RETURN : args[2] == L"escape" ? VK_ESCAPE : args[2] == L"tab" ? VK_TAB : 0;
        if (!key)
            return Usage();
        GUITHREADINFO gui = {};
        gui.cbSize = sizeof gui;
        GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gui);
        PostKey(gui.hwndFocus ? gui.hwndFocus : window, key);
        return 0;
    }
    if (verb == L"type" && args.size() == 4) {
        int index = _wtoi(args[2].c_str());
        for (HWND child : ChildWindows(window)) {
            if (_wcsicmp(ClassName(child).c_str(), L"Edit") == 0 && index-- == 0) {
                TypeText(child, args[3]);
                return 0;
            }
        }
        return 1;
    }
    if (verb == L"close") {
        // Boxes and dialogs end with Cancel; other windows take WM_CLOSE.
        if (ClassName(window) == L"#32770")
            PostCommand(window, IDCANCEL);
        else
            PostMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    }
    return Usage();
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> args(argv + 1, argv + count);
    LocalFree(argv);
    return Run(args);
}
