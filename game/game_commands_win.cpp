#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/ansi_text_win.h"
#include "bridge/requests.h"
#include "bridge/shockwave_flash.h"
#include "game/game_commands.h"
#include "game/removal_texts.h"
#include "game/removal_win.h"
#include "install/install_record.h"
#include "install/installed_game_win.h"
#include "install/worker_notify.h"
#include "package/package_format.h"

namespace zephra {

namespace {

// The files that a removal kept, a line each; past a box's worth, how many more.
std::wstring KeptLines(const std::vector<std::wstring>& kept) {
    constexpr size_t kShown = 20;
    std::wstring lines;
    for (size_t i = 0; i < kept.size() && i < kShown; ++i)
        lines += (i ? L"\n" : L"") + kept[i];
    if (kept.size() > kShown)
        lines += L"\n(+" + std::to_wstring(kept.size() - kShown) + L")";
    return lines;
}

// A box of the host window, titled as the window is, with the removal's message in the system's language.
int ShowRemovalBox(HWND host, RemovalText text, const RemovalReport& report, UINT style) {
    const std::wstring path = text == RemovalText::kFilesLeft ? report.folder
                              : text == RemovalText::kKept    ? KeptLines(report.kept)
                                                              : report.file;
    const std::string message = RemovalMessage(text, GetACP(), WideToUtf8(path), WideToUtf8(report.program));
    const int length = GetWindowTextLengthW(host);
    std::wstring title(static_cast<size_t>(length) + 1, L'\0');
    title.resize(static_cast<size_t>(GetWindowTextW(host, &title[0], length + 1)));
    return MessageBoxW(host, Utf8ToWide(message).c_str(), title.c_str(), style);
}

}  // namespace

void OnRemoveGame(HostState& state, CShockwaveflash1& movie, bool flag) {
    for (;;) {
        const RemovalReport report = RemoveInstalledGame(state.package, state.keys, flag);
        switch (report.outcome) {
            case RemovalOutcome::kNotRecorded:
                return;  // nothing removed, nothing sent
            case RemovalOutcome::kInUse:
                // Nothing was deleted: the player closes the game and tries again, or leaves it installed, which the
                // movie hears as for an incomplete removal, so that it leaves its removal screen.
                if (ShowRemovalBox(state.host_window, RemovalText::kInUse, report, MB_RETRYCANCEL | MB_ICONWARNING) ==
                    IDRETRY)
                    continue;
                ReportInstalledState(movie, state.keys);
                return;
            case RemovalOutcome::kIncomplete:
                ShowRemovalBox(state.host_window, RemovalText::kIncomplete, report, MB_OK | MB_ICONERROR);
                ReportInstalledState(movie, state.keys);
                return;
            case RemovalOutcome::kFilesLeft:
                ShowRemovalBox(state.host_window, RemovalText::kFilesLeft, report, MB_OK | MB_ICONWARNING);
                break;
            case RemovalOutcome::kRemoved:
                if (!report.kept.empty())
                    ShowRemovalBox(state.host_window, RemovalText::kKept, report, MB_OK | MB_ICONINFORMATION);
                break;
        }
        movie.CallFunction(requests::kRemoveComplete);
        ReportInstalledState(movie, state.keys);
        return;
    }
}

void OnStartGame(HostState& state, CShockwaveflash1&, bool) {
    // Read whole, and used wide: a folder of any length, in characters that no code page stands between.
    // The account's own record, else the folder that the machine's entry names where it holds the game's list.
    std::wstring directory;
    if ((QueryDataDir(state.keys) == 0 || !QueryDataDirW(state.keys, &directory)) &&
        !FindMachineFolder(state.keys, &directory))
        return;
    // The directory and the package string joined directly, with no separator: the string brings its own.
    const std::wstring path = directory + state.package.WideString(IDS_GAME_EXE);
    // The game starts in its own folder, where it finds its data by relative paths.
    const size_t cut = path.find_last_of(L"\\/");
    const std::wstring folder = cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
    ShellExecuteW(nullptr, nullptr, path.c_str(), nullptr, folder.empty() ? nullptr : folder.c_str(), SW_SHOWNORMAL);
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
