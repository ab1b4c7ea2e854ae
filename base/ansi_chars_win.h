// The system's ANSI code page, for the character walks of base/ansi_chars.h.
#pragma once

#include <windows.h>

namespace zephra {

inline unsigned ActiveCodePage() {
    return GetACP();
}

}  // namespace zephra
