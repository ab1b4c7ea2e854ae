// The names the installer keeps for itself in an install folder: the manifest of what it wrote and the folder that
// holds the uninstaller's copy. A package may not ship a file under them (zpack refuses it, and so does the worker),
// and the manifest code writes and finds its file by them.
#pragma once

#include <string>

namespace zephra {

// A folder whose manifest belongs to another game gets the next free number: uninstall-2.dat and uninstall-2.
constexpr int kManifestSlots = 9;
std::string ManifestFileName(int slot);       // "uninstall.dat", "uninstall-2.dat", ...
std::string UninstallerFolderName(int slot);  // "uninstall", "uninstall-2", ...

}  // namespace zephra
