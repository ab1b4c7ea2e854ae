// CZephraApp: the application object. The program has one, and no message loop of its own beyond the host
// window's modal run.
#pragma once

#include <windows.h>

namespace zephra {

class CZephraApp {
  public:
    // Runs the whole program: restricts DLL loading to the system folder, initialises the common controls,
    // registers the movie control, runs the host window modally and destroys it. Returns the exit code: 0, or
    // 1 when start-up refused the command line or the self-check failed.
    int InitInstance();
};

extern CZephraApp theApp;

// Before anything else: DLLs that the program loads by name come from the system folder only, never from the
// current or the program's folder, where a download could have put a planted copy.
void RestrictDllSearch();

}  // namespace zephra
