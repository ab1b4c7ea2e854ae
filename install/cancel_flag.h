// The cancel flag: the one value that two threads write. `terminstall` sets it on the UI thread, the install
// worker clears it before extracting, the progress reporter reads it after every chunk.
#pragma once

#include <atomic>

namespace zephra {

extern std::atomic<bool> g_cancel_install;

}  // namespace zephra
