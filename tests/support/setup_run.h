// The installer as a user starts it: setup.exe on a media folder that holds setup.exe, zephra.exe, zephra.movie
// and game.pkg side by side, as a game's disc does. setup.exe starts the host in a process of its own; the run
// finds it by its windows, answers its boxes and drives its face (face_driver.h). The crossing trace
// (ZEPHRA_MOVIE_TRACE) of the run is kept as a second witness.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace zephra {
namespace test {

// Generous waits: the first program of a fresh Wine prefix starts slowly, and tests share a loaded machine.
const DWORD kWindowTimeoutMs = 60000;
const DWORD kInstallTimeoutMs = 180000;

// Copies the build's setup.exe, zephra.exe (or `host`, under the name zephra.exe) and zephra.movie, and
// `package` as game.pkg, into `folder`, which is created with its parents.
bool LayOutMedia(const std::string& folder, const std::string& package, const std::string& host = std::string());

// Takes the medium laid out by LayOutMedia away, as a player ejects a disc once the installer has ended: its four
// files, then the folder. Under Wine a process that has ended lets go of the files it mapped (the host's own
// program, the package module) a moment after its end is signalled, and longer on a loaded machine: this waits
// for that, up to `timeout_ms`, and on failure says which file stayed and why in *why.
bool RemoveMedia(const std::string& folder, std::string* why, DWORD timeout_ms = 30000);

class SetupRun {
  public:
    SetupRun() = default;
    // Ends setup.exe and the host if they still run (a test that failed half-way).
    ~SetupRun();
    SetupRun(const SetupRun&) = delete;
    SetupRun& operator=(const SetupRun&) = delete;

    // Starts `media`\setup.exe without options, its working folder `media`, tracing to `trace`.
    bool Start(const std::string& media, const std::string& trace);
    // Starts a whole command line (a recorded uninstall command, say) as the system's list of programs would,
    // tracing to `trace`; its standard error (and output) into the file `standard_error`, where given.
    bool StartCommand(const std::string& command_line,
                      const std::string& trace,
                      const std::string& standard_error = std::string());

    // A message box or dialog of the host with this title; the first one found also tells the host's process.
    HWND WaitForBox(const std::wstring& title, DWORD timeout_ms = kWindowTimeoutMs);
    // Answers the notice box and waits until the host window shows the face's start screen; null otherwise.
    HWND PassNotice();
    // The host window, once known.
    HWND Host() const { return host_; }
    DWORD HostProcessId() const { return host_process_; }

    // Waits for setup.exe to end and gives its exit code, which is the host's.
    bool WaitForExit(DWORD* exit_code, DWORD timeout_ms = kWindowTimeoutMs);
    // Ends the run as a player does: the face's button `back` to the start screen, its Exit button, then waits for
    // setup.exe to end. True once it has, with its exit code in *exit_code.
    bool LeaveThrough(int back, DWORD* exit_code);

    // The trace so far, one UTF-8 line each.
    std::vector<std::string> Trace() const;

  private:
    HANDLE setup_ = nullptr;
    DWORD host_process_ = 0;
    HWND host_ = nullptr;
    std::string trace_;
};

// Runs a whole command line as a script would (setup.exe with /S, an uninstall command) and gives its exit code;
// ~0 when it did not end in time. No box may appear, or the run would not end. Its standard error goes into the file
// `standard_error`, where given.
DWORD RunToExit(const std::string& command_line,
                const std::string& trace,
                const std::string& standard_error = std::string());

// The lines of a text file (a log), without their line ends.
std::vector<std::string> FileLines(const std::string& path);

// The lines of `lines` that start with `prefix`.
std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, const std::string& prefix);

}  // namespace test
}  // namespace zephra
