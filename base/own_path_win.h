// The program's own file as the system names it. A path that does not fit MAX_PATH comes back cut by the
// system and names no file: then the answer is empty.
#pragma once

#include <windows.h>

#include <string>

namespace zephra {

inline std::string OwnPath() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
}

inline std::wstring OwnPathW() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(path, length) : std::wstring();
}

}  // namespace zephra
