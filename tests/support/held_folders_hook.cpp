#include "tests/support/held_folders_hook.h"

#include <windows.h>

#include <mutex>

#include "base/ansi_text_win.h"
#include "base/held_folders_win.h"
#include "base/owners_win.h"

namespace zephra {

namespace {

std::mutex g_hook_lock;
std::function<void(const std::wstring&)> g_hook;

}  // namespace

// Linked before the product's empty one, which then is never taken from the library.
void HeldFolders::LevelChecked(const std::wstring& path) {
    std::function<void(const std::wstring&)> hook;
    {
        std::lock_guard<std::mutex> lock(g_hook_lock);
        hook = g_hook;
    }
    if (hook)
        hook(path);
}

namespace test {

void SetLevelHook(std::function<void(const std::wstring&)> hook) {
    std::lock_guard<std::mutex> lock(g_hook_lock);
    g_hook = std::move(hook);
}

std::string UnixPath(const std::wstring& windows_path) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    const auto unix_name = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* name = unix_name ? unix_name(windows_path.c_str()) : nullptr;
    if (!name)
        return std::string();
    std::string path = name;
    HeapFree(GetProcessHeap(), 0, name);
    return path;
}

bool RunUnixShell(const std::string& script) {
    // Wine starts a Unix program without a Windows process to wait for: the script leaves its status in a file of
    // its own, which is waited for instead.
    static unsigned counter = 0;
    wchar_t temp[MAX_PATH];
    if (!GetTempPathW(MAX_PATH, temp))
        return false;
    const std::wstring marker = std::wstring(temp) + L"zephra-unix-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                std::to_wstring(++counter) + L".status";
    DeleteFileW(marker.c_str());
    const std::string unix_marker = UnixPath(marker);
    // Wine hands a Unix program its arguments split as Windows splits a command line: the script goes in double
    // quotes, and quotes of its own are single ones.
    std::wstring command =
        L"/bin/sh -c \"(" + Utf8ToWide(script) + L"); echo $? > '" + Utf8ToWide(unix_marker) + L"'\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (unix_marker.empty() ||
        !CreateProcessW(L"/bin/sh", &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    for (int waited = 0; waited < 30000; waited += 10) {
        FileHandle status(CreateFileW(marker.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        char text[16] = "";
        DWORD read = 0;
        if (status && ReadFile(status.Get(), text, sizeof text - 1, &read, nullptr) && read > 0 &&
            text[read - 1] == '\n') {
            status.Reset();
            DeleteFileW(marker.c_str());
            return text[0] == '0' && read == 2;
        }
        Sleep(10);
    }
    return false;
}

}  // namespace test
}  // namespace zephra
