// Helper of bench/install.sh, run under Wine: one installation by the real host and install worker in this
// process, with the recording movie in the movie control.
//   install_bench PACKAGE DIRECTORY [LANGUAGE]
//   install_bench --run COMMAND_LINE    times another program from its start to its end, from inside Wine, so
//                                       that the comparison pays Wine's process start only once, and prints
//                                       "seconds S"; its exit status is the program's
// An installation prints, one per line:
//   seconds S             from raising startinstall to installComplete
//   entries N             files announced (setInstallFile)
//   file_progress N       WMU_FILE_PROGRESS sent by the progress reporter (setInstallSinglePb after the first)
//   total_progress N      WMU_TOTAL_PROGRESS sent (setInstallTotalPb)
//   max_per_entry N       most notifications for one entry: its announcement and every percentage up to the next
//   baseline_mb X         peak working set of the process before the installation
//   peak_mb X             peak working set of the process at the end
// Exit status 1 when the run does not complete.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bridge/movie_variables.h"
#include "bridge/requests.h"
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

double Seconds(const LARGE_INTEGER& start, const LARGE_INTEGER& end) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

int RunTimed(const char* command_line) {
    std::string line = command_line;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "install_bench: cannot start %s\n", command_line);
        return 1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    QueryPerformanceCounter(&end);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::printf("seconds %.3f\n", Seconds(start, end));
    return static_cast<int>(status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--run")
        return RunTimed(argv[2]);
    if (argc < 3) {
        std::fprintf(stderr, "usage: install_bench PACKAGE DIRECTORY [LANGUAGE] | --run COMMAND_LINE\n");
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
