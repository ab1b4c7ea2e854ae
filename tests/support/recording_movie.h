// A movie for tests: a player that records every crossing and answers variables from a table. Installed in the
// player factory before the host window is created, it lets tests drive the dispatch, the worker notifications
// and the install worker in-process, and see exactly what the program asked of the movie.
#pragma once

#include <windows.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/movie_player.h"

namespace zephra {
namespace test {

class RecordingMovie final : public IMoviePlayer {
  public:
    // Every movie control created from now on gets a recording movie.
    static void Install();
    // The recording movie of the control created last, while that control lives; null otherwise.
    static RecordingMovie* Latest();
    // The variable table of every recording movie, current and future: `path` answers `value` (ANSI texts).
    static void SetVariable(const std::string& path, const std::string& value);
    static void ClearVariables();

    RecordingMovie() = default;
    ~RecordingMovie() override;

    void Attach(HWND window, IMovieSite* site) override;
    void LoadMovie(const std::wstring& path) override;
    void CallFunction(const std::wstring& request) override;
    std::wstring GetVariable(const std::wstring& path) override;

    // The control window and the thread that owns it.
    HWND Control() const { return control_; }
    DWORD UiThread() const { return ui_thread_; }

    // What the program asked, in order, as ANSI texts. Safe from any thread.
    std::vector<std::string> Requests() const;
    // The requests that arrived since the last take, which the movie then forgets: for those who follow a long
    // run as it goes, without copying or keeping all of it.
    std::vector<std::string> TakeRequests();
    std::vector<std::string> VariablesRead() const;
    std::string MoviePath() const;
    // The thread on which the last variable was read.
    DWORD VariableThread() const;
    void ClearRequests();
    // Waits until at least `count` requests have arrived; false on timeout.
    bool WaitForRequests(size_t count, DWORD timeout_ms) const;

    // Raises FSCommand on the UI thread, as a movie does, and returns at once: the handler may open a modal box
    // and wait there. ANSI texts, converted to wide as the movie would hand them over.
    void PostCommand(const std::string& command, const std::string& args);
    // Once a request equal to `request` arrives, raises FSCommand(command, args) inside that call, before it
    // returns, as a movie may do from a function the program called: the command is handled at a known moment
    // (for the install worker: while it waits in that notification). Once; a new call replaces the last.
    void RaiseOnRequest(const std::string& request, const std::string& command, const std::string& args);

  private:
    static LRESULT CALLBACK SinkProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    HWND control_ = nullptr;
    DWORD ui_thread_ = 0;
    IMovieSite* site_ = nullptr;
    HWND sink_ = nullptr;  // message-only window on the UI thread that raises the posted commands

    mutable std::mutex lock_;
    std::vector<std::string> requests_;
    std::vector<std::string> variables_read_;
    std::string movie_path_;
    DWORD variable_thread_ = 0;
    std::string trigger_request_;
    std::wstring trigger_command_, trigger_args_;
};

}  // namespace test
}  // namespace zephra
