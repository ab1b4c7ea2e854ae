// startup_probe.exe: how long the installer takes to come up, as a user waits for it: from starting setup.exe
// to the host window showing the face's start screen, with the notice box answered as soon as it shows.
//
//   startup_probe RUNS SETUP.EXE [SETUP OPTIONS...]
//
// One start first that is not counted (it loads what later starts find in memory), then RUNS starts; each is
// closed before the next. Prints one line per start and ends with "median: SECONDS". Run it under Wine in the
// prefix to measure; exit status 1 when a start does not come up within a minute.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/driver.h"
#include "tests/support/face_driver.h"

using namespace zephra::test;

namespace {

const DWORD kTimeoutMs = 60000;

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

// Polls `done` every 2 ms: the moment a window appears is the figure measured.
template <typename Done>
bool Poll(Done done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= kTimeoutMs)
            return false;
        Sleep(2);
    }
    return true;
}

// One start: the seconds until the start screen shows, or a negative value when it does not come up.
double TimeOneStart(const std::wstring& command_line) {
    std::wstring line = command_line;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION setup = {};
    LARGE_INTEGER started, shown;
    QueryPerformanceCounter(&started);
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &setup))
        return -1;
    CloseHandle(setup.hThread);
    HWND notice = nullptr, host = nullptr;
    bool up = Poll([&] { return (notice = WaitForWindow({L"Notice", L"#32770"}, 0)) != nullptr; });
    if (up) {
        host = GetWindow(notice, GW_OWNER);  // the box's owner, asked before the box goes
        PostCommand(notice, IDOK);
        up = Poll([&] { return IsWindowVisible(host) && CurrentFaceScreen(host) == FaceScreenShown::kStart; }) &&
             SyncWithHost(host);
    }
    QueryPerformanceCounter(&shown);
    if (up) {
        PostMessageW(host, WM_CLOSE, 0, 0);
    } else if (notice || host) {
        // A host that did not come up would hold the prefix (and the caller's wait for it) forever.
        DWORD process_id = 0;
        GetWindowThreadProcessId(host ? host : notice, &process_id);
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, process_id)) {
            TerminateProcess(process, 1);
            CloseHandle(process);
        }
    }
    if (WaitForSingleObject(setup.hProcess, up ? kTimeoutMs : 0) != WAIT_OBJECT_0)
        TerminateProcess(setup.hProcess, 1);
    CloseHandle(setup.hProcess);
    return up ? Seconds(started, shown) : -1;
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (count < 3) {
        std::fputs("usage: startup_probe RUNS SETUP.EXE [SETUP OPTIONS...]\n", stderr);
        return 2;
    }
    const int runs = std::max(1, _wtoi(argv[1]));
    std::wstring command_line;
    for (int i = 2; i < count; ++i)
        command_line += (i > 2 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
    LocalFree(argv);

    std::vector<double> times;
    for (int run = 0; run <= runs; ++run) {
        const double seconds = TimeOneStart(command_line);
        if (seconds < 0) {
            std::fprintf(stderr, "startup_probe: start %d did not show the start screen\n", run);
            return 1;
        }
        if (run == 0)
            continue;
        times.push_back(seconds);
        std::printf("start %d: %.3f seconds\n", run, seconds);
    }
    std::sort(times.begin(), times.end());
    std::printf("median: %.3f\n", times[times.size() / 2]);
    return 0;
}
