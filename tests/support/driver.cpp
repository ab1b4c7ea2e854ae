/*
 * Finds and drives top-level and child windows of any process through window enumeration and
 * messages. The finders pass their state through EnumWindows' or EnumChildWindows' LPARAM to a
 * callback that filters and collects; the wait functions poll those queries every 20 ms against
 * GetTickCount. Reading and replacing texts goes through SendMessageTimeoutW, which gives up on a
 * hung window after two seconds, while clicks, commands and keys are posted so that a modal loop
 * they start does not block the caller. SaveScreenshot first lets the window finish painting, then
 * captures the screen rectangle and encodes it.
 */
#include "tests/support/driver.h"

#include "base/ansi_text_win.h"
#include "base/own_path_win.h"

#include "tests/support/image_file.h"

namespace zephra {
namespace test {

namespace {

// The match to test against and the windows found so far; a pointer to it travels through
// EnumWindows' LPARAM.
struct FindState {
    const WindowMatch* match;
    std::vector<HWND> found;
};

// Each test that fails returns TRUE, which skips this window but keeps the enumeration going; only
// windows that pass every test are collected.
BOOL CALLBACK CollectTopWindow(HWND window, LPARAM lparam) {
    auto* state = reinterpret_cast<FindState*>(lparam);
    const WindowMatch& match = *state->match;
    if (match.visible_only && !IsWindowVisible(window))
        return TRUE;
    if (match.process_id) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != match.process_id)
            return TRUE;
    }
    // An empty class name or title skips that test, as WindowMatch documents.
    if (!match.class_name.empty() && ClassName(window) != match.class_name)
        return TRUE;
    if (!match.title.empty() && WindowText(window) != match.title)
        return TRUE;
    state->found.push_back(window);
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM lparam) {
    reinterpret_cast<std::vector<HWND>*>(lparam)->push_back(window);
    return TRUE;
}

}  // namespace

std::vector<HWND> FindWindows(const WindowMatch& match) {
    FindState state = {&match, {}};
    EnumWindows(CollectTopWindow, reinterpret_cast<LPARAM>(&state));
    return state.found;
}

HWND WaitForWindow(const WindowMatch& match, DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        std::vector<HWND> found = FindWindows(match);
        if (!found.empty())
            return found.front();
        // Unsigned subtraction stays right across the tick counter's wrap: a start of 0xFFFFFFF0
        // and a now of 0x10 give 0x20, which is 32 ms.
        if (GetTickCount() - start >= timeout_ms)
            return nullptr;
        Sleep(20);
    }
}

bool WaitForWindowGone(HWND window, DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    // IsWindow turns false once the handle is destroyed, which is what ends the wait.
    while (IsWindow(window)) {
        if (GetTickCount() - start >= timeout_ms)
            return false;
        Sleep(20);
    }
    return true;
}

// WM_GETTEXT, so that the text of a window in another process is read as well.
std::wstring WindowText(HWND window) {
    DWORD_PTR length = 0;
    // A window that fails or hangs past two seconds gives an empty text.
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length))
        return std::wstring();
    // One more character than the length, for the terminating NUL that WM_GETTEXT writes.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), SMTO_ABORTIFHUNG, 2000,
                        &copied);
    // `copied` is the count of characters without the NUL, so the resize drops the terminator; on
    // a failed send it stays 0 and the text is empty.
    text.resize(copied);
    return text;
}

std::wstring ClassName(HWND window) {
    wchar_t name[256];
    // GetClassNameW returns 0 on failure, which gives an empty name.
    int n = GetClassNameW(window, name, 256);
    return std::wstring(name, n > 0 ? n : 0);
}

std::vector<HWND> ChildWindows(HWND parent) {
    std::vector<HWND> children;
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

HWND FindChild(HWND parent, const std::wstring& text, const std::wstring& class_name) {
    for (HWND child : ChildWindows(parent)) {
        if (WindowText(child) == text && (class_name.empty() || ClassName(child) == class_name))
            return child;
    }
    return nullptr;
}

std::wstring MessageBoxText(HWND box) {
    // A message box's text lives in its static control with the id 0xFFFF.
    HWND text = GetDlgItem(box, 0xFFFF);
    return text ? WindowText(text) : std::wstring();
}

SIZE ClientSize(HWND window) {
    RECT client = {};
    GetClientRect(window, &client);
    return SIZE{client.right - client.left, client.bottom - client.top};
}

bool ClickButton(HWND dialog, const std::wstring& text) {
    HWND button = FindChild(dialog, text, L"Button");
    if (!button)
        return false;
    return PostMessageW(button, BM_CLICK, 0, 0) != FALSE;
}

void PostCommand(HWND dialog, int command) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
}

void PostSysCommand(HWND window, WPARAM command) {
    PostMessageW(window, WM_SYSCOMMAND, command, 0);
}

void PostKey(HWND window, UINT virtual_key) {
    // The key's lParam holds a repeat count of 1 and the scan code in bits 16 to 23. The key-up
    // adds bits 30 (the key was down) and 31 (it is being released), which is 3u << 30.
    UINT scan = MapVirtualKeyW(virtual_key, 0);
    PostMessageW(window, WM_KEYDOWN, virtual_key, 1 | (scan << 16));
    PostMessageW(window, WM_KEYUP, virtual_key, 1 | (scan << 16) | (3u << 30));
}

void TypeText(HWND edit, const std::wstring& text) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 2000, &ignored);
}

bool SaveScreenshot(HWND window, const std::wstring& path) {
    RECT area;
    if (window) {
        if (!GetWindowRect(window, &area))
            return false;
        // What the window has been asked to draw is drawn before the screen is read: a screen that has just
        // changed may still show parts of the one before. The window's thread first finishes the message it is
        // in (the change itself may be under way); then its paint messages are sent to it, and RedrawWindow
        // returns once it has painted.
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    } else {
        // Without a window, the whole primary screen is captured from its top-left corner.
        area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    Image image;
    if (!CaptureScreen(area, &image))
        return false;
    // The extension is compared case-insensitively: "shot.PNG" gives a PNG, and "shot.bmp" or any
    // other name gives a BMP.
    bool png = path.size() >= 4 && _wcsicmp(path.c_str() + path.size() - 4, L".png") == 0;
    std::string bytes = png ? EncodePng(image) : EncodeBmp(image);
    // CREATE_ALWAYS truncates an existing file, so an older, larger screenshot leaves no bytes
    // behind.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // A short write counts as a failure just like a failed WriteFile.
    bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return ok;
}

std::wstring FromUtf8(const std::string& text) {
    return ToWide(text, CP_UTF8);
}

int RunBesideThisProgram(const std::wstring& program, const std::wstring& arguments, DWORD timeout_ms) {
    std::wstring folder = OwnPathW();
    // Only the folder remains, with its trailing backslash: "C:\t\x.exe" becomes "C:\t\".
    folder.erase(folder.find_last_of(L'\\') + 1);
    // The path is quoted so that a folder with spaces stays one program name, and the arguments
    // follow it after a space.
    std::wstring command = L"\"" + folder + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    // After the timeout the program is left running, and GetExitCodeProcess then reports
    // STILL_ACTIVE as its status.
    WaitForSingleObject(process.hProcess, timeout_ms);
    // If GetExitCodeProcess fails, the status stays ~0u and is returned as -1.
    DWORD status = ~0u;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

}  // namespace test
}  // namespace zephra
