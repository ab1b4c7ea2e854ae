/*
 * Runs a program under a debug loop on a thread of its own and collects the ANSI debugger lines it
 * writes. Start creates two manual-reset events, starts Loop on the thread and blocks on the
 * started event until CreateProcessA has succeeded or failed. Loop then answers every debug event
 * until the program exits, and sets the ended event. Record appends lines under the mutex that
 * DebugLines copies them out under. WaitForExit and Terminate both rest on the ended event, and
 * the destructor ends the program before it joins the thread and closes the handles.
 */
#include "tests/support/debuggee.h"

#include "tests/support/driver.h"

namespace zephra {
namespace test {

namespace {

// The current environment with `extra` set, as a sorted block of wide texts.
std::vector<wchar_t> EnvironmentWith(const std::map<std::string, std::string>& extra) {
    // A std::map keeps each name once and in order, so an entry of `extra` replaces an inherited
    // variable of the same name instead of adding a second one.
    std::map<std::wstring, std::wstring> variables;
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
        std::wstring entry = p;
        // The search starts at index 1 so that the leading '=' of such a name is not taken as the
        // separator: "=C:=C:\dir" splits into the name "=C:" and the value "C:\dir".
        size_t equals = entry.find(L'=', 1);  // names like "=C:" begin with '='
        if (equals != std::wstring::npos)
            variables[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    FreeEnvironmentStringsW(block);
    for (const auto& variable : extra)
        variables[FromUtf8(variable.first)] = FromUtf8(variable.second);
    std::vector<wchar_t> out;
    for (const auto& variable : variables) {
        std::wstring entry = variable.first + L"=" + variable.second;
        out.insert(out.end(), entry.begin(), entry.end());
        out.push_back(L'\0');
    }
    // The block ends with an empty entry: {A=1, B=2} becomes "A=1\0B=2\0\0".
    out.push_back(L'\0');
    return out;
}

}  // namespace

// Terminate comes first so that the loop thread sees the exit event and returns, and join does not
// block; the handles are closed only after that, because Loop still uses them.
Debuggee::~Debuggee() {
    Terminate();
    if (thread_.joinable())
        thread_.join();
    if (process_)
        CloseHandle(process_);
    if (started_)
        CloseHandle(started_);
    if (ended_)
        CloseHandle(ended_);
}

bool Debuggee::Start(const std::string& application,
                     const std::string& command_line,
                     const std::map<std::string, std::string>& environment,
                     const std::string& folder) {
    // Manual-reset events stay signalled, so every later wait on them (WaitForExit, Terminate, the
    // destructor) still sees a start or an end that has already happened.
    started_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ended_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The arguments are copied into the thread's call, so the caller's strings may go away once
    // Start returns; the environment block is built here, on the caller's thread.
    thread_ = std::thread(&Debuggee::Loop, this, application, command_line, EnvironmentWith(environment), folder);
    // Start returns only after Loop has set start_ok_, process_ and process_id_, so the caller
    // reads settled values.
    WaitForSingleObject(started_, INFINITE);
    return start_ok_;
}

void Debuggee::Loop(std::string application,
                    std::string command_line,
                    std::vector<wchar_t> environment,
                    std::string folder) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::string line = command_line;
    // CreateProcessA may write into the command line, so it gets a private copy.
    // DEBUG_ONLY_THIS_PROCESS makes this thread the program's debugger, which is why the whole
    // debug loop stays on it. CREATE_UNICODE_ENVIRONMENT matches the wide block built by
    // EnvironmentWith.
    start_ok_ = CreateProcessA(application.c_str(), &line[0], nullptr, nullptr, FALSE,
                               DEBUG_ONLY_THIS_PROCESS | CREATE_UNICODE_ENVIRONMENT, environment.data(),
                               folder.empty() ? nullptr : folder.c_str(), &startup, &info) != FALSE;
    if (start_ok_) {
        // A duplicate gives process_ a handle of its own, because info.hProcess is closed by Loop
        // once the program has ended.
        DuplicateHandle(GetCurrentProcess(), info.hProcess, GetCurrentProcess(), &process_, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        process_id_ = info.dwProcessId;
    }
    // Set on failure too, so Start never waits forever; on failure the thread ends here with
    // nothing else to close.
    SetEvent(started_);
    if (!start_ok_)
        return;
    CloseHandle(info.hThread);

    for (bool running = true; running;) {
        DEBUG_EVENT event;
        if (!WaitForDebugEvent(&event, INFINITE))
            break;
        // Each event is continued unless the case below says otherwise.
        DWORD answer = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
            case CREATE_PROCESS_DEBUG_EVENT:
                // The program opens its own file without sharing for its self-check: let go of it at once.
                if (event.u.CreateProcessInfo.hFile)
                    CloseHandle(event.u.CreateProcessInfo.hFile);
                break;
            case LOAD_DLL_DEBUG_EVENT:
                if (event.u.LoadDll.hFile)
                    CloseHandle(event.u.LoadDll.hFile);
                break;
            case OUTPUT_DEBUG_STRING_EVENT:
                Record(info.hProcess, event.u.DebugString);
                break;
            case EXCEPTION_DEBUG_EVENT:
                // The program's own handlers decide; only the loader's breakpoint is ours.
                if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                    answer = DBG_EXCEPTION_NOT_HANDLED;
                break;
            case EXIT_PROCESS_DEBUG_EVENT:
                exit_code_ = event.u.ExitProcess.dwExitCode;
                running = false;
                break;
        }
        // Every event is continued, the exit event included, so the program never stays stopped in
        // the debugger.
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, answer);
    }
    // The ended event is set last, after exit_code_ was written, so a waiter that sees it reads
    // the final code.
    CloseHandle(info.hProcess);
    SetEvent(ended_);
}

void Debuggee::Record(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info) {
    // The buffer has the length the event reports; the debuggee's memory is read into it.
    std::string text(info.nDebugStringLength, '\0');
    SIZE_T read = 0;
    // Unicode debug strings are skipped, and so are strings that cannot be read; only ANSI text is
    // recorded.
    if (info.fUnicode || !ReadProcessMemory(process, info.lpDebugStringData, &text[0], text.size(), &read))
        return;
    // `read` may be less than asked; the text is cut to what was really read, and a trailing NUL
    // terminator is then dropped.
    text.resize(read);
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    std::lock_guard<std::mutex> hold(lock_);
    lines_.push_back(text);
}

std::vector<std::string> Debuggee::DebugLines() const {
    std::lock_guard<std::mutex> hold(lock_);
    return lines_;
}

bool Debuggee::WaitForExit(DWORD timeout_ms, DWORD* exit_code) {
    // False both when Start never ran (no event exists) and when the program has not ended within
    // `timeout_ms`.
    if (!ended_ || WaitForSingleObject(ended_, timeout_ms) != WAIT_OBJECT_0)
        return false;
    if (exit_code)
        *exit_code = exit_code_;
    return true;
}

void Debuggee::Terminate() {
    // Only a program still running is ended, with exit code 99. The wait of up to ten seconds lets
    // the loop thread see the exit event and record exit_code_.
    if (process_ && WaitForSingleObject(ended_, 0) != WAIT_OBJECT_0) {
        TerminateProcess(process_, 99);
        WaitForSingleObject(ended_, 10000);
    }
}

}  // namespace test
}  // namespace zephra
