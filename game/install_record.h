// The installation record in the registry: DataDir under the user key (HKEY_CURRENT_USER + package string 103),
// DisplayName and UninstallString under the machine key (HKEY_LOCAL_MACHINE + package string 104). The game
// counts as installed when DataDir has a size greater than 0.
#pragma once

#include <string>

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

// Writes the record at the end of a successful installation: DisplayName (`display_name`, package string 107)
// and UninstallString (this program's own path, quoted when it holds a space so that the system runs the right
// file) under the machine key, then DataDir (`install_dir`, exactly as given) under the user key. Failures are
// not reported. A key whose path is empty is left alone: nothing is ever written into a root key.
void WriteInstallRecord(const std::string& display_name, const std::string& install_dir);

// Deletes the machine key, then the user key, each with its values; keys above them stay, and a key that holds
// subkeys is not deleted. An empty key path deletes nothing. Failures are not reported.
void DeleteInstallRecord();

}  // namespace zephra
