// The program's handlers of the movie's commands, one per command of the movie contract, in its order: the one
// place where the dispatch meets the folders that do the work.
#pragma once

#include "install/host_state_win.h"

namespace zephra {

// Runs the handler of the contract's command named `command`; for any other name, the dispatch's fallback box.
void DispatchMovieCommand(HostState& state, CShockwaveflash1& movie, const char* command, const char* args);

// The About box, modal over the host window.
void OnAbout(HostState& state, CShockwaveflash1& movie, bool flag);

}  // namespace zephra
