// Environment variables of any length, read wide: Wine's GetEnvironmentVariableA counts a double-byte character as
// one byte, and cuts a Chinese path short.
#pragma once

#include <windows.h>

#include <string>

#include "base/ansi_text_win.h"

namespace zephra {

// The value; empty when it is unset.
inline std::wstring WideEnvironment(const wchar_t* name) {
    std::wstring value;
    for (;;) {
        const DWORD size =
            GetEnvironmentVariableW(name, value.empty() ? nullptr : &value[0], static_cast<DWORD>(value.size()));
        if (size == 0)
            return std::wstring();
        if (size < value.size()) {
            value.resize(size);
            return value;
        }
        value.assign(size, L'\0');  // the size asked for, its terminator included
    }
}

// As ANSI text in the system's code page.
inline std::string AnsiEnvironment(const wchar_t* name) {
    return WideToAnsi(WideEnvironment(name));
}

// Sets it from ANSI text, or removes it for an empty one.
inline void SetAnsiEnvironment(const wchar_t* name, const std::string& value) {
    SetEnvironmentVariableW(name, value.empty() ? nullptr : AnsiToWide(value).c_str());
}

}  // namespace zephra
