// The replay: when ZEPHRA_MOVIE_SCRIPT names a script, the face plays it once start-up has told it its
// language and installed state. It watches the face from the side: it hears of every request the face has
// carried out, and a timer of its own on the panel drives it, one line per tick, so the UI thread never blocks
// on it; it pauses while the host window is disabled (a modal box of the host is open) and never starts a line
// while another is still running, which a command whose handler opens a modal loop keeps doing.
#include "base/utf8.h"
#include "bridge/movie_trace.h"
#include "movie/face_internal.h"
#include "movie/replay_script.h"

namespace zephra {

namespace {

// The shortest period a timer has: a script plays a user's part without a user's pauses, and a run that waits for a
// request goes on within a tick of its arrival.
const UINT kTickMs = USER_TIMER_MINIMUM;
const size_t kLargestScript = 1 << 20;

struct Replay {
    std::wstring script_path;
    bool got_language = false;   // setLanguage has arrived
    bool got_installed = false;  // setInstalled has arrived
    bool started = false;
    bool active = false;  // running: requests are noted, the timer ticks
    bool busy = false;    // a line is being carried out
    ReplayRun run;
};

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
    return RaiseCommandNamed(face, name, argument);
}

void StopReplay(FaceState* face, Replay* replay) {
    replay->active = false;
    if (face->panel)
        KillTimer(face->panel, kReplayTimerId);
}

std::wstring ScriptPath() {
    DWORD size = GetEnvironmentVariableW(L"ZEPHRA_MOVIE_SCRIPT", nullptr, 0);
    if (size == 0)
        return std::wstring();
    std::wstring path(size, L'\0');
    DWORD length = GetEnvironmentVariableW(L"ZEPHRA_MOVIE_SCRIPT", &path[0], size);
    path.resize(length < size ? length : 0);
    return path;
}

void MaybeStartReplay(FaceState* face, Replay* replay) {
    if (replay->started || !replay->got_language || !replay->got_installed || !face->panel)
        return;
    replay->started = true;
    std::string path = EncodeUtf8(replay->script_path);
    std::string bytes;
    DWORD error = 0;
    if (!ReadSmallFile(replay->script_path, kLargestScript, &bytes, &error)) {
        Trace("replay error " + path + ": cannot read the script (error " + std::to_string(error) + ")");
        return;
    }
    std::vector<ReplayStep> steps;
    std::string why;
    if (!ParseReplayScript(bytes, &steps, &why)) {
        Trace("replay error " + path + ": " + why);
        return;
    }
    replay->run = ReplayRun();
    replay->run.steps = std::move(steps);
    replay->active = true;
    Trace("replay start " + path);
    SetTimer(face->panel, kReplayTimerId, kTickMs, nullptr);
}

void OnRequest(FaceState* face, Replay* replay, const InvokeRequest& request) {
    if (replay->active)
        NoteReplayRequest(&replay->run, request.name);
    MovieFunction function;
    if (FindMovieFunction(request.name, &function)) {
        replay->got_language = replay->got_language || function == MovieFunction::setLanguage;
        replay->got_installed = replay->got_installed || function == MovieFunction::setInstalled;
    }
    MaybeStartReplay(face, replay);
}

void OnTick(FaceState* face, Replay* replay) {
    if (!replay->active || replay->busy || !HostWindowEnabled(face))
        return;
    replay->busy = true;
    const ReplayStep* step = nullptr;
    std::vector<std::string> trace;
    ReplayNext next = AdvanceReplay(&replay->run, GetTickCount64(), &step, &trace);
    for (const std::string& line : trace)
        Trace(line);
    if (next == ReplayNext::kStep && !RunStep(face, *step))
        return;  // the face is gone, and the replay with it
    if (next == ReplayNext::kEnd)
        StopReplay(face, replay);
    replay->busy = false;
}

}  // namespace

void AttachReplay(FaceState* face) {
    auto replay = std::make_shared<Replay>();
    replay->script_path = ScriptPath();
    if (replay->script_path.empty())
        return;
    // Each watcher holds the replay while it runs: a command of the script may end the face, watchers and all.
    face->watch_requests = [face, replay](const InvokeRequest& request) {
        std::shared_ptr<Replay> hold = replay;
        OnRequest(face, hold.get(), request);
    };
    face->watch_timer = [face, replay](UINT_PTR timer) {
        std::shared_ptr<Replay> hold = replay;
        if (timer == kReplayTimerId)
            OnTick(face, hold.get());
    };
}

void ReadOpeningScreen(FaceState* face) {
    wchar_t screen[16] = L"";
    const DWORD length = GetEnvironmentVariableW(L"ZEPHRA_FACE_SCREEN", screen, 16);
    face->removal_screen = length > 0 && length < 16 && std::wstring(screen) == L"remove";
}

}  // namespace zephra
