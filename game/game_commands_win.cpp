#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "app/process_state.h"
#include "base/ansi_chars.h"
#include "base/ansi_chars_win.h"
#include "bridge/requests.h"
#include "bridge/shockwave_flash.h"
#include "game/game_commands.h"
#include "game/install_record.h"
#include "game/removal_win.h"
#include "package/package_format.h"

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

}  // namespace

void OnRemoveGame(HWND, CShockwaveflash1& movie, bool flag) {
    // Without a record nothing is removed and nothing is sent. Otherwise the record goes whatever stays on disk,
    // so that the movie and the system no longer count the game as installed.
    if (!RemoveInstalledGame(flag))
        return;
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
    // The game starts in its own folder, where it finds its data by relative paths.
    const std::string folder = ParentFolder(ActiveCodePage(), path);
    ShellExecuteA(nullptr, nullptr, path, nullptr, folder.empty() ? nullptr : folder.c_str(), SW_SHOWNORMAL);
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
