#include "install/worker_notify.h"

#include "base/ansi_text_win.h"
#include "bridge/requests.h"
#include "bridge/shockwave_flash.h"
#include "install/failure_cause.h"
#include "install/install_record.h"
#include "install/installed_game_win.h"

namespace zephra {

void NotifyHost(HWND host, UINT message, WPARAM wparam, LPARAM lparam) {
    SendMessageA(host, message, wparam, lparam);
}

void NotifyFileProgress(HWND host, int percent, const char* name) {
    NotifyHost(host, WMU_FILE_PROGRESS, static_cast<WPARAM>(percent), reinterpret_cast<LPARAM>(name));
}

LRESULT OnShowInstall(CShockwaveflash1& movie) {
    movie.CallFunction(requests::kShowInstallDialog);
    return 0;
}

// A name announces a new file: setInstallFile, then its first setInstallSinglePb (0). The movie takes ANSI text: a
// character of the name that the code page lacks shows as its default character, while the file has its own name.
LRESULT OnFileProgress(CShockwaveflash1& movie, WPARAM percent, LPARAM name) {
    if (name)
        movie.CallFunction(requests::SetInstallFile(WideToAnsi(Utf8ToWide(reinterpret_cast<const char*>(name)))));
    movie.CallFunction(requests::SetInstallSinglePb(static_cast<int>(percent)));
    return 0;
}

LRESULT OnTotalProgress(CShockwaveflash1& movie, WPARAM percent) {
    movie.CallFunction(requests::SetInstallTotalPb(static_cast<int>(percent)));
    return 0;
}

LRESULT OnInstallResult(CShockwaveflash1& movie, const RecordKeys& keys, WPARAM code, LPARAM cause) {
    const std::string reason = FailureCauseName(static_cast<FailureCause>(cause));
    if (code != kInstallComplete && code <= kInstallFailCancel && !reason.empty())
        movie.CallFunction(requests::SetFailReason(reason));
    switch (code) {
        case kInstallComplete:
            movie.CallFunction(requests::kInstallComplete);
            ReportInstalledState(movie, keys);
            break;
        case kInstallFailMkdir:
            movie.CallFunction(requests::kInstallFailMkdir);
            break;
        case kInstallFailBad:
            movie.CallFunction(requests::kInstallFailBad);
            break;
        case kInstallFailCancel:
            movie.CallFunction(requests::kInstallFailCancel);
            break;
        default:  // not a result: nothing goes to the movie
            break;
    }
    return 0;
}

void ReportInstalledState(CShockwaveflash1& movie, const RecordKeys& keys) {
    movie.CallFunction(requests::SetInstalled(GameIsInstalled(keys)));
}

}  // namespace zephra
