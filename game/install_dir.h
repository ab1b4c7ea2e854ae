// The install directory of the movie's install form: the default one and the system's folder dialog.
#pragma once

#include <string>

#include "install/host_state_win.h"

namespace zephra {

// The Program Files folder followed directly by package string 105 as the table holds it; either alone when the
// other is missing.
std::wstring DefaultInstallFolder(const PackageFile& package);
// The same in the ANSI code page, as the movie gets it.
std::string DefaultInstallDirectory(const PackageFile& package);

void OnBrowseFolder(HostState& state, CShockwaveflash1& movie, bool flag);   // the folder dialog, then setDirectory
void OnSetDefaultDir(HostState& state, CShockwaveflash1& movie, bool flag);  // setDirectory with the default folder

}  // namespace zephra
