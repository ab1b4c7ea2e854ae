// An environment variable's value as ANSI text in the system's code page; empty when it is unset or does not fit
// MAX_PATH characters. Read wide and converted here: Wine's GetEnvironmentVariableA counts a double-byte
// character as one byte, and cuts a Chinese path short.
#pragma once

#include <windows.h>

#include <string>

#include "base/ansi_text_win.h"

namespace zephra {

inline std::string AnsiEnvironment(const wchar_t* name) {
    wchar_t value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? WideToAnsi(std::wstring(value, length)) : std::string();
}

// Sets it from ANSI text, or removes it for an empty one.
inline void SetAnsiEnvironment(const wchar_t* name, const std::string& value) {
    SetEnvironmentVariableW(name, value.empty() ? nullptr : AnsiToWide(value).c_str());
}

}  // namespace zephra
