// CShockwaveflash1: the program's interface to the movie control (IDC_MOVIE of the host window). The program
// speaks 8-bit ANSI text; the wrapper converts to and from the player's wide strings in the ANSI code page.
// With ZEPHRA_MOVIE_TRACE set, every call and read is written to the crossing trace (bridge/movie_trace.h).
#pragma once

#include <windows.h>

#include <string>

namespace zephra {

class CShockwaveflash1 {
  public:
    CShockwaveflash1() = default;
    explicit CShockwaveflash1(HWND control) : m_hWnd(control) {}

    void Attach(HWND control) { m_hWnd = control; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The Movie property put: loads the movie at `path`. UI thread.
    void SetMovie(const std::string& path);

    // Calls a movie function with an invoke request; the result is not used. UI thread.
    void CallFunction(const std::string& request);

    // Reads a movie variable; empty when the movie has none or the control is gone. Any thread: see the
    // definition for how a read from the install worker reaches the UI thread.
    std::string GetVariable(const std::string& path);
    // The same read, unconverted: the player's wide text, for a field that may hold characters that the ANSI code
    // page lacks. The movie sees the one read that GetVariable makes.
    std::wstring GetVariableW(const std::string& path);

  private:
    HWND m_hWnd = nullptr;
};

}  // namespace zephra
