#include "bridge/shockwave_flash.h"

#include "base/ansi_text_win.h"
#include "bridge/movie_control.h"
#include "bridge/movie_trace.h"

namespace zephra {

void CShockwaveflash1::SetMovie(const std::string& path) {
    std::wstring wide = AnsiToWide(path);
    SendMessageW(m_hWnd, ZMC_LOADMOVIE, 0, reinterpret_cast<LPARAM>(&wide));
}

void CShockwaveflash1::CallFunction(const std::string& request) {
    if (MovieTraceEnabled())
        MovieTraceLine("call " + AnsiToUtf8(request));
    std::wstring wide = AnsiToWide(request);
    SendMessageW(m_hWnd, ZMC_CALLFUNCTION, 0, reinterpret_cast<LPARAM>(&wide));
}

// The player belongs to the UI thread, which owns the control window. SendMessage runs the control's
// procedure directly when the caller is that thread; from the install worker's thread it hands the message to
// the UI thread, which handles it the next time it takes messages (also inside a modal dialog's loop), and
// the worker waits until the value is there. The UI thread never waits for the worker, so this cannot deadlock.
std::string CShockwaveflash1::GetVariable(const std::string& path) {
    std::wstring wide_path = AnsiToWide(path);
    std::wstring wide_value;
    MovieVariableQuery query = {&wide_path, &wide_value};
    SendMessageW(m_hWnd, ZMC_GETVARIABLE, 0, reinterpret_cast<LPARAM>(&query));
    std::string value = WideToAnsi(wide_value);
    if (MovieTraceEnabled())
        MovieTraceLine("get " + AnsiToUtf8(path) + " = " + AnsiToUtf8(value));
    return value;
}

std::wstring CShockwaveflash1::GetVariableW(const std::string& path) {
    std::wstring wide_path = AnsiToWide(path);
    std::wstring wide_value;
    MovieVariableQuery query = {&wide_path, &wide_value};
    SendMessageW(m_hWnd, ZMC_GETVARIABLE, 0, reinterpret_cast<LPARAM>(&query));
    if (MovieTraceEnabled())
        MovieTraceLine("get " + AnsiToUtf8(path) + " = " + WideToUtf8(wide_value));
    return wide_value;
}

}  // namespace zephra
