// What start-up learns and everything after it reads: the host window, the package, the record's keys and the
// movie's path. Start-up fills it on the UI thread before any other thread exists, and afterwards only the
// cancel flag and the folders sent to the movie change, so the install worker reads the rest without a lock. The
// program keeps it for the process's life: an installation still running when the window closes reads it to its
// end.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/ansi_text_win.h"
#include "base/sync.h"
#include "install/install_record.h"
#include "package/package_file_win.h"

namespace zephra {

struct HostState {
    HWND host_window = nullptr;
    PackageFile package;     // field 1 of the command line
    RecordKeys keys;         // package strings 103 and 104
    std::string movie_path;  // field 2, which the uninstaller's copy takes along; empty when too long for a path
    // The one value that two threads write: `terminstall` sets it on the UI thread, the install worker clears it
    // before extracting, the progress reporter reads it after every chunk.
    std::atomic<bool> cancel_install{false};
    // The folders that the host handed the movie for its install form (the default one, one chosen in the folder
    // dialog), as the system names them; the movie gets them in the ANSI code page. Under the lock: the UI thread
    // adds to them while a worker may look them up.
    Mutex sent_lock;
    std::vector<std::wstring> sent_folders;
    // Where given, told of a file that a reinstallation must replace while a program holds it (a running game),
    // before the run gives up and writes nothing: true when that program has been closed, and the run looks again.
    // An unattended installation gives it, before its run starts.
    std::function<bool(const std::wstring& path)> file_held;
};

// Notes `folder` as handed to the movie and gives the text the movie gets: its ANSI form.
inline std::string NoteSentFolder(HostState& state, const std::wstring& folder) {
    std::lock_guard<Mutex> lock(state.sent_lock);
    state.sent_folders.push_back(folder);
    return WideToAnsi(folder);
}

// The folder that the movie's `directory` names. Where the movie gave the text wide (`wide`, else empty) and it is
// whole, that text: what the player typed. Else the folder last sent whose ANSI form it is, as the system named it
// (a folder of characters that the code page lacks comes back as '?'s, which no folder name holds). Else the
// directory as the code page reads it: a folder that the player typed, or that a movie made up.
inline std::wstring InstallFolderOf(HostState& state, const std::string& directory, const std::wstring& wide) {
    if (!wide.empty() && wide.find(L'?') == std::wstring::npos && WideToAnsi(wide) == directory)
        return wide;
    std::lock_guard<Mutex> lock(state.sent_lock);
    for (auto it = state.sent_folders.rbegin(); it != state.sent_folders.rend(); ++it) {
        if (WideToAnsi(*it) == directory)
            return *it;
    }
    return AnsiToWide(directory);
}

// The movie control, which the handlers of the movie's commands are given beside the state.
class CShockwaveflash1;

}  // namespace zephra
