// A program run under this process as its debugger, so that a test sees the debugger lines (OutputDebugStringA)
// that the program writes. The debug loop runs on a thread of its own, which must be the one that started the
// program; every event is answered at once, so the program runs at its normal pace.
#pragma once

#include <windows.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zephra {
namespace test {

class Debuggee {
  public:
    Debuggee() = default;
    // Ends the program if it still runs.
    ~Debuggee();
    Debuggee(const Debuggee&) = delete;
    Debuggee& operator=(const Debuggee&) = delete;

    // Starts `application` with exactly `command_line` as its command line (no program name added), in
    // `folder` (empty: the current one), with the current environment plus `environment` (NAME -> value).
    bool Start(const std::string& application,
               const std::string& command_line,
               const std::map<std::string, std::string>& environment = {},
               const std::string& folder = {});

    DWORD ProcessId() const { return process_id_; }
    // The debugger lines so far, each as written (with its line feed).
    std::vector<std::string> DebugLines() const;
    // Waits for the program's end; false on timeout.
    bool WaitForExit(DWORD timeout_ms, DWORD* exit_code = nullptr);
    void Terminate();

  private:
    void Loop(std::string application, std::string command_line, std::vector<wchar_t> environment, std::string folder);
    void Record(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info);

    std::thread thread_;
    HANDLE process_ = nullptr;  // duplicated for the test's thread
    DWORD process_id_ = 0;
    DWORD exit_code_ = STILL_ACTIVE;
    HANDLE started_ = nullptr;  // event: the start succeeded or failed
    HANDLE ended_ = nullptr;    // event: the program has ended
    bool start_ok_ = false;
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

}  // namespace test
}  // namespace zephra
