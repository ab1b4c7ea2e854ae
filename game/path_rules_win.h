// The system's own character stepping for the path rules of game/path_rules.h.
#pragma once

#include <windows.h>

namespace zephra {

// CharNextA in the system's ANSI code page (which is stdcall, so it cannot serve as a NextCharFn itself).
inline const char* SystemNextChar(const char* at) {
    return CharNextA(at);
}

}  // namespace zephra
