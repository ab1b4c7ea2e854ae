// The install worker: one run per `startinstall`, on a thread of its own, reporting to the movie only through
// worker notifications, which the host window turns into invoke requests on the UI thread.
#include "install/install_worker.h"

#include <windows.h>

#include <atomic>
#include <new>

#include "bridge/shockwave_flash.h"
#include "install/failure_cause.h"
#include "install/install_run_win.h"
#include "install/worker_notify.h"

namespace zephra {

namespace {

// One run at a time: set by `startinstall` when it starts a worker, cleared by the worker just before it reports
// its result, so that a new run can begin once the movie has heard how the last one ended.
std::atomic<bool> g_install_running{false};
// The result code of the last run that ended; -1 before any.
std::atomic<int> g_last_install_result{-1};

struct WorkerStart {
    HostState* state;
    CShockwaveflash1* movie;
};

DWORD WINAPI InstallWorkerProc(LPVOID parameter) {
    const WorkerStart start = *static_cast<WorkerStart*>(parameter);
    delete static_cast<WorkerStart*>(parameter);
    CShockwaveflash1* movie = start.movie;
    RunInstallationNow(
        *start.state, [movie](const char* variable) { return movie->GetVariable(variable); },
        [movie](const char* variable) { return movie->GetVariableW(variable); });
    return 0;
}

}  // namespace

// The result goes out last, once the archive is closed and the guard is clear: a startinstall that the movie
// raises on hearing it starts a fresh run.
int RunInstallationNow(HostState& state, const ChoiceReader& read, const WideChoiceReader& read_wide) {
    int result = kInstallFailBad;
    FailureCause cause = FailureCause::kNone;
    try {
        result = RunInstallation(state, read, read_wide, &cause);
    } catch (...) {
        // Out of memory or the like: the movie still hears that the run has ended.
    }
    g_last_install_result = result;
    g_install_running = false;
    NotifyHost(state.host_window, WMU_INSTALL_RESULT, static_cast<WPARAM>(result),
               result == kInstallComplete ? 0 : static_cast<LPARAM>(cause));
    return result;
}

int InstallExitCode() {
    if (g_install_running)
        return kExitCancelled;
    switch (g_last_install_result.load()) {
        case -1:
        case kInstallComplete:
            return kExitInstalled;
        case kInstallFailCancel:
            return kExitCancelled;
        default:
            return kExitFailed;
    }
}

void OnStartInstall(HostState& state, CShockwaveflash1& movie, bool) {
    bool idle = false;
    if (!g_install_running.compare_exchange_strong(idle, true))
        return;  // a run is under way; it alone drives the movie's progress display
    auto* start = new (std::nothrow) WorkerStart{&state, &movie};
    if (!start) {
        g_install_running = false;
        return;
    }
    HANDLE thread = CreateThread(nullptr, 0, InstallWorkerProc, start, 0, nullptr);
    if (!thread) {
        delete start;  // the thread never ran to take it
        g_install_running = false;
        return;
    }
    CloseHandle(thread);  // neither kept nor waited for
}

void OnTermInstall(HostState& state, CShockwaveflash1&, bool) {
    state.cancel_install = true;
}

}  // namespace zephra
