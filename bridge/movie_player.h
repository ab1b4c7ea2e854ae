// The player layer behind the movie control: what a movie implementation offers the control.
// Texts cross this boundary as wide strings, as they cross a real Flash control's interface; the control
// (CShockwaveflash1) converts them to and from the ANSI code page.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace zephra {

// What the control offers a player: the way to raise a movie command (the FSCommand event).
class IMovieSite {
  public:
    virtual void FSCommand(const std::wstring& command, const std::wstring& args) = 0;

  protected:
    ~IMovieSite() = default;
};

class IMoviePlayer {
  public:
    virtual ~IMoviePlayer() = default;

    // Called once, on the UI thread, when the control window exists. `window` is the control's own window,
    // which the player may fill with child windows; the player never outlives it.
    virtual void Attach(HWND window, IMovieSite* site) = 0;

    // The Movie property put: load the movie named by `path`. Its functions must be callable at once.
    virtual void LoadMovie(const std::wstring& path) = 0;

    // An invoke request (one line of ExternalInterface XML). The result is not used by the program.
    virtual void CallFunction(const std::wstring& request) = 0;

    // The control's client area is now `width` x `height`. A player that places its window itself returns true;
    // otherwise the control sizes the player's window to it.
    virtual bool Resize(int width, int height) {
        (void)width;
        (void)height;
        return false;
    }

    // The control window got the focus, which it hands on to the player's window after this call.
    virtual void Focus() {}

    // The text of the movie variable at `path` (for example _root.my_win.content.m_txtInstallDir.text),
    // empty when the movie has no such variable.
    virtual std::wstring GetVariable(const std::wstring& path) = 0;
};

// The control asks this factory for its player when its window is created; without one it has no player and
// shows nothing. The program installs the built-in movie face (movie/face.h); tests put a recording movie in its
// place before the host window is created.
using MoviePlayerFactory = std::unique_ptr<IMoviePlayer> (*)();
void SetMoviePlayerFactory(MoviePlayerFactory factory);
MoviePlayerFactory GetMoviePlayerFactory();

}  // namespace zephra
