#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "app/process_state.h"
#include "bridge/requests.h"
#include "bridge/shockwave_flash.h"
#include "game/game_commands.h"
#include "game/install_record.h"
#include "game/path_rules.h"
#include "base/ansi_chars_win.h"
#include "install/directory_tree.h"
#include "install/package_format.h"

namespace zephra {

namespace {

// Texts loaded from the package hold at most 259 characters and a terminator.
constexpr int kTextSize = MAX_PATH;

// LoadStringA at `buffer`, which keeps the empty text when the package or the string is missing. Without a
// package module, LoadStringA would read this program's own string table instead.
void LoadPackageText(UINT id, char* buffer) {
    buffer[0] = '\0';
    if (g_process.package_module)
        LoadStringA(g_process.package_module, id, buffer, kTextSize);
}

// The recorded directory removed as a tree only when that removes no more than the game: the text as recorded,
// and also as the system resolves it, for the system drops trailing dots and blanks of names as it goes.
bool MayRemoveTree(const char* directory) {
    if (!IsRemovableInstallDir(directory, ActiveCodePage()))
        return false;
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(directory, sizeof full, full, nullptr);
    return length > 0 && length < sizeof full && IsRemovableInstallDir(full, ActiveCodePage());
}

}  // namespace

void OnRemoveGame(HWND, CShockwaveflash1& movie, bool flag) {
    // One byte more than the query fills: a value of 260 bytes without its own terminator still ends.
    char directory[kDataDirSize + 1] = {};
    if (QueryDataDir(directory) == 0)
        return;
    // An empty, relative or root directory would take far more than the game with it: its tree stays, and the
    // record still goes, so that the movie and the system no longer count the game as installed.
    if (MayRemoveTree(directory))
        RemoveDirectoryTree(directory, flag);
    DeleteInstallRecord();
    movie.CallFunction(requests::kRemoveComplete);
    ReportInstalledState(movie);
}

void OnStartGame(HWND host, CShockwaveflash1&, bool) {
    // The directory and the package string joined directly, with no separator: the string brings its own.
    // Zeroed, so that a directory of 260 bytes without a terminator still ends where the string begins.
    char path[2 * kTextSize] = {};
    if (QueryDataDir(path) == 0)
        return;
    LoadPackageText(IDS_GAME_EXE, path + std::strlen(path));
    ShellExecuteA(nullptr, nullptr, path, nullptr, nullptr, SW_SHOWNORMAL);
    PostMessageA(host, WM_CLOSE, 0, 0);  // whether the game started or not
}

void OnWebsite(HWND host, CShockwaveflash1&, bool) {
    char address[kTextSize];
    LoadPackageText(IDS_WEBSITE_URL, address);
    if (address[0] != '\0')
        ShellExecuteA(host, nullptr, address, nullptr, nullptr, SW_SHOWNORMAL);
}

// A running installation is neither stopped nor waited for: it ends with the process.
void OnExit(HWND host, CShockwaveflash1&, bool) {
    PostMessageA(host, WM_CLOSE, 0, 0);
}

}  // namespace zephra
