// The installation record in the registry: DataDir under the user key (HKEY_CURRENT_USER + package string 103),
// DisplayName and UninstallString under the machine key (HKEY_LOCAL_MACHINE + package string 104). The game
// counts as installed when DataDir has a size greater than 0.
#pragma once

#include <windows.h>

namespace zephra {

class CShockwaveflash1;

// Size of the destination that QueryDataDir fills.
constexpr DWORD kDataDirSize = MAX_PATH;

// The byte count of DataDir, terminator included, or 0 when the key or the value cannot be read. With a
// `destination` of kDataDirSize bytes it also copies the value there; a longer value then gives 0.
// An empty user key path (package string missing) would name HKEY_CURRENT_USER itself: the answer is 0 and
// nothing is opened.
DWORD QueryDataDir(char* destination = nullptr);

// The installed-state report: setInstalled with 1 when DataDir has a size greater than 0, else 0. UI thread.
void ReportInstalledState(CShockwaveflash1& movie);

}  // namespace zephra
