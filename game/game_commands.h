// The game commands of the movie: start or remove the installed game, open the website, close the program.
#pragma once

#include "install/host_state_win.h"

namespace zephra {

void OnStartGame(HostState& state, CShockwaveflash1& movie, bool flag);   // start the game, close the program
void OnRemoveGame(HostState& state, CShockwaveflash1& movie, bool flag);  // flag: saved games go as well
void OnWebsite(HostState& state, CShockwaveflash1& movie, bool flag);     // the package's website address
void OnExit(HostState& state, CShockwaveflash1& movie, bool flag);        // close the host window

}  // namespace zephra
