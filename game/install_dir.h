// The install directory of the movie's install form: the default one and the system's folder dialog.
#pragma once

#include "bridge/command_handler.h"

namespace zephra {

void OnBrowseFolder(HWND host, CShockwaveflash1& movie, bool flag);   // the folder dialog, then setDirectory
void OnSetDefaultDir(HWND host, CShockwaveflash1& movie, bool flag);  // setDirectory with the default folder

}  // namespace zephra
