/*
 * Sends UTF-8 text to stdout or stderr: on a Windows console as wide characters through
 * WriteConsoleW, and otherwise as the bytes unchanged. Print formats printf-style text into that
 * same path, and ArgumentToUtf8 converts Windows command-line text.
 */
#include "tools/zpack/console.h"

#include <cstdarg>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <io.h>

#include "base/ansi_text_win.h"
#endif

namespace zephra {
namespace zpack {

void PrintText(std::FILE* stream, const std::string& utf8) {
#ifdef _WIN32
    // A console takes wide text whole; a file or a pipe gets the UTF-8 bytes.
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        // Bytes still buffered in the FILE must go out before this direct console write, or
        // earlier output would appear after it.
        std::fflush(stream);
        const std::wstring wide = Utf8ToWide(utf8);
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
#endif
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

void Print(std::FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up `args`, so the second needs a copy made before it.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A length of 0 (empty text) or a negative one (a format error) writes nothing.
    if (n > 0) {
        std::vector<char> text(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        PrintText(stream, std::string(text.data(), static_cast<size_t>(n)));
    }
    va_end(again);
}

std::string ArgumentToUtf8(const std::string& argument) {
#ifdef _WIN32
    return AnsiToUtf8(argument);
#else
    return argument;
#endif
}

}  // namespace zpack
}  // namespace zephra
