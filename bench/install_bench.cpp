// Helper of bench/install.sh, run under Wine: one installation by the real host and install worker in this
// process, with the recording movie in the movie control, or with the shipped face (--face).
//   install_bench [--face] PACKAGE DIRECTORY [LANGUAGE]
//   install_bench --send-floor           prints "send_floor_us X": the least one worker notification costs here
//   install_bench --run COMMAND_LINE [--answer-notice]
//                                       times another program from its start to its end, from inside Wine, so
//                                       that the comparison pays Wine's process start only once, and prints
//                                       "seconds S"; its exit status is the program's. --answer-notice presses OK
//                                       in every notice box that shows meanwhile
// An installation prints, one per line:
//   seconds S             from raising startinstall to installComplete (with the face: until the face has shown
//                         the result)
//   cpu_seconds S         user and kernel time of the process meanwhile (with the face only)
//   entries N             files announced (setInstallFile)
//   file_progress N       WMU_FILE_PROGRESS sent by the progress reporter (setInstallSinglePb after the first)
//   total_progress N      WMU_TOTAL_PROGRESS sent (setInstallTotalPb)
//   max_per_entry N       most notifications for one entry: its announcement and every percentage up to the next
//   baseline_mb X         peak working set of the process before the installation
//   peak_mb X             peak working set of the process at the end
// Exit status 1 when the run does not complete.
#include <windows.h>
#include <psapi.h>

#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/host_dlg.h"
#include "bridge/movie_control.h"
#include "bridge/movie_player.h"
#include "bridge/movie_variables.h"
#include "bridge/requests.h"
#include "install/host_state_win.h"
#include "movie/face.h"
#include "tests/support/driver.h"
#include "tests/support/host_harness.h"

namespace {

using zephra::test::HostHarness;
using zephra::test::RecordingMovie;

double PeakMegabytes() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

bool StartsWith(const std::string& text, const char* head) {
    return text.compare(0, std::char_traits<char>::length(head), head) == 0;
}

// Counts the requests of one run as they arrive.
struct Tally {
    long entries = 0, file_progress = 0, total_progress = 0, this_entry = 0, max_per_entry = 0;
    std::string result;  // the result request, once it has come

    void Add(const std::string& r) {
        if (StartsWith(r, "<invoke name=\"setInstallFile\"")) {
            ++entries;
            this_entry = 0;  // its setInstallSinglePb 0, next, comes with the same notification
        } else if (StartsWith(r, "<invoke name=\"setInstallSinglePb\"")) {
            if (this_entry > 0)
                ++file_progress;
            Count();
        } else if (StartsWith(r, "<invoke name=\"setInstallTotalPb\"")) {
            ++total_progress;
            Count();
        } else if (r == zephra::requests::kInstallComplete || r == zephra::requests::kInstallFailBad ||
                   r == zephra::requests::kInstallFailCancel || r == zephra::requests::kInstallFailMkdir) {
            result = r;
        }
    }
    void Count() {
        if (++this_entry > max_per_entry)
            max_per_entry = this_entry;
    }
};

// User and kernel time of this process so far: steadier than the wall clock on a machine that others load.
double CpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

double Seconds(const LARGE_INTEGER& start, const LARGE_INTEGER& end) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Answers every notice box that shows while `running` is set, as a player's click on OK, from a thread of this
// process: a driver process of its own would pay Wine's process start inside the measured time. The notice shows
// once, at the start, and is answered within a few milliseconds; after it, the look goes round seldom: each round
// asks Wine's server about every window, and at the first pace those questions competed with the installation
// being measured (about as many as its own worker notifications).
void AnswerNotices(const std::atomic<bool>* running) {
    zephra::test::WindowMatch match;
    match.title = L"Notice";
    match.class_name = L"#32770";
    DWORD pause = 5;
    while (running->load()) {
        for (HWND box : zephra::test::FindWindows(match)) {
            zephra::test::PostCommand(box, IDOK);
            pause = 200;
        }
        Sleep(pause);
    }
}

int RunTimed(const char* command_line, bool answer_notice) {
    std::string line = command_line;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // Wine starts its desktop process for the first program that needs one: here, before the clock runs, so that
    // a program with windows does not pay for it where one without windows would not.
    GetDesktopWindow();
    std::atomic<bool> running{answer_notice};
    std::thread answering;
    if (answer_notice)
        answering = std::thread(AnswerNotices, &running);
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    const BOOL started =
        CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    if (started)
        WaitForSingleObject(process.hProcess, INFINITE);
    QueryPerformanceCounter(&end);
    running = false;
    if (answering.joinable())
        answering.join();
    if (!started) {
        std::fprintf(stderr, "install_bench: cannot start %s\n", command_line);
        return 1;
    }
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::printf("seconds %.3f\n", Seconds(start, end));
    return static_cast<int>(status);
}

// --- The shipped face ---------------------------------------------------------------------------------------

// The bench's three choices, answered in place of the form's fields: the face is not walked through its screens.
struct Choices {
    std::wstring directory, font = L"SimSun", language;
};
Choices g_choices;

// The face that ships, behind the movie control as the program has it. Each request is tallied after the face
// has handled it, on the UI thread; the result request sets `done_`.
class TalliedFace final : public zephra::IMoviePlayer {
  public:
    static TalliedFace* latest;

