// The names the installer keeps for itself in an install folder: the manifest of what it wrote and the folder that
// holds the uninstaller's copy, in numbered slots. A package may ship files under them; the installer then takes a
// slot whose names none of its files uses (rules/package_rules.h), and the manifest code writes and finds its file
// by them.
#pragma once

#include <bitset>
#include <string>

namespace zephra {

// A folder whose manifest belongs to another game gets the next free number: uninstall-2.dat and uninstall-2.
constexpr int kManifestSlots = 9;
using InstallerSlots = std::bitset<kManifestSlots + 1>;  // bit n: slot n (bit 0 unused)
std::string ManifestFileName(int slot);                  // "uninstall.dat", "uninstall-2.dat", ...
std::string UninstallerFolderName(int slot);             // "uninstall", "uninstall-2", ...

}  // namespace zephra
