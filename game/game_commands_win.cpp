#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "base/ansi_chars.h"
#include "base/ansi_chars_win.h"
#include "bridge/requests.h"
#include "bridge/shockwave_flash.h"
#include "game/game_commands.h"
#include "game/removal_win.h"
#include "install/install_record.h"
#include "install/worker_notify.h"
#include "package/package_format.h"

namespace zephra {

void OnRemoveGame(HostState& state, CShockwaveflash1& movie, bool flag) {
    // Without a record nothing is removed and nothing is sent. Otherwise the record goes whatever stays on disk,
    // so that the movie and the system no longer count the game as installed.
    if (!RemoveInstalledGame(state.package, state.keys, flag))
        return;
    movie.CallFunction(requests::kRemoveComplete);
    ReportInstalledState(movie, state.keys);
}

void OnStartGame(HostState& state, CShockwaveflash1&, bool) {
    // One byte more than the query fills: a value of 260 bytes without its own terminator still ends.
    char directory[kDataDirSize + 1] = {};
    if (QueryDataDir(state.keys, directory) == 0)
        return;
    // The directory and the package string joined directly, with no separator: the string brings its own.
    const std::string path = directory + state.package.String(IDS_GAME_EXE);
    // The game starts in its own folder, where it finds its data by relative paths.
    const std::string folder = ParentFolder(ActiveCodePage(), path);
    ShellExecuteA(nullptr, nullptr, path.c_str(), nullptr, folder.empty() ? nullptr : folder.c_str(), SW_SHOWNORMAL);
    PostMessageA(state.host_window, WM_CLOSE, 0, 0);  // whether the game started or not
}

void OnWebsite(HostState& state, CShockwaveflash1&, bool) {
    const std::string address = state.package.String(IDS_WEBSITE_URL);
    if (!address.empty())
        ShellExecuteA(state.host_window, nullptr, address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// A running installation is neither stopped nor waited for: it ends with the process.
void OnExit(HostState& state, CShockwaveflash1&, bool) {
    PostMessageA(state.host_window, WM_CLOSE, 0, 0);
}

}  // namespace zephra