    TalliedFace() : face_(zephra::CreateMovieFace()), done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        latest = this;
    }
    ~TalliedFace() override {
        latest = nullptr;
        if (sink_)
            DestroyWindow(sink_);
        CloseHandle(done_);
    }
    TalliedFace(const TalliedFace&) = delete;
    TalliedFace& operator=(const TalliedFace&) = delete;

    void Attach(HWND window, zephra::IMovieSite* site) override {
        site_ = site;
        face_->Attach(window, site);
        WNDCLASSW c = {};
        c.lpfnWndProc = SinkProc;
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = L"ZephraBenchSink";
        RegisterClassW(&c);
        sink_ = CreateWindowExW(0, c.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, c.hInstance, nullptr);
    }
    void LoadMovie(const std::wstring& path) override { face_->LoadMovie(path); }
    void CallFunction(const std::wstring& request) override {
        face_->CallFunction(request);
        tally_.Add(std::string(request.begin(), request.end()));  // the names and numbers looked at are ASCII
        if (!tally_.result.empty())
            SetEvent(done_);
    }
    std::wstring GetVariable(const std::wstring& path) override {
        const std::string name(path.begin(), path.end());  // the variables' paths are ASCII
        if (name == zephra::kMovieVarInstallDir)
            return g_choices.directory;
        if (name == zephra::kMovieVarFont)
            return g_choices.font;
        if (name == zephra::kMovieVarLanguage)
            return g_choices.language;
        return face_->GetVariable(path);
    }

    // Raises startinstall on the UI thread, as a click in the face does.
    void StartInstall() { PostMessageW(sink_, WM_APP, 0, 0); }
    bool WaitDone(DWORD timeout_ms) const { return WaitForSingleObject(done_, timeout_ms) == WAIT_OBJECT_0; }
    const Tally& Counts() const { return tally_; }  // read once WaitDone has returned true

  private:
    static LRESULT CALLBACK SinkProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_APP && latest && latest->site_) {
            latest->site_->FSCommand(L"startinstall", L"");
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }

    std::unique_ptr<zephra::IMoviePlayer> face_;
    zephra::IMovieSite* site_ = nullptr;
    HWND sink_ = nullptr;
    HANDLE done_;
    Tally tally_;
};
TalliedFace* TalliedFace::latest = nullptr;

std::unique_ptr<zephra::IMoviePlayer> CreateTalliedFace() {
    return std::unique_ptr<zephra::IMoviePlayer>(new TalliedFace);
}

std::wstring Wide(const char* ansi) {
    int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
    std::wstring wide(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi, -1, &wide[0], n);
    wide.resize(wide.size() - 1);
    return wide;
}

// One installation with the shipped face: the host window on a UI thread of its own, started as the launcher
// starts it (the build's zephra.movie beside this program), the notice box answered.
int RunWithFace(const char* package, const char* directory, const char* language) {
    g_choices.directory = Wide(directory);
    g_choices.language = Wide(language);
    zephra::SetMoviePlayerFactory(CreateTalliedFace);
    std::string line = std::string(package) + "|" + zephra::test::ProgramFolder() + "zephra.movie|0";
    // Kept for the process's life, as the program keeps its own.
    zephra::HostState& state = *new zephra::HostState;
    std::thread ui([&line, &state] {
        InitCommonControls();
        HINSTANCE instance = GetModuleHandleA(nullptr);
        zephra::RegisterMovieControlClass(instance);
        zephra::CZephraDlg dialog(instance, &line[0], state);
        dialog.DoModal();
    });
    HWND notice = zephra::test::WaitForOwnDialog(L"Notice", 60000);
    if (notice)
        zephra::test::PostCommand(notice, IDOK);
    const DWORD started = GetTickCount();
    while (notice && !(state.host_window && IsWindowVisible(state.host_window)) && GetTickCount() - started < 60000)
        Sleep(10);
    TalliedFace* face = TalliedFace::latest;
    const HWND host = state.host_window;
    if (!notice || !face || !host || !IsWindowVisible(host)) {
        std::fprintf(stderr, "install_bench: the host did not start\n");
        if (host)
            zephra::test::PostCommand(host, IDCANCEL);
        ui.join();
        return 1;
    }
    const double baseline = PeakMegabytes();

    LARGE_INTEGER start, end;
    const double cpu_start = CpuSeconds();
    QueryPerformanceCounter(&start);
    face->StartInstall();
    const bool done = face->WaitDone(600000);
    QueryPerformanceCounter(&end);
    const double cpu = CpuSeconds() - cpu_start;

    int status = 1;
    if (done) {
        const Tally& tally = face->Counts();
        std::printf("seconds %.3f\ncpu_seconds %.3f\n", Seconds(start, end), cpu);
        std::printf("entries %ld\nfile_progress %ld\ntotal_progress %ld\nmax_per_entry %ld\n", tally.entries,
                    tally.file_progress, tally.total_progress, tally.max_per_entry);
        std::printf("baseline_mb %.1f\npeak_mb %.1f\n", baseline, PeakMegabytes());
        if (tally.result == zephra::requests::kInstallComplete)
            status = 0;
        else
            std::fprintf(stderr, "install_bench: the installation failed: %s\n", tally.result.c_str());
    } else {
        std::fprintf(stderr, "install_bench: no result\n");
    }
    zephra::test::PostCommand(host, IDCANCEL);
    ui.join();
    return status;
}

