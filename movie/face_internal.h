// The built-in movie face, shared by its Win32 files: the face's state and the operations of its parts.
//   face.cpp          the player (IMoviePlayer): Attach, LoadMovie, CallFunction, GetVariable
//   face_panel.cpp    the panel window, its controls, colours and screens, laid out at the scale of its area
//   face_fonts.cpp    the fonts of the panel
//   face_actions.cpp  what the controls do: the commands raised by clicks
//   face_calls.cpp    the movie functions (invoke requests) and the fields behind the variables
//   face_replay.cpp   the replay of ZEPHRA_MOVIE_SCRIPT: watches the requests from the side, on a timer of its own
//   face_keys.cpp     the keyboard: Enter, Esc and the default button of each screen
//   face_space.cpp    the install form's space line and the check before Start
//   face_contrast_win.cpp  whether a high-contrast scheme is on (alone in its file: tests link their own answer)
// and, portable: face_palette.cpp (the colours: the face's own, or the system's under a high-contrast scheme)
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bridge/movie_contract.h"
#include "bridge/movie_player.h"
#include "movie/face_palette.h"
#include "movie/face_texts.h"
#include "movie/invoke_parser.h"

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
    bool asking = false;      // a question of the face's own (cancel? leave?) is open
    // Opened by the uninstall entry (ZEPHRA_FACE_SCREEN=remove): while the game is installed, the start screen
    // is the removal screen, which offers only Remove, the saved-games box and Exit.
    bool removal_screen = false;

    // The layout is in logical units (an 800 x 600 panel at 96 DPI), scaled to the DPI of the monitor the host is on,
    // or to the smaller scale at which the panel's area holds them.
    UINT dpi = 0;
    std::wstring font_family;
    HFONT title_font = nullptr;
    HFONT heading_font = nullptr;
    HFONT body_font = nullptr;
    FacePalette palette = {};  // the face's own colours, or the system's under a high-contrast scheme
    HBRUSH band_brush = nullptr;
    HBRUSH page_brush = nullptr;

    // False once the player is destroyed. A command raised through the site may not return before the host
    // has destroyed the player (exit, startgame), so whoever raises one keeps a copy and looks at it after.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    ProgressValues progress;
    bool repaint_due = false;  // progress values have changed since the last repaint

    // setSpaceNeeded: the bytes each language variant takes on disk; unknown until the program says.
    bool got_space = false;
    uint64_t space_traditional = 0;
    uint64_t space_simplified = 0;
    // setSpaceWithoutVoice: the same for a run that leaves the voice files out, which the line shows while the voice
    // box is cleared; unknown until the program says, after each setSpaceNeeded.
    bool got_space_without_voice = false;
    uint64_t space_traditional_without_voice = 0;
    uint64_t space_simplified_without_voice = 0;
    // setFailReason: why the installation that ends next failed; shown with its result. A new run forgets it.
    std::wstring fail_reason;
    // Where the installed game lies (setInstalledFolder, or the folder this face installed into): a reinstallation
    // opens the form on it.
    std::wstring installed_folder;
    // setVoiceFolder: the package has voice files that the player may leave out; the form offers the voice box.
    bool voice_offered = false;

    // Watchers from the side (the replay): told of every request once the face has carried it out, and of their
    // own timers on the panel. The screens know nothing of them.
    std::function<void(const InvokeRequest& request)> watch_requests;
    std::function<void(UINT_PTR timer)> watch_timer;
};

// The face's text `id` in the language it shows.
inline const std::wstring& Text(const FaceState* face, TextId id) {
    return face->texts.Get(face->language, id);
}

// The banner's title and the caption of the face's boxes: the movie's title where its texts give one, else the
// host window's (the package's title), else the built-in text.
std::wstring TitleText(const FaceState* face);

// face.cpp
// Reads a whole file of at most `limit` bytes; false when it cannot be opened or read or is larger.
bool ReadSmallFile(const std::wstring& path, size_t limit, std::string* bytes, DWORD* error);

// face_fonts.cpp
// The first installed family of a list that draws Chinese well, else the dialog font's name.
std::wstring ChooseFaceFamily();
// A font of `family` whose characters are `pixels` high.
HFONT MakeFaceFont(const std::wstring& family, int pixels, int weight);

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
bool RaiseCommand(FaceState* face, MovieCommand command, const std::wstring& argument);
// The same by name, for a script that may name what the contract lacks.
bool RaiseCommandNamed(FaceState* face, const std::wstring& command, const std::wstring& argument);

// face_calls.cpp
void HandleInvoke(FaceState* face, const std::wstring& request);
std::wstring ReadVariable(FaceState* face, const std::wstring& path);
// Puts a value into the field behind a variable, as the replay's set does; false for an unknown variable or
// a value that the field cannot take.
bool WriteVariable(FaceState* face, const std::wstring& path, const std::wstring& value);
void ClearFonts(FaceState* face);
// The language choice as the flag of enumfonts and resetdefaultfont: "1" traditional, "0" simplified.
std::wstring LanguageFlag(FaceState* face);

// face_space.cpp
// The form's line of the space needed and the space free on the directory's drive; empty while either is unknown.
void UpdateSpaceLine(FaceState* face);
// False, after telling the player in a box, when the chosen variant cannot fit on the directory's drive.
bool SpaceAllowsInstall(FaceState* face);

// face_replay.cpp
// When ZEPHRA_MOVIE_SCRIPT names a script, sets the face's watchers so that the script plays once start-up has told
// the face its language and installed state. Called once the panel exists.
void AttachReplay(FaceState* face);
// Reads ZEPHRA_FACE_SCREEN: "remove" opens the face on its removal screen.
void ReadOpeningScreen(FaceState* face);
const UINT_PTR kReplayTimerId = 1;
// The progress screen's requests only store their values; this timer shows the latest ones in the controls, at most
// once per display frame, however many requests arrive in between.
const UINT_PTR kRepaintTimerId = 2;
const UINT kRepaintIntervalMs = 16;
// Puts the latest progress values into the controls now and stops the timer: the repaint timer's tick, and what the
// face does before the player is to look at it (a question, the result, a failure).
void CatchUpProgress(FaceState* face);

}  // namespace zephra
