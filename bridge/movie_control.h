// The movie control: a window class of ours standing where the host dialog's template places the movie.
// At creation it reads its persisted settings, asks the player factory (bridge/movie_player.h) for its player
// and attaches it. The program talks to it only through CShockwaveflash1 (bridge/shockwave_flash.h), which
// sends it the messages below; the player's FSCommand events go to the control's parent as a WM_NOTIFY, our
// stand-in for an event map.
#pragma once

#include <windows.h>

#include <string>

#include "bridge/movie_settings.h"

namespace zephra {

// Registers the class in `instance`, the module whose dialog templates hold the control (and whose
// initialisation data of IDD_HOST holds its settings). Call it before such a dialog is created.
bool RegisterMovieControlClass(HINSTANCE instance);

// Messages of the control window. Texts go by address: these are private messages, so a send from another
// thread of the process hands the same pointers over, and the sender waits until they are used.
enum : UINT {
    ZMC_LOADMOVIE = WM_USER + 0x100,  // lParam: const std::wstring* path; the Movie put
    ZMC_CALLFUNCTION,                 // lParam: const std::wstring* request
    ZMC_GETVARIABLE,                  // lParam: MovieVariableQuery*
    ZMC_GETSETTINGS,                  // returns the control's const MovieSettings*
};

struct MovieVariableQuery {
    const std::wstring* path;
    std::wstring* value;
};

// The FSCommand event, sent to the parent as WM_NOTIFY with this code (the event's dispatch id) and the texts
// already converted to the ANSI code page. They live until the send returns.
constexpr UINT kMovieNotifyFSCommand = 150;

struct MovieCommandNotify {
    NMHDR header;
    const char* command;
    const char* args;
};

// The settings the control read at its creation (the defaults when its record is missing or damaged).
const MovieSettings* MovieControlSettings(HWND control);

}  // namespace zephra
