// The install worker: extracts the package's archive into the chosen directory on a thread of its own and
// reports through worker notifications (bridge/worker_notify.h).
#pragma once

#include "bridge/command_handler.h"

namespace zephra {

// Starts the worker and returns at once; nothing keeps or waits for the thread.
void OnStartInstall(HWND host, CShockwaveflash1& movie, bool flag);

}  // namespace zephra
