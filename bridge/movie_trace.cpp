#include "bridge/movie_trace.h"

#include <windows.h>

#include <mutex>
#include <vector>

namespace zephra {

namespace {

std::mutex g_trace_lock;

// Opened on first use and kept for the process's life; INVALID_HANDLE_VALUE when tracing is off.
HANDLE TraceFile() {
    static HANDLE file = [] {
        wchar_t path[4096];
        DWORD n = GetEnvironmentVariableW(L"ZEPHRA_MOVIE_TRACE", path, 4096);
        if (n == 0 || n >= 4096)
            return INVALID_HANDLE_VALUE;
        return CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }();
    return file;
}

}  // namespace

bool MovieTraceEnabled() {
    return TraceFile() != INVALID_HANDLE_VALUE;
}

void MovieTraceLine(const std::string& utf8_line) {
    HANDLE file = TraceFile();
    if (file == INVALID_HANDLE_VALUE)
        return;
    std::string line = utf8_line + "\n";
    std::lock_guard<std::mutex> hold(g_trace_lock);
    DWORD written = 0;
    // FILE_APPEND_DATA alone makes every write land at the current end, also with other writers. A written line is
    // in the system's cache, where every reader sees it at once and where it outlives this process; flushing it
    // to the disk as well made a traced installation several times slower.
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace zephra
