// The replay: a script that plays a user's part in the face, for unattended runs, support and tests.
//
//   # comment
//   set _root.my_win.content.m_txtInstallDir.text = D:\Games\Varsel
//   command startinstall
//   wait installComplete 600
//
// `set VARIABLE = VALUE` puts a value into the field behind one of the five movie variables (space around the
// value is dropped); `command NAME<TAB>ARGUMENT` raises a movie command as a click would (no tab: an empty
// argument); `wait FUNCTION [SECONDS]` waits for a request of that movie function (30 seconds unless given).
// Parsing and the course of a run are portable; the face carries out the steps.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zephra {

struct ReplayStep {
    enum class Kind { kSet, kCommand, kWait };
    Kind kind = Kind::kSet;
    int line = 0;             // in the script, from 1
    std::wstring name;        // variable, command or function
    std::wstring value;       // value of set, argument of command
    uint32_t timeout_ms = 0;  // wait only
};

// Parses a whole UTF-8 script. On the first bad line returns false with `error` = "line N: reason"; a script
// that is not run in full is not run at all. Values of set are checked: a check box takes true or false, the
// language choice zh-cn or zh-tw, and only the five known variables can be set.
bool ParseReplayScript(const std::string& utf8, std::vector<ReplayStep>* steps, std::string* error);

// The course of one run. The face notes every request that arrives and asks, from its timer, what to do next.
struct ReplayRun {
    std::vector<ReplayStep> steps;
    size_t next = 0;
    bool ended = false;
    bool waiting = false;
    uint64_t wait_started = 0;
    // Requests per function since the run began or since the last wait for that function ended.
    std::map<std::wstring, unsigned> arrived;
};

// A request of `function` has arrived.
void NoteReplayRequest(ReplayRun* run, const std::wstring& function);

enum class ReplayNext { kStep, kIdle, kEnd };

// What to do at `now_ms` (a steady millisecond clock): carry out `*step` (kStep), nothing yet because a wait is
// not over (kIdle), or stop (kEnd, also for every later call). `trace` receives the trace lines of what was
// decided: a wait that begins ("replay wait F"), one that is over ("replay waited F"), a timeout ("replay
// timeout F") or the script's end ("replay end").
ReplayNext AdvanceReplay(ReplayRun* run, uint64_t now_ms, const ReplayStep** step, std::vector<std::string>* trace);

// The trace line of a step being carried out: "replay set V = X", "replay command NAME<TAB>ARG".
std::string ReplayStepTrace(const ReplayStep& step);

}  // namespace zephra
