// The program's handlers of the movie's commands, one per command of the movie contract, in its order: the one
// place where the dispatch meets the folders that do the work.
#pragma once

#include "install/host_state_win.h"

namespace zephra {

// The one signature of every movie command handler: the host's state, its movie control and the command's flag
// (false for commands that take none). Handlers run on the UI thread and report to the movie with invoke
// requests, never through the event.
using MovieCommandHandler = void (*)(HostState& state, CShockwaveflash1& movie, bool flag);

// Runs the handler of the contract's command named `command`; for any other name, the dispatch's fallback box.
void DispatchMovieCommand(HostState& state, CShockwaveflash1& movie, const char* command, const char* args);

// The About box, modal over the host window.
void OnAbout(HostState& state, CShockwaveflash1& movie, bool flag);

}  // namespace zephra
