/*
 * Starts the installer and finds its windows so a test can drive a run from outside its processes.
 * Start or StartCommand sets the trace variable in this process's own environment, so setup.exe
 * and the host it starts inherit it, and keeps setup.exe's process handle. The host is known only
 * by the id of the first box found and by the window that owns the notice. PassNotice and
 * LeaveThrough build on that, and WaitForExit closes the handle and forgets the host. Whatever is
 * still known at destruction is terminated. There are also helpers to lay out and remove the media
 * folder and to split text files into lines.
 */
#include "tests/support/setup_run.h"

#include <shlobj.h>

#include "base/owners_win.h"
#include "movie/face_ids.h"
#include "tests/support/driver.h"
#include "tests/support/face_driver.h"
#include "tests/support/host_harness.h"
#include "tests/support/temp_folder.h"

namespace zephra {
namespace test {

// SHCreateDirectoryExA reports ERROR_ALREADY_EXISTS for a folder that is already there, so laying
// out into the same folder again still goes on. CopyFileA with FALSE overwrites earlier copies.
bool LayOutMedia(const std::string& folder, const std::string& package, const std::string& host) {
    const int made = SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS)
        return false;
    const std::string build = ProgramFolder();
    const struct {
        std::string from, to;
    } copies[] = {
        {build + "setup.exe", "setup.exe"},
        {host.empty() ? build + "zephra.exe" : host, "zephra.exe"},
        {build + "zephra.movie", "zephra.movie"},
        {package, "game.pkg"},
    };
    // The first failed copy ends the layout, and the files already copied stay in place.
    for (const auto& copy : copies) {
        if (!CopyFileA(copy.from.c_str(), (folder + "\\" + copy.to).c_str(), FALSE))
            return false;
    }
    return true;
}

// Each pass tries all four files even after one fails, but keeps only the first failure in *why. A
// file that is not found counts as gone, so later passes retry only what is left. The folder is
// removed only in a pass that found no failing file.
bool RemoveMedia(const std::string& folder, std::string* why, DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        why->clear();
        for (const char* file : {"setup.exe", "zephra.exe", "zephra.movie", "game.pkg"}) {
            const std::string path = folder + "\\" + file;
            if (!DeleteFileA(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND && why->empty())
                *why = path + ": error " + std::to_string(GetLastError());
        }
        if (why->empty()) {
            if (RemoveDirectoryA(folder.c_str()))
                return true;
            *why = folder + ": error " + std::to_string(GetLastError());
        }
        // The deadline is checked only after a whole pass, so even a timeout of 0 makes one
        // attempt. The unsigned subtraction stays right when GetTickCount wraps.
        if (GetTickCount() - start > timeout_ms)
            return false;
        Sleep(50);
    }
}

SetupRun::~SetupRun() {
    if (host_process_) {
        // The host is known only by its id, so terminating it takes a handle opened with
        // PROCESS_TERMINATE.
        if (HANDLE host = OpenProcess(PROCESS_TERMINATE, FALSE, host_process_)) {
            TerminateProcess(host, 1);
            CloseHandle(host);
        }
    }
    if (setup_) {
        TerminateProcess(setup_, 1);
        CloseHandle(setup_);
    }
}

bool SetupRun::Start(const std::string& media, const std::string& trace) {
    trace_ = trace;
    // Inherited by setup.exe and, through it, by the host.
    SetEnvironmentVariableA("ZEPHRA_MOVIE_TRACE", trace.c_str());
    // The path is quoted so that spaces in `media` survive. CreateProcessA takes a writable
    // buffer, so the line is a local string passed as &line[0].
    std::string line = "\"" + media + "\\setup.exe\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, media.c_str(), &startup, &process))
        return false;
    // Only the process handle is kept, for WaitForExit and the destructor.
    CloseHandle(process.hThread);
    setup_ = process.hProcess;
    return true;
}

bool SetupRun::StartCommand(const std::string& command_line,
                            const std::string& trace,
                            const std::string& standard_error) {
    trace_ = trace;
    SetEnvironmentVariableA("ZEPHRA_MOVIE_TRACE", trace.c_str());
    std::string line = command_line;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // The error file must be inheritable to reach the child. Handle inheritance is turned on only
    // when such a file exists, and output and error share the one handle.
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    FileHandle error_file;
    if (!standard_error.empty()) {
        error_file.Reset(
            CreateFileA(standard_error.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr));
        if (!error_file)
            return false;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = startup.hStdError = error_file.Get();
    }
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, error_file ? TRUE : FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    CloseHandle(process.hThread);
    setup_ = process.hProcess;
    return true;
}

// Class #32770 covers both message boxes and dialogs. Until a box has been found host_process_ is
// 0; after that, later waits pass the host's process id.
HWND SetupRun::WaitForBox(const std::wstring& title, DWORD timeout_ms) {
    WindowMatch match;
    match.title = title;
    match.class_name = L"#32770";
    match.process_id = host_process_;
    HWND box = WaitForWindow(match, timeout_ms);
    if (box && !host_process_)
        GetWindowThreadProcessId(box, &host_process_);
    return box;
}

HWND SetupRun::PassNotice() {
    HWND notice = WaitForBox(L"Notice");
    if (!notice)
        return nullptr;
    // The notice is owned by the host window, which is how the run learns that window.
    HWND host = GetWindow(notice, GW_OWNER);
    PostCommand(notice, IDOK);
    // host_ is set only when the window shows the start screen and SyncWithHost succeeds; on any
    // failure it stays as it was.
    if (!WaitUntil([&] { return IsWindowVisible(host) && CurrentFaceScreen(host) == FaceScreenShown::kStart; },
                   kWindowTimeoutMs) ||
        !SyncWithHost(host))
        return nullptr;
    host_ = host;
    return host;
}

bool SetupRun::LeaveThrough(int back, DWORD* exit_code) {
    // Each step runs only if the one before succeeded. After `back`, the Exit button must show
    // before it is clicked, because the face changes screens first.
    return host_ && ClickFace(host_, back) && WaitForFaceControl(host_, IDC_FACE_EXIT, kWindowTimeoutMs) &&
           ClickFace(host_, IDC_FACE_EXIT) && WaitForExit(exit_code);
}

bool SetupRun::WaitForExit(DWORD* exit_code, DWORD timeout_ms) {
    // On timeout the handle is kept, so the destructor can still terminate setup.exe. After
    // success it is closed and nulled, so a second call returns false.
    if (!setup_ || WaitForSingleObject(setup_, timeout_ms) != WAIT_OBJECT_0)
        return false;
    GetExitCodeProcess(setup_, exit_code);
    CloseHandle(setup_);
    setup_ = nullptr;
    // The host has ended before setup.exe, which waits for it.
    host_process_ = 0;
    return true;
}

std::vector<std::string> SetupRun::Trace() const {
    std::vector<std::string> lines;
    std::string text = ReadFileText(trace_);
    // Only lines that end in '\n' are kept. A last line still being written is left out, and '\r'
    // is not stripped.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

DWORD RunToExit(const std::string& command_line, const std::string& trace, const std::string& standard_error) {
    SetupRun run;
    DWORD status = ~0u;
    // Both a failed start and a timeout give ~0. On timeout, `run` goes out of scope and its
    // destructor terminates the process.
    if (!run.StartCommand(command_line, trace, standard_error) || !run.WaitForExit(&status, kInstallTimeoutMs))
        return ~0u;
    return status;
}

std::vector<std::string> FileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::string line;
    // Every '\r' is dropped wherever it is, and text after the last '\n' is not kept: "a\r\nb"
    // gives {"a"}.
    for (char c : ReadFileText(path)) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    return lines;
}

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        // For a line shorter than `prefix`, compare takes the whole line and cannot match. An
        // empty prefix matches every line.
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    }
    return found;
}

}  // namespace test
}  // namespace zephra
