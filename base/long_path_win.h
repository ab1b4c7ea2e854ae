// Paths beyond MAX_PATH for the wide file functions: an absolute path of that length goes in its long form
// ("\\?\C:\..."), which the system takes up to 32767 characters.
#pragma once

#include <windows.h>

#include <string>

namespace zephra {

// `path` unchanged when it fits MAX_PATH or is already a long or network form; else "\\?\" before it. The path
// must be absolute, with '\' between its parts: the long form is taken as it is written.
inline std::wstring LongPathForm(const std::wstring& path) {
    if (path.size() < MAX_PATH || path.compare(0, 2, L"\\\\") == 0)
        return path;
    return L"\\\\?\\" + path;
}

}  // namespace zephra
