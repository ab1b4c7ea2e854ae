// The replay: when ZEPHRA_MOVIE_SCRIPT names a script, the face plays it once start-up has told it its
// language and installed state. The panel's timer drives it, one line per tick, so the UI thread never blocks
// on it; it pauses while the host window is disabled (a modal box of the host is open) and never starts a line
// while another is still running, which a command whose handler opens a modal loop keeps doing.
#include "bridge/movie_trace.h"
#include "movie/face_internal.h"
#include "movie/utf8.h"

namespace zephra {

namespace {

// The shortest period a timer has: a script plays a user's part without a user's pauses, and a run that waits for a
// request goes on within a tick of its arrival.
const UINT kTickMs = USER_TIMER_MINIMUM;
const size_t kLargestScript = 1 << 20;

void Trace(const std::string& line) {
    MovieTraceLine(line);
}

bool HostWindowEnabled(FaceState* face) {
    HWND top = GetAncestor(face->panel, GA_ROOT);
    return !top || IsWindowEnabled(top);
}

// Carries out one set or command line. False when the face is gone afterwards.
bool RunStep(FaceState* face, const ReplayStep& step) {
    Trace(ReplayStepTrace(step));
    if (step.kind == ReplayStep::Kind::kSet) {
        WriteVariable(face, step.name, step.value);
        return true;
    }
    // The site may run a modal loop and deliver requests, which add to the run's notes; the step itself is
    // copied because nothing may be held in the run across the command.
    std::wstring name = step.name, argument = step.value;
    return RaiseCommand(face, name.c_str(), argument);
}

void StopReplay(FaceState* face) {
    face->replay_active = false;
    if (face->panel)
        KillTimer(face->panel, kReplayTimerId);
}

}  // namespace

void ReadReplayScriptPath(FaceState* face) {
    DWORD size = GetEnvironmentVariableW(L"ZEPHRA_MOVIE_SCRIPT", nullptr, 0);
    if (size == 0)
        return;
    std::wstring path(size, L'\0');
    DWORD length = GetEnvironmentVariableW(L"ZEPHRA_MOVIE_SCRIPT", &path[0], size);
    path.resize(length < size ? length : 0);
    face->script_path = path;
}

void MaybeStartReplay(FaceState* face) {
    if (face->replay_started || face->script_path.empty() || !face->got_language || !face->got_installed ||
        !face->panel)
        return;
    face->replay_started = true;
    std::string path = EncodeUtf8(face->script_path);
    std::string bytes;
    DWORD error = 0;
    if (!ReadSmallFile(face->script_path, kLargestScript, &bytes, &error)) {
        Trace("replay error " + path + ": cannot read the script (error " + std::to_string(error) + ")");
        return;
    }
    std::vector<ReplayStep> steps;
    std::string why;
    if (!ParseReplayScript(bytes, &steps, &why)) {
        Trace("replay error " + path + ": " + why);
        return;
    }
    face->replay = ReplayRun();
    face->replay.steps = std::move(steps);
    face->replay_active = true;
    Trace("replay start " + path);
    SetTimer(face->panel, kReplayTimerId, kTickMs, nullptr);
}

void OnReplayTimer(FaceState* face) {
    if (!face->replay_active || face->replay_busy || !HostWindowEnabled(face))
        return;
    face->replay_busy = true;
    const ReplayStep* step = nullptr;
    std::vector<std::string> trace;
    ReplayNext next = AdvanceReplay(&face->replay, GetTickCount64(), &step, &trace);
    for (const std::string& line : trace)
        Trace(line);
    if (next == ReplayNext::kStep && !RunStep(face, *step))
        return;  // the face is gone
    if (next == ReplayNext::kEnd)
        StopReplay(face);
    face->replay_busy = false;
}

void ReadOpeningScreen(FaceState* face) {
    wchar_t screen[16] = L"";
    const DWORD length = GetEnvironmentVariableW(L"ZEPHRA_FACE_SCREEN", screen, 16);
    face->removal_screen = length > 0 && length < 16 && std::wstring(screen) == L"remove";
}

}  // namespace zephra
