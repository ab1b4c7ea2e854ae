#include "app/quiet_log.h"

#include "base/ansi_text_win.h"
#include "base/environment_win.h"
#include "base/held_folders_win.h"

namespace zephra {

QuietLog::QuietLog() {
    // Wide, at any length: a log's path may be longer than the ANSI functions take.
    const std::wstring path = WideEnvironment(L"ZEPHRA_QUIET_LOG");
    if (path.empty())
        return;
    // Checked again here, on the handle that writes it: the launcher's check was made on a handle of its own.
    refused_ = OpenFileAnew(path, FILE_SHARE_READ, &file_) == kErrorLinkInTheWay;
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

}  // namespace zephra
