/*
 * Stands in for the movie player with a recorder that tests inspect and steer. Install sets the
 * player factory, so each player the host asks for is a RecordingMovie; Attach ties it to its
 * control and makes it the latest one. The host's calls are logged under the instance's lock:
 * requests, variables read and their thread, and the movie path. Values handed back for variables
 * live in one process-wide map that every instance shares. Tests send commands back to the host in
 * two ways: armed to fire on the caller's thread when a chosen request arrives, or posted to a
 * message-only sink window whose procedure runs on the thread that called Attach.
 */
#include "tests/support/recording_movie.h"

#include <atomic>
#include <memory>
#include <utility>

#include "base/ansi_text_win.h"

namespace zephra {
namespace test {

namespace {

const wchar_t kSinkClass[] = L"ZephraRecordingMovieSink";
const UINT kRaiseCommand = WM_APP + 1;  // lParam: std::pair<std::wstring, std::wstring>*, owned by the sink

// Set by Attach. The destructor clears it only while it still points at the instance being
// destroyed, so a newer movie stays in place.
std::atomic<RecordingMovie*> g_latest{nullptr};
std::mutex g_variables_lock;
// Shared by all instances and kept across hosts until ClearVariables, so SetVariable works even
// before any movie exists.
std::map<std::string, std::string> g_variables;

std::unique_ptr<IMoviePlayer> CreateRecordingMovie() {
    return std::unique_ptr<IMoviePlayer>(new RecordingMovie);
}

void RegisterSinkClass() {
    WNDCLASSW sink = {};
    sink.lpfnWndProc = DefWindowProcW;
    sink.hInstance = GetModuleHandleW(nullptr);
    sink.lpszClassName = kSinkClass;
    RegisterClassW(&sink);  // fails harmlessly when it exists
}

}  // namespace

void RecordingMovie::Install() {
    SetMoviePlayerFactory(CreateRecordingMovie);
}

RecordingMovie* RecordingMovie::Latest() {
    return g_latest.load();
}

void RecordingMovie::SetVariable(const std::string& path, const std::string& value) {
    std::lock_guard<std::mutex> hold(g_variables_lock);
    g_variables[path] = value;
}

void RecordingMovie::ClearVariables() {
    std::lock_guard<std::mutex> hold(g_variables_lock);
    g_variables.clear();
}

RecordingMovie::~RecordingMovie() {
    RecordingMovie* self = this;
    // compare_exchange leaves g_latest alone when a later Attach has already replaced it.
    g_latest.compare_exchange_strong(self, nullptr);
    if (sink_)
        DestroyWindow(sink_);
}

void RecordingMovie::Attach(HWND window, IMovieSite* site) {
    control_ = window;
    site_ = site;
    ui_thread_ = GetCurrentThreadId();
    RegisterSinkClass();
    // A message-only window: it is never shown, and messages posted to it are handled on the
    // thread that runs Attach, which PostCommand relies on.
    sink_ =
        CreateWindowExW(0, kSinkClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    // The movie pointer is stored before SinkProc takes over, so SinkProc always finds it.
    SetWindowLongPtrW(sink_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(sink_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SinkProc));
    g_latest = this;
}

void RecordingMovie::LoadMovie(const std::wstring& path) {
    std::lock_guard<std::mutex> hold(lock_);
    movie_path_ = WideToAnsi(path);
}

void RecordingMovie::CallFunction(const std::wstring& request) {
    std::wstring command, args;
    {
        std::lock_guard<std::mutex> hold(lock_);
        requests_.push_back(WideToAnsi(request));
        // Every request is logged, but only one equal to the armed trigger fires, and firing
        // disarms the trigger, so it fires at most once.
        if (trigger_request_.empty() || requests_.back() != trigger_request_)
            return;
        trigger_request_.clear();
        // The swaps also empty the stored texts, ready for the next trigger.
        command.swap(trigger_command_);
        args.swap(trigger_args_);
    }
    // Outside the lock: the handler may call the movie again.
    if (site_)
        site_->FSCommand(command, args);
}

// Arms one trigger and replaces any earlier one. After RaiseOnRequest("go", "done", "1"), the next
// request "go" calls the site's FSCommand with done and 1 on the thread that made the request.
void RecordingMovie::RaiseOnRequest(const std::string& request, const std::string& command, const std::string& args) {
    std::lock_guard<std::mutex> hold(lock_);
    trigger_request_ = request;
    trigger_command_ = AnsiToWide(command);
    trigger_args_ = AnsiToWide(args);
}

std::wstring RecordingMovie::GetVariable(const std::wstring& path) {
    std::string ansi_path = WideToAnsi(path);
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The read and its thread are logged before the lookup, so a read of an unknown variable
        // is still seen; such a read returns an empty string.
        variables_read_.push_back(ansi_path);
        variable_thread_ = GetCurrentThreadId();
    }
    // lock_ is already released here, so the two locks are never held together.
    std::lock_guard<std::mutex> hold(g_variables_lock);
    auto found = g_variables.find(ansi_path);
    return found == g_variables.end() ? std::wstring() : AnsiToWide(found->second);
}

std::vector<std::string> RecordingMovie::Requests() const {
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
}

// Copies and empties the log in one locked step, so no request slips in between the copy and the
// clear.
std::vector<std::string> RecordingMovie::TakeRequests() {
    std::vector<std::string> taken;
    std::lock_guard<std::mutex> hold(lock_);
    taken.swap(requests_);
    return taken;
}

std::vector<std::string> RecordingMovie::VariablesRead() const {
    std::lock_guard<std::mutex> hold(lock_);
    return variables_read_;
}

std::string RecordingMovie::MoviePath() const {
    std::lock_guard<std::mutex> hold(lock_);
    return movie_path_;
}

DWORD RecordingMovie::VariableThread() const {
    std::lock_guard<std::mutex> hold(lock_);
    return variable_thread_;
}

void RecordingMovie::ClearRequests() {
    std::lock_guard<std::mutex> hold(lock_);
    requests_.clear();
}

// Polls every 10 ms. It is true once at least `count` requests are logged in all since the last
// clear, not `count` new ones.
bool RecordingMovie::WaitForRequests(size_t count, DWORD timeout_ms) const {
    const DWORD start = GetTickCount();
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (requests_.size() >= count)
                return true;
        }
        if (GetTickCount() - start > timeout_ms)
            return false;
        Sleep(10);
    }
}

void RecordingMovie::PostCommand(const std::string& command, const std::string& args) {
    // Deleted here when posting fails; otherwise SinkProc frees it.
    auto* texts = new std::pair<std::wstring, std::wstring>(AnsiToWide(command), AnsiToWide(args));
    if (!PostMessageW(sink_, kRaiseCommand, 0, reinterpret_cast<LPARAM>(texts)))
        delete texts;
}

LRESULT CALLBACK RecordingMovie::SinkProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != kRaiseCommand)
        return DefWindowProcW(window, message, wparam, lparam);
    // Taken into a unique_ptr first, so the pair is freed even when no site is attached.
    std::unique_ptr<std::pair<std::wstring, std::wstring>> texts(
        reinterpret_cast<std::pair<std::wstring, std::wstring>*>(lparam));
    auto* movie = reinterpret_cast<RecordingMovie*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (movie && movie->site_)
        movie->site_->FSCommand(texts->first, texts->second);
    return 0;
}

}  // namespace test
}  // namespace zephra
