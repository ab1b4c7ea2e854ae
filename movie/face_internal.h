// The built-in movie face, shared by its Win32 files: the face's state and the operations of its parts.
//   face.cpp          the player (IMoviePlayer): Attach, LoadMovie, CallFunction, GetVariable
//   face_panel.cpp    the panel window, its controls, fonts, colours and screens
//   face_actions.cpp  what the controls do: the commands raised by clicks
//   face_calls.cpp    the movie functions (invoke requests) and the fields behind the variables
//   face_replay.cpp   the replay of ZEPHRA_MOVIE_SCRIPT, driven by the panel's timer
//   face_keys.cpp     the keyboard: Enter, Esc and the default button of each screen
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "bridge/movie_player.h"
#include "movie/face_texts.h"
#include "movie/replay_script.h"

namespace zephra {

enum class FaceScreen { kStart, kForm, kProgress, kResult };
enum class FaceResult { kComplete, kFailMkdir, kFailBad, kFailCancel, kRemoved };

// The progress screen's values as the requests left them, and what the controls show (-1: not yet shown).
struct ProgressValues {
    std::wstring file;
    int single = 0, total = 0;
    bool file_changed = true;
    int shown_single = -1, shown_total = -1;
};

struct FaceState {
    HWND control = nullptr;  // the movie control's window, which the panel fills
    HWND panel = nullptr;    // ours; null before Attach and once destroyed
    IMovieSite* site = nullptr;

    FaceTexts texts = BuiltInTexts();
    FaceLanguage language = FaceLanguage::kSimplified;
    FaceScreen screen = FaceScreen::kStart;
    FaceResult result = FaceResult::kComplete;
    bool installed = false;
    bool cancelling = false;  // Cancel was pressed on the progress screen
    // Opened by the uninstall entry (ZEPHRA_FACE_SCREEN=remove): while the game is installed, the start screen
    // is the removal screen, which offers only Remove, the saved-games box and Exit.
    bool removal_screen = false;

    HFONT title_font = nullptr;
    HFONT heading_font = nullptr;
    HFONT body_font = nullptr;
    HBRUSH band_brush = nullptr;
    HBRUSH page_brush = nullptr;

    // False once the player is destroyed. A command raised through the site may not return before the host
    // has destroyed the player (exit, startgame), so whoever raises one keeps a copy and looks at it after.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    // Replay.
    bool got_language = false;   // setLanguage has arrived
    bool got_installed = false;  // setInstalled has arrived
    std::wstring script_path;    // ZEPHRA_MOVIE_SCRIPT at Attach, empty when unset
    bool replay_started = false;
    ProgressValues progress;
    bool repaint_due = false;    // progress values have changed since the last repaint
    bool replay_active = false;  // running: requests are noted, the timer ticks
    bool replay_busy = false;    // a line is being carried out
    ReplayRun replay;
};

// face.cpp
// Reads a whole file of at most `limit` bytes; false when it cannot be opened or read or is larger.
bool ReadSmallFile(const std::wstring& path, size_t limit, std::string* bytes, DWORD* error);

// face_panel.cpp
bool CreateFacePanel(FaceState* face);
void DestroyFacePanel(FaceState* face);
void ShowScreen(FaceState* face, FaceScreen screen);
void ShowResult(FaceState* face, FaceResult result);
void ApplyTexts(FaceState* face);
std::wstring ControlText(HWND control);

// face_keys.cpp
// The screen's default button, which Enter presses when the focus is not on a push button; 0 for none.
int FaceDefaultButton(const FaceState* face);
// Lets `control` take Enter (and Esc on the progress screen) from the dialog manager.
void AddKeyHandling(FaceState* face, HWND control);
// Gives the screen's default button the default look and the other push buttons the plain one.
void MarkDefaultButton(FaceState* face);

// face_actions.cpp
void OnFaceCommand(FaceState* face, int id, int notification);
// Raises a movie command through the site. False when the face is gone when the site returns: the caller must
// then return at once without touching `face`.
bool RaiseCommand(FaceState* face, const wchar_t* command, const std::wstring& argument);

// face_calls.cpp
void HandleInvoke(FaceState* face, const std::wstring& request);
std::wstring ReadVariable(FaceState* face, const std::wstring& path);
// Puts a value into the field behind a variable, as the replay's set does; false for an unknown variable or
// a value that the field cannot take.
bool WriteVariable(FaceState* face, const std::wstring& path, const std::wstring& value);
void ClearFonts(FaceState* face);
// The language choice as the flag of enumfonts and resetdefaultfont: "1" traditional, "0" simplified.
std::wstring LanguageFlag(FaceState* face);

// face_replay.cpp
void ReadReplayScriptPath(FaceState* face);
// Reads ZEPHRA_FACE_SCREEN: "remove" opens the face on its removal screen.
void ReadOpeningScreen(FaceState* face);
void MaybeStartReplay(FaceState* face);
void OnReplayTimer(FaceState* face);
const UINT_PTR kReplayTimerId = 1;
// The progress screen's requests only store their values; this timer shows the latest ones in the controls, at most
// once per display frame, however many requests arrive in between.
const UINT_PTR kRepaintTimerId = 2;
const UINT kRepaintIntervalMs = 16;
void OnRepaintTimer(FaceState* face);

}  // namespace zephra
