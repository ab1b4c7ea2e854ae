// The install directory of the movie's install form: the default one and the system's folder dialog.
#pragma once

#include "install/host_state_win.h"

namespace zephra {

void OnBrowseFolder(HostState& state, CShockwaveflash1& movie, bool flag);   // the folder dialog, then setDirectory
void OnSetDefaultDir(HostState& state, CShockwaveflash1& movie, bool flag);  // setDirectory with the default folder

}  // namespace zephra
