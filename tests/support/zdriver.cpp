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
// The face in the host window, by the control ids of movie/face_ids.h:
//   zdriver face-wait ID[,ID...] [SECONDS]  wait until one of the controls shows; prints its id
//   zdriver face-filled ID [SECONDS]        wait until the control has a text (a field, a chosen list item)
//   zdriver face-click ID                   click a button or check box that shows and is enabled
//   zdriver face-type ID TEXT               replace the text of a field
//   zdriver face-choose ID INDEX            choose an item of a drop-down list, as the user does
//   zdriver face-text ID                    print the control's text
//   zdriver face-screen                     print the screen shown: start, form, progress, result or none
//
//   zdriver link NAME|FILE                  print a shell link's target and description; a NAME without '\'
//                                           is NAME.lnk in the Start menu's Programs folder
//
// Several commands run in one process when separated by "--" (zdriver A ... -- B ...), without the start-up of
// a process between them; the first that fails ends the run.
//
// Titles and texts are matched whole; the title @host names the installer's host window (the one that holds the
// movie control), whatever its title. Exit status 0 on success, 1 when the window or control is not there,
// 2 for a usage error. Output is UTF-8.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/ansi_text_win.h"
#include "bridge/movie_trace.h"
#include "tests/support/driver.h"
#include "tests/support/face_driver.h"
#include "tests/support/shell_link.h"

using namespace zephra::test;

namespace {

int Usage() {
    std::fputs(
        "usage: zdriver wait|gone|text|click|syscommand|key|type|close|screenshot|face-...|link ... "
        "[-- ...] (see zdriver.cpp)\n",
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

HWND Find(const std::wstring& title) {
    if (title == L"@host")
        return FindHostWindow(0);
    WindowMatch match;
    match.title = title;
    return WaitForWindow(match, 0);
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

// The face verbs: controls of the host window's face by id.
int RunFace(const std::vector<std::wstring>& args) {
    const std::wstring& verb = args[0];
    const DWORD kDefaultSeconds = 30;
    HWND host =
        WaitFor(L"@host", verb == L"face-wait" || verb == L"face-filled" ? Seconds(args, 2, kDefaultSeconds) : 0);
    if (!host)
        return 1;
    if (verb == L"face-screen") {
        Print(zephra::AnsiToWide(FaceScreenName(CurrentFaceScreen(host))));
        return 0;
    }
    if (args.size() < 2)
        return Usage();
    const int id = _wtoi(args[1].c_str());
    if (verb == L"face-wait") {
        std::vector<int> ids;
        for (size_t at = 0; at != std::wstring::npos;) {
            size_t comma = args[1].find(L',', at);
            ids.push_back(_wtoi(args[1].substr(at, comma == std::wstring::npos ? comma : comma - at).c_str()));
            at = comma == std::wstring::npos ? comma : comma + 1;
        }
        int shown = 0;
        WaitUntil(
            [&] {
                for (int candidate : ids) {
                    if (FaceControlShown(host, candidate))
                        return (shown = candidate) != 0;
                }
                return false;
            },
            Seconds(args, 2, kDefaultSeconds));
        if (!shown || !SyncWithHost(host))
            return 1;
        Print(std::to_wstring(shown));
        return 0;
    }
    if (verb == L"face-filled")
        return WaitUntil([&] { return !FaceText(host, id).empty(); }, Seconds(args, 2, kDefaultSeconds)) &&
                       SyncWithHost(host)
                   ? 0
                   : 1;
    if (verb == L"face-click" && args.size() == 2)
        return ClickFace(host, id) ? 0 : 1;
    if (verb == L"face-type" && args.size() == 3)
        return TypeIntoFace(host, id, args[2]) ? 0 : 1;
    if (verb == L"face-choose" && args.size() == 3)
        return ChooseInFace(host, id, _wtoi(args[2].c_str())) ? 0 : 1;
    if (verb == L"face-text" && args.size() == 2) {
        if (!FaceControl(host, id))
            return 1;
        Print(FaceText(host, id));
        return 0;
    }
    return Usage();
}

int PrintLink(const std::wstring& name) {
    std::string path = zephra::WideToAnsi(name);
    if (path.find('\\') == std::string::npos)
        path = ProgramsFolder() + "\\" + path + ".lnk";
    LinkInfo link = ReadLink(path);
    if (!link.loaded)
        return 1;
    Print(zephra::AnsiToWide(path));
    Print(L"  target: " + zephra::AnsiToWide(link.target));
    Print(L"  description: " + zephra::AnsiToWide(link.description));
    return 0;
}

int RunOne(const std::vector<std::wstring>& args) {
    if (args.empty())
        return Usage();
    const std::wstring& verb = args[0];
    if (verb.compare(0, 5, L"face-") == 0)
        return RunFace(args);
    if (args.size() < 2)
        return Usage();
    if (verb == L"link")
        return PrintLink(args[1]);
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
    // Commands separated by "--", one after the other while each succeeds.
    std::vector<std::wstring> command;
    for (size_t i = 0; i <= args.size(); ++i) {
        if (i < args.size() && args[i] != L"--") {
            command.push_back(args[i]);
            continue;
        }
        if (int status = RunOne(command))
            return status;
        command.clear();
    }
    return 0;
}
