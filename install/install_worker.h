// The install worker: extracts the package's archive into the chosen directory on a thread of its own and
// reports through worker notifications (install/worker_notify.h).
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "install/host_state_win.h"

namespace zephra {

// `startinstall`: starts the worker and returns at once; nothing keeps or waits for the thread. One worker at a
// time: while a run is under way, a further request is ignored, and the movie hears of nothing new.
void OnStartInstall(HostState& state, CShockwaveflash1& movie, bool flag);
// Where a run's choices come from, by the movie variable that holds each: the movie's install form, or the options
// of an unattended installation.
using ChoiceReader = std::function<std::string(const char* variable)>;
// The same read in UTF-16, where the movie can give it so (the form's directory, which the player may type in
// characters that the ANSI code page lacks); then the run asks it, not the ANSI reader, for that variable.
using WideChoiceReader = std::function<std::wstring(const char* variable)>;

// One whole run on the calling thread, as the worker's thread runs it: its notifications go to
// `state.host_window` (a window of this thread, or of a thread that keeps handling messages), the last one
// WMU_INSTALL_RESULT. Returns the result code.
int RunInstallationNow(HostState& state, const ChoiceReader& read, const WideChoiceReader& read_wide = nullptr);

// `terminstall`: sets the cancel flag, nothing else.
void OnTermInstall(HostState& state, CShockwaveflash1& movie, bool flag);

// The program's exit code after its installations, as Windows installers give it: 0 when the last run installed
// the game or none was attempted, 1602 when it was cancelled or is still running (the window was closed under
// it), 1603 when it failed.
constexpr int kExitInstalled = 0;
constexpr int kExitCancelled = 1602;
constexpr int kExitFailed = 1603;
int InstallExitCode();

// Whether the worker announces its entries to the ZIP reader, which then decodes them ahead of their turn. On; the
// tests turn it off to show that what the movie hears and what reaches the disk do not depend on it.
extern std::atomic<bool> g_install_read_ahead;

}  // namespace zephra
