#include "app/zephra_app.h"

#include <commctrl.h>

#include "app/host_dlg.h"
#include "app/installer_guard.h"
#include "app/installer_guard_win.h"
#include "app/player_choice.h"
#include "app/quiet_install.h"
#include "app/quiet_removal.h"
#include "bridge/movie_control.h"
#include "install/install_worker.h"

namespace zephra {

CZephraApp theApp;

// SetDefaultDllDirectories is looked up at run time: systems without the update that added it lack it, and
// the program still starts there.
void RestrictDllSearch() {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto set_default = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (set_default)
        set_default(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

int CZephraApp::InitInstance() {
    RestrictDllSearch();
    int quiet_exit = 0;
    if (RunQuietRemovalIfAsked(GetCommandLineA(), &quiet_exit) ||
        RunQuietInstallIfAsked(GetCommandLineA(), &quiet_exit))
        return quiet_exit;  // no window at all
    // One installer of a game at a time: a second start brings the first one's window back and ends.
    if (!TakeInstallerGuardOf(GetCommandLineA()))
        return kExitAlreadyRunning;
    InitCommonControls();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // The movie file decides: a Flash movie plays in the Flash control where it is registered, every other movie
    // in the face that ships. Either plays inside the template's movie control, a window class of ours.
    SetMoviePlayerFactory(ChooseMoviePlayer(GetCommandLineA()));
    RegisterMovieControlClass(instance);

    // Kept for the process's life: an installation still running when the window closes reads it to its end.
    HostState& state = *new HostState;
    CZephraDlg dialog(instance, GetCommandLineA(), state);
    dialog.DoModal();
    return dialog.StartupFailed() ? 1 : InstallExitCode();
}

}  // namespace zephra
