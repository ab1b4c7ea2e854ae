// Drives the built-in movie face of a running host, in this process or another one, the way a user does: its
// controls are found by their fixed ids (movie/face_ids.h) on the face's panel inside the host window's movie
// control, buttons are clicked, fields typed into, list items chosen. Only what a user could reach is reached:
// a click on a hidden or disabled control is refused. Used by the end-to-end tests, zdriver.exe and the
// start-up benchmark.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace zephra {
namespace test {

// Polls `done` every few milliseconds until it returns true; false when `timeout_ms` passes first.
bool WaitUntil(const std::function<bool()>& done, DWORD timeout_ms);

// The host window of process `process_id` (0: any process): the dialog that holds the movie control.
HWND FindHostWindow(DWORD process_id, bool visible_only = true);

// Returns once the host's UI thread has finished what it was doing. A control that has just shown may belong to
// a screen change still under way on that thread: its texts and the other controls follow within the same
// message. Every wait below that succeeds ends with this.
bool SyncWithHost(HWND host);

// The face's control `id` in `host` (IDC_FACE_PANEL for the panel itself), or null.
HWND FaceControl(HWND host, int id);
// The control exists and shows on the screen (its window and every parent visible).
bool FaceControlShown(HWND host, int id);
bool WaitForFaceControl(HWND host, int id, DWORD timeout_ms);
// The control's text: a label's, a field's, or a drop-down list's chosen item.
std::wstring FaceText(HWND host, int id);
bool WaitForFaceText(HWND host, int id, const std::wstring& text, DWORD timeout_ms);
bool FaceChecked(HWND host, int id);

// Clicks a button (or check box) that shows and is enabled; posted, so that a modal window it opens does not
// hold the caller. False when the control is missing, hidden or disabled.
bool ClickFace(HWND host, int id);
// Replaces the text of a field that shows.
bool TypeIntoFace(HWND host, int id, const std::wstring& text);
// Chooses item `index` of a drop-down list that shows, and tells the face as the list does when the user
// picks an item (CBN_SELCHANGE).
bool ChooseInFace(HWND host, int id, int index);

// The face's screen, told by the one control that only that screen shows.
enum class FaceScreenShown { kNone, kStart, kForm, kProgress, kResult };
FaceScreenShown CurrentFaceScreen(HWND host);
const char* FaceScreenName(FaceScreenShown screen);

}  // namespace test
}  // namespace zephra
