#include "app/installer_guard_win.h"

#include "app/command_line.h"
#include "app/installer_guard.h"
#include "base/ansi_chars_win.h"
#include "base/ansi_text_win.h"
#include "install/install_record.h"
#include "package/package_file_win.h"

namespace zephra {

namespace {

const wchar_t kWindowMark[] = L"Zephra.Installer";

// The mark on a host window: the low half of the guard name's hash, so that a second start finds the window of
// its own game among every installer's.
HANDLE MarkOf(const std::string& name) {
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::stoul(name.substr(name.size() - 8), nullptr, 16)) | 1);
}

struct Search {
    HANDLE mark;
    HWND own;  // the caller's own window, passed over
    HWND found;
};

BOOL CALLBACK FindMarked(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    if (window != search->own && GetPropW(window, kWindowMark) == search->mark) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// What a second interactive start says when the run that holds the guard has no window to show.
const wchar_t* AlreadyRunningText() {
    switch (GetACP()) {
        case 950:
            return L"這個遊戲的另一個安裝或移除程式正在執行。請等它結束後再試。";
        case 936:
            return L"这个游戏的另一个安装或删除程序正在运行。请等它结束后再试。";
        default:
            return L"Another installation or removal of this game is running. Try again when it has ended.";
    }
}

UINT ActivationMessage() {
    static const UINT message = RegisterWindowMessageW(L"Zephra.Installer.Activate");
    return message;
}

}  // namespace

bool IsInstallerActivation(UINT message) {
    return message != 0 && message == ActivationMessage();
}

BOOL ComeForward(HWND window) {
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    return TRUE;
}

bool TakeInstallerGuard(const RecordKeys& keys, bool interactive) {
    const std::string name = InstallerGuardName(keys.machine, keys.user);
    if (name.empty())
        return true;
    // Kept until the process ends, which lets go of it whatever way it ends.
    HANDLE guard = CreateMutexW(nullptr, TRUE, AnsiToWide(name).c_str());
    const DWORD error = GetLastError();
    // A guard that another account made may not open here at all: held all the same.
    if (guard && error != ERROR_ALREADY_EXISTS)
        return true;
    if (guard)
        CloseHandle(guard);
    if (!interactive)
        return false;
    Search search = {MarkOf(name), nullptr, nullptr};
    EnumWindows(FindMarked, reinterpret_cast<LPARAM>(&search));
    if (search.found) {
        DWORD holder = 0;
        GetWindowThreadProcessId(search.found, &holder);
        AllowSetForegroundWindow(holder);
        PostMessageW(search.found, ActivationMessage(), 0, 0);
    } else {
        MessageBoxW(nullptr, AlreadyRunningText(), L"Setup", MB_OK | MB_ICONINFORMATION);
    }
    return false;
}

bool TakeInstallerGuardOf(const char* command_line) {
    std::string line = command_line;
    CommandLineFields fields;
    if (!SplitCommandLine(&line[0], ActiveCodePage(), &fields))
        return true;
    PackageFile package;
    package.Open(fields.package);
    return !package.Mapped() || TakeInstallerGuard(RecordKeysOf(package), true);
}

void MarkInstallerWindow(HWND window, const RecordKeys& keys) {
    const std::string name = InstallerGuardName(keys.machine, keys.user);
    if (!name.empty())
        SetPropW(window, kWindowMark, MarkOf(name));
}

}  // namespace zephra
