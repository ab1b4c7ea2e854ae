// The host window in this process, on a UI thread of its own, with the recording movie in its control: the
// program's start-up runs for real (the test program is stamped for its self-check and carries the program's
// resources), the notice box is answered, and the test thread then plays the movie and the install worker.
// Every host of a test program runs on one UI thread that lasts as long as the process, as the program's own UI
// thread does. A thread that ends closes its X connection under Wine, and the next thread's connection gets the
// same X ids for its windows, which the process's drawing connection may still name for the old ones: a host
// started on a fresh thread now and then died of an X error (BadMatch on CreateGC).
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "install/host_state_win.h"
#include "tests/support/recording_movie.h"

namespace zephra {
namespace test {

// The folder of the running test program, with a trailing backslash; the build's programs and packages lie there.
std::string ProgramFolder();

class HostHarness {
  public:
    HostHarness() = default;
    // Closes the host window if it is still open and waits for the UI thread.
    ~HostHarness();
    HostHarness(const HostHarness&) = delete;
    HostHarness& operator=(const HostHarness&) = delete;

    // Starts the host with "package|movie|0" (this program's own copy of the minimal package and a movie path
    // of its own when empty), answers the notice box and waits until the host window shows. False when it does
    // not come up. Runs of one test program must not start hosts at the same time: start-up's self-check opens
    // the program's own file without sharing (tests/CMakeLists.txt lets such runs take turns).
    // `movie` names the movie file (one of the harness's own when empty); the recording movie plays it whatever it is.
    bool Start(const std::string& package = std::string(), const std::string& movie = std::string());

    HWND Window() const { return window_; }
    DWORD UiThread() const { return ui_thread_id_; }
    RecordingMovie* Movie() const { return RecordingMovie::Latest(); }
    // What start-up learnt: the package, the record's keys, the cancel flag.
    HostState& State() const { return *state_; }

    // Closes the host window (IDCANCEL) and waits until its modal run has ended.
    void Close();

  private:
    void Run(const std::string& command_line);

    bool started_ = false;
    std::atomic<DWORD> ui_thread_id_{0};
    std::atomic<bool> ended_{false};
    HWND window_ = nullptr;
    HostState* state_ = nullptr;
};

// Waits for a top-level window of this process with `title` (and class #32770: dialogs and message boxes).
HWND WaitForOwnDialog(const std::wstring& title, DWORD timeout_ms = 5000);
// Waits for a message box or dialog that `owner` owns (the host window is a dialog itself, of its own title), in
// this process or another.
HWND WaitForOwnedBox(HWND owner, DWORD timeout_ms = 10000);
// Waits for such a box, gives its text, answers it with the button `answer` and waits until it has closed.
bool AnswerOwnedBox(HWND owner, int answer, std::wstring* text = nullptr);

}  // namespace test
}  // namespace zephra
