#include "app/quiet_log.h"

#include "base/ansi_text_win.h"
#include "base/environment_win.h"
#include "base/long_path_win.h"

namespace zephra {

QuietLog::QuietLog() {
    // Wide and in its long form when it needs one: a log's path may be longer than the ANSI functions take.
    const std::wstring path = WideEnvironment(L"ZEPHRA_QUIET_LOG");
    if (path.empty())
        return;
    file_.Reset(CreateFileW(LongPathForm(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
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
