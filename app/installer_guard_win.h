// The guard of installer_guard.h on Windows: taken once per process and held until it ends.
#pragma once

#include <windows.h>

namespace zephra {

struct RecordKeys;

// Takes the guard of the game of `keys` for this process. False when another run holds it: then, for an
// `interactive` start, that run's window is asked to come to the front, or, when it has none (a quiet run), the
// player is told in a box. A game whose package names no key has no guard: true.
bool TakeInstallerGuard(const RecordKeys& keys, bool interactive);

// The same for the package named by a launcher's command line ("package|movie|number"), which is opened for its
// strings alone; a command line of another form has no guard here (start-up refuses it).
bool TakeInstallerGuardOf(const char* command_line);

// Marks the host window of an interactive run of the game of `keys`, where a second start finds it.
void MarkInstallerWindow(HWND window, const RecordKeys& keys);

// The message that a second start posts to the window of the run that holds the guard: that window then comes to
// the front itself, which the system lets it do on the second start's leave (a process in the background may not
// take the foreground from another's window on its own).
bool IsInstallerActivation(UINT message);
BOOL ComeForward(HWND window);

}  // namespace zephra
