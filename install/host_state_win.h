// What start-up learns and everything after it reads: the host window, the package, the record's keys and the
// movie's path. Start-up fills it on the UI thread before any other thread exists, and afterwards only the
// cancel flag changes, so the install worker reads it without a lock. The program keeps it for the process's
// life: an installation still running when the window closes reads it to its end.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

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
};

// The movie control, which the handlers of the movie's commands are given beside the state.
class CShockwaveflash1;

}  // namespace zephra
