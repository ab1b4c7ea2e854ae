#include "tests/support/host_harness.h"

#include <commctrl.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "app/host_dlg.h"
#include "bridge/movie_control.h"
#include "tests/support/driver.h"

namespace zephra {
namespace test {

std::string ProgramFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, n);
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

HWND WaitForOwnDialog(const std::wstring& title, DWORD timeout_ms) {
    WindowMatch match;
    match.title = title;
    match.class_name = L"#32770";
    match.process_id = GetCurrentProcessId();
    return WaitForWindow(match, timeout_ms);
}

HWND WaitForOwnedBox(HWND owner, DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    WindowMatch match;
    match.class_name = L"#32770";
    GetWindowThreadProcessId(owner, &match.process_id);
    do {
        for (HWND window : FindWindows(match)) {
            if (GetWindow(window, GW_OWNER) == owner)
                return window;
        }
        Sleep(10);
    } while (GetTickCount() - start < timeout_ms);
    return nullptr;
}

bool AnswerOwnedBox(HWND owner, int answer, std::wstring* text) {
    HWND box = WaitForOwnedBox(owner);
    if (!box)
        return false;
    // A box may be found before its text is in place.
    const DWORD start = GetTickCount();
    while (MessageBoxText(box).empty() && GetTickCount() - start < 10000)
        Sleep(10);
    if (text)
        *text = MessageBoxText(box);
    PostCommand(box, answer);
    return WaitForWindowGone(box, 10000);
}

namespace {

// Start-up opens the package without sharing, as it opens the program's own file: test programs that run at
// the same time must not start on one package file. Each test program gets its own copy of the minimal
// package beside it, made once per process (a package module stays mapped for the process's life).
std::string OwnMinimalPackage() {
    static const std::string copy = [] {
        char path[MAX_PATH];
        const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
        std::string name(path, n);
        name = name.substr(name.find_last_of('\\') + 1);
        name = name.substr(0, name.find_last_of('.'));
        const std::string own = ProgramFolder() + "minimal-" + name + ".pkg";
        CopyFileA((ProgramFolder() + "minimal.pkg").c_str(), own.c_str(), FALSE);
        return own;
    }();
    return copy;
}

// The one UI thread of the process's hosts: it takes one job at a time and waits for the next, never ending
// before the process does.
class UiThread {
  public:
    static UiThread& Get() {
        static UiThread* thread = new UiThread;  // never destroyed: the thread outlives every test
        return *thread;
    }
    void Post(std::function<void()> job) {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = std::move(job);
        ready_.notify_one();
    }

  private:
    UiThread() {
        std::thread([this] { Loop(); }).detach();
    }
    void Loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ready_.wait(lock, [this] { return static_cast<bool>(job_); });
                job.swap(job_);
            }
            job();
        }
    }
    std::mutex mutex_;
    std::condition_variable ready_;
    std::function<void()> job_;
};

}  // namespace

HostHarness::~HostHarness() {
    Close();
}

bool HostHarness::Start(const std::string& package, const std::string& movie) {
    // Never freed, as the program keeps its own: a worker that a test leaves running reads it to its end.
    state_ = new HostState;
    ended_ = false;
    window_ = nullptr;
    RecordingMovie::Install();
    std::string line = (package.empty() ? OwnMinimalPackage() : package) + "|" +
                       (movie.empty() ? ProgramFolder() + "harness.movie" : movie) + "|0";
    started_ = true;
    UiThread::Get().Post([this, line] { Run(line); });

    // Generous: the first start in a loaded test run can be slow, and the wait ends as soon as the box is up.
    const DWORD kStartTimeoutMs = 60000;
    HWND notice = WaitForOwnDialog(L"Notice", kStartTimeoutMs);
    if (!notice)
        return false;
    PostCommand(notice, IDOK);
    // The window shows once start-up has returned.
    const DWORD start = GetTickCount();
    while (!(state_->host_window && IsWindowVisible(state_->host_window))) {
        if (GetTickCount() - start > kStartTimeoutMs)
            return false;
        Sleep(10);
    }
    window_ = state_->host_window;
    return true;
}

void HostHarness::Run(const std::string& command_line) {
    ui_thread_id_ = GetCurrentThreadId();
    InitCommonControls();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    RegisterMovieControlClass(instance);
    std::string line = command_line;
    {
        CZephraDlg dialog(instance, &line[0], *state_);
        dialog.DoModal();
    }
    ended_ = true;
}

namespace {

BOOL CALLBACK CloseOtherWindow(HWND window, LPARAM host) {
    if (window != reinterpret_cast<HWND>(host) && ClassName(window) == L"#32770")
        PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

// Boxes that a failed test left open on the UI thread would hold the host's modal run: they are closed first.
void HostHarness::Close() {
    if (!started_)
        return;
    HWND window = window_ ? window_ : state_->host_window;
    for (int round = 0; !ended_ && round < 100; ++round) {
        EnumThreadWindows(ui_thread_id_, CloseOtherWindow, reinterpret_cast<LPARAM>(window));
        if (window && IsWindow(window))
            PostCommand(window, IDCANCEL);
        Sleep(100);
    }
    while (!ended_)
        Sleep(10);
    started_ = false;
    window_ = nullptr;
}

}  // namespace test
}  // namespace zephra
