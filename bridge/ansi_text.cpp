/*
 * Converts between text in the system's ANSI code page and wide text, each direction in two Win32
 * passes: the first sizes the result, the second fills it.
 */
#include "bridge/ansi_text.h"

#include <windows.h>

namespace zephra {

std::wstring AnsiToWide(const std::string& ansi) {
    // Empty input returns at once, because a zero length would make the sizing call fail.
    if (ansi.empty())
        return std::wstring();
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &wide[0], n);
    return wide;
}

std::string WideToAnsi(const std::wstring& wide) {
    if (wide.empty())
        return std::string();
    int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string ansi(n, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &ansi[0], n, nullptr, nullptr);
    return ansi;
}

}  // namespace zephra
