// Worker notifications: the install worker and its progress reporter never call the movie themselves. They send
// these messages to the host window, synchronously, and the host's handlers turn them into invoke requests on
// the UI thread while the sender waits.
#pragma once

#include <windows.h>

namespace zephra {

class CShockwaveflash1;
struct RecordKeys;

enum : UINT {
    WMU_SHOW_INSTALL = WM_USER + 1,    // (0, 0)
    WMU_FILE_PROGRESS = WM_USER + 2,   // (per cent of the current file, address of the entry's UTF-8 name or 0)
    WMU_TOTAL_PROGRESS = WM_USER + 3,  // (per cent of the whole extraction, 0)
    WMU_INSTALL_RESULT = WM_USER + 4,  // (result code, FailureCause: why it failed, 0 when not known)
    WMU_INSTALL_NOTE = WM_USER + 5,    // (0, address of a UTF-8 line): what the run did otherwise than asked, and why;
                                       // for the log, the face shows nothing of it
};

// Result codes of WMU_INSTALL_RESULT.
enum InstallResult : int {
    kInstallComplete = 0,
    kInstallFailMkdir = 1,
    kInstallFailBad = 2,
    kInstallFailCancel = 3,
};

// For the worker's thread: SendMessageA to the host window; returns when the UI thread has handled the
// notification, or at once when the window is gone. `name` must live until then.
void NotifyHost(HWND host, UINT message, WPARAM wparam = 0, LPARAM lparam = 0);
// `name` in UTF-8: the installed file's own name, whatever the code page; the movie gets it in ANSI text.
void NotifyFileProgress(HWND host, int percent, const char* name);

// The host window's handlers, one per notification; each returns 0.
LRESULT OnShowInstall(CShockwaveflash1& movie);
LRESULT OnFileProgress(CShockwaveflash1& movie, WPARAM percent, LPARAM name);
LRESULT OnTotalProgress(CShockwaveflash1& movie, WPARAM percent);
// After a complete installation it also reports the installed state anew; before a failure, its cause when known
// (setFailReason).
LRESULT OnInstallResult(CShockwaveflash1& movie, const RecordKeys& keys, WPARAM code, LPARAM cause);

// The installed-state report: setInstalled with 1 when the record's DataDir has a size greater than 0, else 0.
// UI thread; at start-up, after an installation and after a removal.
void ReportInstalledState(CShockwaveflash1& movie, const RecordKeys& keys);

}  // namespace zephra
