// The one signature of every movie command handler: the host window, its movie control and the command's flag
// (false for commands that take none). Handlers run on the UI thread and report to the movie with invoke
// requests, never through the event.
#pragma once

#include <windows.h>

namespace zephra {

class CShockwaveflash1;

using MovieCommandHandler = void (*)(HWND host, CShockwaveflash1& movie, bool flag);

}  // namespace zephra
