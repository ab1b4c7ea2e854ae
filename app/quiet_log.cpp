/*
 * Writes the log of a run without a window. The constructor opens the file named by
 * ZEPHRA_QUIET_LOG, records whether it was refused, and writes the heading and the
 * ZEPHRA_QUIET_NOTES lines. Line turns ANSI text into UTF-8 and hands it to Utf8Line, the one
 * place that writes to the file. Tell also copies a line to standard error, and Note turns the
 * worker's notifications into lines. While no file is open, every write returns without doing
 * anything, so a run without a log calls the same methods.
 */
#include "app/quiet_log.h"

#include <algorithm>

#include "base/ansi_text_win.h"
#include "base/environment_win.h"
#include "base/held_folders_win.h"
#include "install/failure_cause.h"
#include "install/worker_notify.h"

namespace zephra {

namespace {

// Result codes not listed here are logged as "ended".
const char* ResultName(WPARAM code) {
    switch (code) {
        case kInstallComplete:
            return "installed";
        case kInstallFailMkdir:
            return "failed: the install folder cannot be created";
        case kInstallFailBad:
            return "failed";
        case kInstallFailCancel:
            return "cancelled";
        default:
            return "ended";
    }
}

}  // namespace

QuietLog::QuietLog(const char* heading) {
    // Wide, at any length: a log's path may be longer than the ANSI functions take.
    const std::wstring path = WideEnvironment(L"ZEPHRA_QUIET_LOG");
    if (path.empty())
        return;
    // Checked again here, on the handle that writes it: the launcher's check was made on a handle of its own.
    refused_ = OpenFileAnew(path, FILE_SHARE_READ, &file_) == kErrorLinkInTheWay;
    if (heading)
        Line(heading);
    const std::string notes = WideToUtf8(WideEnvironment(L"ZEPHRA_QUIET_NOTES"));
    // For "a\nb": "a" is written, then at is 2, find gives npos, end is clamped to 3 and "b" is
    // written. A trailing line feed ends the loop with at equal to the size, so no empty line is
    // written. Empty notes write nothing.
    for (size_t at = 0; at < notes.size();) {
        const size_t end = std::min(notes.find('\n', at), notes.size());
        Utf8Line(notes.substr(at, end - at));
        at = end + 1;
    }
}

void QuietLog::Line(const std::string& ansi_line) {
    Utf8Line(AnsiToUtf8(ansi_line));
}

void QuietLog::Utf8Line(const std::string& utf8_line) {
    if (!file_)
        return;
    const std::string line = utf8_line + "\r\n";
    DWORD written = 0;
    WriteFile(file_.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void QuietLog::Tell(const std::string& utf8_line) {
    Utf8Line(utf8_line);
    const std::string line = utf8_line + "\r\n";
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    // A run with no standard error handle still gets the line in its log.
    if (error && error != INVALID_HANDLE_VALUE)
        WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void QuietLog::TellInUse(const std::wstring& path, const std::wstring& program) {
    Tell("in use: " + WideToUtf8(path) + (program.empty() ? std::string() : " (held by " + WideToUtf8(program) + ")"));
}

bool QuietLog::Note(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WMU_SHOW_INSTALL:
            Line("extracting the package");
            return true;
        case WMU_FILE_PROGRESS:
            // A null text pointer is taken as handled, so nothing goes to the default procedure.
            if (lparam)
                Utf8Line(std::string("file ") + reinterpret_cast<const char*>(lparam));
            return true;
        case WMU_TOTAL_PROGRESS:
            // logged_tenth_ starts at -1, so 0 logs "progress 0%". Then 57 logs "progress 50%",
            // while 58 (tenth 5, not above 5) logs nothing.
            if (static_cast<int>(wparam) / 10 > logged_tenth_) {
                logged_tenth_ = static_cast<int>(wparam) / 10;
                Line("progress " + std::to_string(logged_tenth_ * 10) + "%");
            }
            return true;
        case WMU_INSTALL_NOTE:
            if (lparam)
                Utf8Line(reinterpret_cast<const char*>(lparam));
            return true;
        case WMU_INSTALL_RESULT: {
            const std::string cause = FailureCauseName(static_cast<FailureCause>(lparam));
            Line(std::string("result ") + ResultName(wparam) + (cause.empty() ? "" : " (" + cause + ")"));
            return true;
        }
    }
    // The window procedure passes messages that return false on to DefWindowProcA.
    return false;
}

}  // namespace zephra