LRESULT CALLBACK FloorProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return message == WM_APP ? 0 : DefWindowProcW(window, message, wparam, lparam);
}

// The least that a worker notification can cost on this system: a synchronous SendMessageA from one thread to a
// window of another that waits in GetMessage, as the host's UI thread does, and does nothing with it. Beside the
// installation's own figure, it tells what of that is the system's round trip and what the host's handling.
int MeasureSendFloor() {
    constexpr int kSends = 5000;
    std::atomic<HWND> target{nullptr};
    std::thread ui([&target] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = FloorProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ZephraSendFloor";
        RegisterClassW(&wc);
        HWND window =
            CreateWindowW(wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
        target = window;
        MSG message;
        while (window && GetMessageW(&message, nullptr, 0, 0) > 0)
            DispatchMessageW(&message);
        if (window)
            DestroyWindow(window);
    });
    const DWORD started = GetTickCount();
    while (!target && GetTickCount() - started < 10000)
        Sleep(1);
    const HWND window = target;
    if (!window) {
        ui.join();
        std::fprintf(stderr, "install_bench: no window to send to\n");
        return 1;
    }
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    for (int i = 0; i < kSends; ++i)
        SendMessageA(window, WM_APP, static_cast<WPARAM>(i), 0);
    QueryPerformanceCounter(&end);
    PostMessageW(window, WM_QUIT, 0, 0);
    ui.join();
    std::printf("send_floor_us %.0f\n", Seconds(start, end) * 1e6 / kSends);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--send-floor")
        return MeasureSendFloor();
    if (argc == 3 && std::string(argv[1]) == "--run")
        return RunTimed(argv[2], false);
    if (argc == 4 && std::string(argv[1]) == "--run" && std::string(argv[3]) == "--answer-notice")
        return RunTimed(argv[2], true);
    if (argc >= 4 && std::string(argv[1]) == "--face")
        return RunWithFace(argv[2], argv[3], argc > 4 ? argv[4] : "zh-tw");
    if (argc < 3) {
        std::fprintf(
            stderr,
            "usage: install_bench [--face] PACKAGE DIRECTORY [LANGUAGE] | --run COMMAND_LINE [--answer-notice] | "
            "--send-floor\n");
        return 2;
    }
    HostHarness host;
    if (!host.Start(argv[1])) {
        std::fprintf(stderr, "install_bench: the host did not start\n");
        return 1;
    }
    RecordingMovie* movie = host.Movie();
    RecordingMovie::SetVariable(zephra::kMovieVarInstallDir, argv[2]);
    RecordingMovie::SetVariable(zephra::kMovieVarFont, "SimSun");
    RecordingMovie::SetVariable(zephra::kMovieVarLanguage, argc > 3 ? argv[3] : "zh-tw");
    movie->TakeRequests();
    const double baseline = PeakMegabytes();

    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    movie->PostCommand("startinstall", "");
    // Polled rather than waited for, taking what arrived so far: the measurement neither slows the worker down
    // nor keeps the run's requests.
    Tally tally;
    while (tally.result.empty()) {
        Sleep(2);
        for (const std::string& r : movie->TakeRequests())
            tally.Add(r);
    }
    QueryPerformanceCounter(&end);

    std::printf("seconds %.3f\n", Seconds(start, end));
    std::printf("entries %ld\nfile_progress %ld\ntotal_progress %ld\nmax_per_entry %ld\n", tally.entries,
                tally.file_progress, tally.total_progress, tally.max_per_entry);
    std::printf("baseline_mb %.1f\npeak_mb %.1f\n", baseline, PeakMegabytes());
    if (tally.result != zephra::requests::kInstallComplete) {
        std::fprintf(stderr, "install_bench: the installation failed: %s\n", tally.result.c_str());
        return 1;
    }
    return 0;
}
