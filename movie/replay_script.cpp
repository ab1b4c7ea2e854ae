/*
 * Parses replay scripts into ReplayStep lists and runs them step by step. ParseReplayScript
 * decodes the UTF-8 text and hands each meaningful line to ParseSet, ParseCommand or ParseWait
 * according to its leading keyword; it discards everything at the first bad line. During a run the
 * face calls NoteReplayRequest for every arriving request and AdvanceReplay from its timer. Set
 * and command steps are handed out one per call, while a wait step uses up the arrival count of
 * its function or ends the run once its timeout passes.
 */
#include "movie/replay_script.h"

#include "base/utf8.h"
#include "movie/face_variables.h"

namespace zephra {

namespace {

// Used when a wait gives no seconds.
const uint32_t kDefaultWaitMs = 30000;
// One day in milliseconds, 86400000, which fits in uint32_t.
const uint32_t kLongestWaitMs = 24u * 3600u * 1000u;

// \r counts as blank so CRLF line ends trim away; a newline does not.
bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r';
}

std::wstring Trim(const std::wstring& text) {
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// A single token, e.g. "startinstall"; false when the text is empty.
bool IsWord(const std::wstring& text) {
    if (text.empty())
        return false;
    for (wchar_t c : text) {
        if (IsBlank(c) || c == L'\n')
            return false;
    }
    return true;
}

// Seconds as digits with an optional fraction, e.g. 5 or 0.25.
bool ParseSeconds(const std::wstring& text, uint32_t* ms) {
    uint64_t whole = 0, fraction = 0, scale = 1000;
    size_t i = 0, digits = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i, ++digits) {
        whole = whole * 10 + (text[i] - L'0');
        // Checked after every digit, so whole cannot overflow: 86400 whole seconds pass, 86401 are
        // refused.
        if (whole * 1000 > kLongestWaitMs)
            return false;
    }
    if (digits == 0)
        return false;
    if (i < text.size() && text[i] == L'.') {
        size_t fraction_digits = 0;
        for (++i; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i, ++fraction_digits) {
            // Only the first three fraction digits count, as milliseconds; later digits must still
            // be digits but are dropped, so 0.2509 gives 250 ms.
            if (scale > 1)
                fraction += (text[i] - L'0') * (scale /= 10);
        }
        if (fraction_digits == 0)
            return false;
    }
    if (i != text.size())
        return false;
    *ms = static_cast<uint32_t>(whole * 1000 + fraction);
    // A result of zero is refused, so 0 or 0.0004 is not a valid wait.
    return *ms > 0;
}

// Check boxes and the language choice take fixed words; the install folder and the font take any
// text, including an empty one.
bool CheckSetValue(const std::wstring& variable, const std::wstring& value, std::string* why) {
    if (variable == kVarStdCheck || variable == kVarVoiceCheck) {
        if (value == L"true" || value == L"false")
            return true;
        *why = "a check box takes true or false";
        return false;
    }
    if (variable == kVarLanguage) {
        if (value == kLangDataSimplified || value == kLangDataTraditional)
            return true;
        *why = "the language choice takes zh-cn or zh-tw";
        return false;
    }
    if (variable == kVarInstallDir || variable == kVarFont)
        return true;
    *why = "unknown variable " + EncodeUtf8(variable);
    return false;
}

bool ParseSet(const std::wstring& rest, ReplayStep* step, std::string* why) {
    // The first '=' splits, so the value may itself contain '='.
    size_t equals = rest.find(L'=');
    if (equals == std::wstring::npos) {
        *why = "expected set VARIABLE = VALUE";
        return false;
    }
    step->kind = ReplayStep::Kind::kSet;
    step->name = Trim(rest.substr(0, equals));
    step->value = Trim(rest.substr(equals + 1));
    return CheckSetValue(step->name, step->value, why);
}

bool ParseCommand(const std::wstring& rest, ReplayStep* step, std::string* why) {
    size_t tab = rest.find(L'\t');
    step->kind = ReplayStep::Kind::kCommand;
    // The name runs to the first tab; without a tab the whole rest is the name. The argument is
    // kept as written, blanks included.
    step->name = rest.substr(0, tab);
    step->value = tab == std::wstring::npos ? std::wstring() : rest.substr(tab + 1);
    if (!IsWord(step->name)) {
        *why = "expected command NAME, then a tab and the argument";
        return false;
    }
    return true;
}

bool ParseWait(const std::wstring& rest, ReplayStep* step, std::string* why) {
    std::wstring text = Trim(rest);
    size_t blank = text.find_first_of(L" \t");
    step->kind = ReplayStep::Kind::kWait;
    step->name = text.substr(0, blank);
    // Set before the checks, so a wait without seconds keeps the 30-second default.
    step->timeout_ms = kDefaultWaitMs;
    if (!IsWord(step->name)) {
        *why = "expected wait FUNCTION [SECONDS]";
        return false;
    }
    // Anything after the first blank must be seconds: "installComplete 600" gives 600000 ms.
    if (blank != std::wstring::npos && !ParseSeconds(Trim(text.substr(blank)), &step->timeout_ms)) {
        *why = "the seconds of a wait must be a positive number, at most a day";
        return false;
    }
    return true;
}

}  // namespace

