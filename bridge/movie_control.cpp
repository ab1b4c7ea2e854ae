#include "bridge/movie_control.h"

#include <memory>

#include "base/ansi_text_win.h"
#include "bridge/movie_player.h"
#include "bridge/movie_trace.h"
#include "res/resource.h"

namespace zephra {

namespace {

MoviePlayerFactory g_factory = nullptr;

// The settings that the template's record gives; a control without a readable record starts with these.
MovieSettings DefaultSettings() {
    MovieSettings settings;
    settings.extent_cx = 10795;
    settings.extent_cy = 8625;
    settings.properties = {{"WMode", "Window"},
                           {"Quality", "High"},
                           {"Scale", "ShowAll"},
                           {"AllowNetworking", "all"},
                           {"AllowFullScreen", "false"}};
    return settings;
}

// The state of one control window; lives from WM_NCCREATE to WM_NCDESTROY.
class MovieControl final : public IMovieSite {
  public:
    explicit MovieControl(HWND window) : window_(window), settings_(DefaultSettings()) {}

    IMoviePlayer* Player() const { return player_.get(); }
    const MovieSettings& Settings() const { return settings_; }

    void LoadSettings(HINSTANCE instance) {
        HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(IDD_HOST), MAKEINTRESOURCEA(RT_DLGINIT_DATA));
        HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
        const void* data = loaded ? LockResource(loaded) : nullptr;
        if (!data)
            return;
        const unsigned char* stream = nullptr;
        size_t length = 0;
        if (FindControlRecord(static_cast<const unsigned char*>(data), SizeofResource(instance, found),
                              static_cast<uint16_t>(GetDlgCtrlID(window_)), DLGINIT_LOAD_STREAM, &stream, &length))
            ParseMovieSettings(stream, length, &settings_);
    }

    void CreatePlayer() {
        MoviePlayerFactory factory = GetMoviePlayerFactory();
        player_ = factory ? factory() : nullptr;
        if (player_)
            player_->Attach(window_, this);
    }

    void DestroyPlayer() { player_.reset(); }

    // The player raises a movie command: the event reaches the parent with ANSI texts.
    void FSCommand(const std::wstring& command, const std::wstring& args) override {
        std::string ansi_command = WideToAnsi(command);
        std::string ansi_args = WideToAnsi(args);
        if (MovieTraceEnabled())
            MovieTraceLine("command " + AnsiToUtf8(ansi_command) + "\t" + AnsiToUtf8(ansi_args));
        MovieCommandNotify notify = {};
        notify.header.hwndFrom = window_;
        notify.header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window_));
        notify.header.code = kMovieNotifyFSCommand;
        notify.command = ansi_command.c_str();
        notify.args = ansi_args.c_str();
        SendMessageA(GetParent(window_), WM_NOTIFY, notify.header.idFrom, reinterpret_cast<LPARAM>(&notify));
    }

  private:
    HWND window_;
    std::unique_ptr<IMoviePlayer> player_;
    MovieSettings settings_;
};

MovieControl* ControlOf(HWND window) {
    return reinterpret_cast<MovieControl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

LRESULT OnNcCreate(HWND window) {
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new MovieControl(window)));
    return TRUE;
}

// Settings first, so that the player may read them when it attaches.
LRESULT OnCreate(HWND window, const CREATESTRUCTA* create) {
    MovieControl* control = ControlOf(window);
    control->LoadSettings(create->hInstance);
    control->CreatePlayer();
    return 0;
}

// A player fills the control with a window of its own; it follows the control's size, placed by the player where
// it places it itself (an ActiveX control learns its rectangle from its container).
void OnSize(MovieControl* control, HWND window, int width, int height) {
    if (control->Player() && control->Player()->Resize(width, height))
        return;
    if (HWND child = GetWindow(window, GW_CHILD))
        MoveWindow(child, 0, 0, width, height, TRUE);
}

// The dialog gives the focus to the control as its first tab stop; the player's window takes it over.
void OnSetFocus(MovieControl* control, HWND window) {
    if (control->Player())
        control->Player()->Focus();
    if (HWND child = GetWindow(window, GW_CHILD))
        SetFocus(child);
}

LRESULT OnLoadMovie(MovieControl* control, const std::wstring* path) {
    if (control->Player())
        control->Player()->LoadMovie(*path);
    return 0;
}

LRESULT OnCallFunction(MovieControl* control, const std::wstring* request) {
    if (control->Player())
        control->Player()->CallFunction(*request);
    return 0;
}

LRESULT OnGetVariable(MovieControl* control, MovieVariableQuery* query) {
    *query->value = control->Player() ? control->Player()->GetVariable(*query->path) : std::wstring();
    return 1;
}

LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    MovieControl* control = ControlOf(window);
    switch (message) {
        case WM_NCCREATE:
            return OnNcCreate(window);
        case WM_CREATE:
            return OnCreate(window, reinterpret_cast<const CREATESTRUCTA*>(lparam));
        case WM_DESTROY:
            control->DestroyPlayer();
            return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            delete control;
            return 0;
        case WM_SIZE:
            OnSize(control, window, LOWORD(lparam), HIWORD(lparam));
            return 0;
        case WM_SETFOCUS:
            OnSetFocus(control, window);
            return 0;
        case WM_SYSCOLORCHANGE:
        case WM_SETTINGCHANGE:
            // Only top-level windows hear of new colours and settings; the host passes them on to the control,
            // and the control to the player's window.
            if (HWND child = GetWindow(window, GW_CHILD))
                SendMessageW(child, message, wparam, lparam);
            return 0;
        case WM_GETDLGCODE:
            // Enter, Esc and Tab stay with the dialog, which walks into the player's controls (the control is a
            // control parent); the player's controls say themselves which keys they take.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case ZMC_LOADMOVIE:
            return OnLoadMovie(control, reinterpret_cast<const std::wstring*>(lparam));
        case ZMC_CALLFUNCTION:
            return OnCallFunction(control, reinterpret_cast<const std::wstring*>(lparam));
        case ZMC_GETVARIABLE:
            return OnGetVariable(control, reinterpret_cast<MovieVariableQuery*>(lparam));
        case ZMC_GETSETTINGS:
            return reinterpret_cast<LRESULT>(&control->Settings());
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

LRESULT CALLBACK MovieControlProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Messages before WM_NCCREATE (WM_GETMINMAXINFO) find no control yet.
    if (!ControlOf(window) && message != WM_NCCREATE)
        return DefWindowProcA(window, message, wparam, lparam);
    try {
        return HandleMessage(window, message, wparam, lparam);
    } catch (...) {
        // Nothing may leave a window procedure; a failed player call changes nothing in the program.
        return message == WM_NCCREATE ? FALSE : 0;
    }
}

}  // namespace

void SetMoviePlayerFactory(MoviePlayerFactory factory) {
    g_factory = factory;
}

MoviePlayerFactory GetMoviePlayerFactory() {
    return g_factory;
}

bool RegisterMovieControlClass(HINSTANCE instance) {
    WNDCLASSA window_class = {};
    window_class.style = CS_DBLCLKS;
    window_class.lpfnWndProc = MovieControlProc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    window_class.lpszClassName = ZEPHRA_MOVIE_CLASS;
    if (RegisterClassA(&window_class))
        return true;
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

const MovieSettings* MovieControlSettings(HWND control) {
    return reinterpret_cast<const MovieSettings*>(SendMessageA(control, ZMC_GETSETTINGS, 0, 0));
}

}  // namespace zephra
