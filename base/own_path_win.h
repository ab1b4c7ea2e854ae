// The program's own file as the system names it, whatever its length: the buffer grows until the name fits.
#pragma once

#include <windows.h>

#include <string>

#include "base/ansi_text_win.h"

namespace zephra {

// Empty when the system cannot tell.
inline std::wstring OwnPathW() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::wstring();
        // A name that does not fit comes back cut, with the buffer's whole size as its length.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 0x8000)
            return std::wstring();
        path.resize(path.size() * 2);
    }
}

// The same in the system's ANSI code page; empty when a character of it has no place there, as such a text would
// name another file or none.
inline std::string OwnPath() {
    const std::wstring wide = OwnPathW();
    const std::string ansi = WideToAnsi(wide);
    return AnsiToWide(ansi) == wide ? ansi : std::string();
}

}  // namespace zephra
