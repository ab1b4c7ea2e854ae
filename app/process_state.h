// Process-wide state. Start-up writes it on the UI thread before any other thread exists, and nobody
// changes it afterwards, so the install worker reads it without a lock.
#pragma once

#include <windows.h>

#include <cstdint>

namespace zephra {

struct ProcessState {
    HWND host_window = nullptr;
    char package_path[MAX_PATH] = {};  // field 1 of the command line
    char movie_path[MAX_PATH] = {};    // field 2, which the uninstaller's copy takes along; empty when too long
    uint32_t archive_base_offset = 0;  // from the package trailer
    // False when the package could not be opened or ends before its trailer: an installation then ends
    // with installFailBad instead of reading an archive at a made-up offset.
    bool archive_base_settled = false;
    HMODULE package_module = nullptr;      // the package mapped as an image resource; may be null
    char user_key_path[MAX_PATH] = {};     // package string 103, below HKEY_CURRENT_USER
    char machine_key_path[MAX_PATH] = {};  // package string 104, below HKEY_LOCAL_MACHINE
};

extern ProcessState g_process;

}  // namespace zephra