bool ParseReplayScript(const std::string& utf8, std::vector<ReplayStep>* steps, std::string* error) {
    steps->clear();
    std::wstring text;
    // The three-byte comparison also works on input shorter than three bytes.
    if (!DecodeUtf8(utf8.compare(0, 3, "\xEF\xBB\xBF") == 0 ? utf8.substr(3) : utf8, &text)) {
        *error = "the script is not UTF-8 text";
        return false;
    }
    int line_number = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        start = end + 1;
        ++line_number;
        // Only the \r goes here; other trailing blanks stay for a command's argument.
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        std::wstring trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == L'#')
            continue;
        // The line's own leading blanks go; a command's argument keeps its trailing ones.
        line = line.substr(line.find(trimmed[0]));
        ReplayStep step;
        step.line = line_number;
        std::string why;
        bool ok;
        // Each keyword needs its following space and is case-sensitive, so a bare "wait" line is
        // an error.
        if (line.compare(0, 4, L"set ") == 0)
            ok = ParseSet(line.substr(4), &step, &why);
        else if (line.compare(0, 8, L"command ") == 0)
            ok = ParseCommand(line.substr(8), &step, &why);
        else if (line.compare(0, 5, L"wait ") == 0)
            ok = ParseWait(line.substr(5), &step, &why);
        else
            ok = false, why = "expected set, command or wait";
        if (!ok) {
            *error = "line " + std::to_string(line_number) + ": " + why;
            // Keeps the all-or-nothing rule: good steps read before the bad line are dropped too.
            steps->clear();
            return false;
        }
        steps->push_back(std::move(step));
    }
    return true;
}

// Counts arrivals even when no wait names the function yet; a later wait for it is then met at
// once.
void NoteReplayRequest(ReplayRun* run, const std::wstring& function) {
    ++run->arrived[function];
}

ReplayNext AdvanceReplay(ReplayRun* run, uint64_t now_ms, const ReplayStep** step, std::vector<std::string>* trace) {
    while (!run->ended) {
        if (run->next >= run->steps.size()) {
            run->ended = true;
            trace->push_back("replay end");
            break;
        }
        const ReplayStep& current = run->steps[run->next];
        // One set or command step per call, so the face carries each one out before it asks again.
        if (current.kind != ReplayStep::Kind::kWait) {
            ++run->next;
            *step = &current;
            return ReplayNext::kStep;
        }
        auto found = run->arrived.find(current.name);
        // All earlier arrivals together satisfy one wait and are used up by it: after two
        // arrivals, two waits for the same function pass the first and hold at the second.
        if (found != run->arrived.end() && found->second > 0) {
            found->second = 0;
            run->waiting = false;
            ++run->next;
            trace->push_back("replay waited " + EncodeUtf8(current.name));
            continue;
        }
        // The start time and the trace line are set only on the first call that finds this wait
        // pending.
        if (!run->waiting) {
            run->waiting = true;
            run->wait_started = now_ms;
            trace->push_back(ReplayStepTrace(current));
        }
        // For example, with a start at 1000 and a timeout of 30000, the call at 31000 times out
        // (30000 is not below 30000).
        if (now_ms - run->wait_started < current.timeout_ms)
            return ReplayNext::kIdle;
        // The loop then exits without adding "replay end", so a timed-out run traces only the
        // timeout.
        run->ended = true;
        trace->push_back("replay timeout " + EncodeUtf8(current.name));
    }
    return ReplayNext::kEnd;
}

// A wait step gives the same "replay wait F" line that AdvanceReplay writes when that wait begins.
std::string ReplayStepTrace(const ReplayStep& step) {
    if (step.kind == ReplayStep::Kind::kSet)
        return "replay set " + EncodeUtf8(step.name) + " = " + EncodeUtf8(step.value);
    if (step.kind == ReplayStep::Kind::kCommand)
        return "replay command " + EncodeUtf8(step.name) + "\t" + EncodeUtf8(step.value);
    return "replay wait " + EncodeUtf8(step.name);
}

}  // namespace zephra
