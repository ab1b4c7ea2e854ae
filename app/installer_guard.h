// One installer of a game at a time: its installations and removals exclude each other, whoever runs them, as
// Windows Installer refuses a second one with 1618. A named mutex of the game's record keys is the guard; the
// run that holds it marks its window, so that a second start brings that window to the front instead.
#pragma once

#include <string>

namespace zephra {

// Windows Installer's "another installation is already in progress".
constexpr int kExitAlreadyRunning = 1618;

// The guard's name for a game of these package strings (104, else 103; upper case, as the registry compares
// them): "Global\Zephra.Installer." and 16 hexadecimal digits. Empty when the package names neither key.
// Portable.
std::string InstallerGuardName(const std::string& machine_key, const std::string& user_key);

}  // namespace zephra
