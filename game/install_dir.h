// The install directory of the movie's install form: the default one and the system's folder dialog.
#pragma once

#include <string>

#include "install/host_state_win.h"

namespace zephra {

// The Program Files folder followed directly by package string 105 as the table holds it; either alone when the
// other is missing.
std::wstring DefaultInstallFolder(const PackageFile& package);
// Where an installation goes unless the player says otherwise: the folder where the game lies, as the records name
// it (install/installed_game_win.h), so that a reinstallation replaces that copy and keeps the saves in it; else the
// default one.
std::wstring ReinstallFolder(const PackageFile& package, const RecordKeys& keys);

void OnBrowseFolder(HostState& state, CShockwaveflash1& movie, bool flag);   // the folder dialog, then setDirectory
void OnSetDefaultDir(HostState& state, CShockwaveflash1& movie, bool flag);  // setDirectory with the default folder

}  // namespace zephra
