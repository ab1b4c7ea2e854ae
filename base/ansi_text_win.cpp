/*
 * Converts between 8-bit and wide text with Win32's two calls: the first measures the result, the
 * second fills a buffer of that size. Empty input returns early, since the API rejects a zero
 * length.
 */
#include "base/ansi_text_win.h"

#include <windows.h>

namespace zephra {

std::wstring ToWide(const std::string& text, unsigned code_page) {
    if (text.empty())
        return std::wstring();
    // When the conversion fails, n is 0 and the result stays empty.
    int n = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(n, L'\0');
    MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
    return wide;
}

std::string FromWide(const std::wstring& wide, unsigned code_page) {
    if (wide.empty())
        return std::string();
    int n = WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(n, '\0');
    WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), &text[0], n, nullptr, nullptr);
    return text;
}

std::wstring AnsiToWide(const std::string& ansi) {
    return ToWide(ansi, CP_ACP);
}

std::string WideToAnsi(const std::wstring& wide) {
    return FromWide(wide, CP_ACP);
}

std::string WideToUtf8(const std::wstring& wide) {
    return FromWide(wide, CP_UTF8);
}

std::string AnsiToUtf8(const std::string& ansi) {
    return WideToUtf8(AnsiToWide(ansi));
}

std::wstring Utf8ToWide(const std::string& utf8) {
    return ToWide(utf8, CP_UTF8);
}

size_t Utf16Length(const std::string& ansi) {
    if (ansi.empty())
        return 0;
    const int units = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    // If the conversion fails, the byte count stands in for the unit count.
    return units > 0 ? static_cast<size_t>(units) : ansi.size();
}

bool FitsAnsiPath(const std::string& path) {
    // MAX_PATH counts the terminator, so a path of 259 units fits and one of 260 does not.
    return Utf16Length(path) < MAX_PATH;
}

}  // namespace zephra
