#include "app/zephra_app.h"

#include <commctrl.h>

#include "app/host_dlg.h"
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
    if (RunQuietRemovalIfAsked(GetCommandLineA(), &quiet_exit))
        return quiet_exit;  // no window at all
    InitCommonControls();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    RegisterMovieControlClass(instance);  // the template's movie control, hosted by a class of ours

    CZephraDlg dialog(instance, GetCommandLineA());
    dialog.DoModal();
    return dialog.StartupFailed() ? 1 : InstallExitCode();
}

}  // namespace zephra
