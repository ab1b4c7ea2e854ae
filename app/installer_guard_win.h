// The guard of installer_guard.h on Windows: taken once per process and held until it ends.
//
// Its name must be one that nobody without administrator rights can take first. The guard is a mutex in the
// installers' private namespace, whose boundary holds the Administrators group and whose objects only
// administrators and the system may open: a namespace that only a run with administrator rights can make, and every
// run of the launcher has them (its manifest asks for them). Where the system offers no private namespace (Wine
// has none) or the run is not within its boundary (a host started without the launcher's rights), the guard is the
// global name itself. Either way, only a run that takes the mutex holds the guard: its existence alone counts for
// nothing (a mutex that nobody holds, or whose holder ended, is taken), and an object of its name that cannot be
// taken (another kind of object, or one that may not be opened here) is named in the refusal.
#pragma once

#include <windows.h>

#include <string>

#include "base/owners_win.h"

namespace zephra {

struct RecordKeys;

// Takes the guard of the game of `keys` for this process. False when it cannot: another run holds it, or an object
// of its name that is no run's stands in its way. Then, for an `interactive` start, the run that holds it is asked
// to bring its window to the front, or, when it has none (a quiet run) or none holds it, the player is told in a
// box, which names a guard that cannot be taken; `refusal` (where given) gets the same for a quiet run's log. A
// game whose package names no key has no guard: true.
bool TakeInstallerGuard(const RecordKeys& keys, bool interactive, std::string* refusal = nullptr);

enum class GuardTake {
    kTaken,    // this run holds it now
    kHeld,     // another run holds it
    kBlocked,  // an object of its name cannot be taken: another kind of object, or one this run may not open
};

// The object that is the guard named `name` (InstallerGuardName's): in the installers' private namespace where this
// run can have it, else `name` itself.
std::wstring InstallerGuardObject(const std::string& name);
// Takes that object into `*guard`, as a run does; `*error` gets the system's error of kBlocked.
GuardTake TakeInstallerGuardObject(const std::string& name, KernelHandle* guard, DWORD* error);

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
