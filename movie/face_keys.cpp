// The face's keyboard. The host's dialog manager walks into the face (the movie control and the panel are control
// parents), so Tab and Shift+Tab move through the visible controls and Space presses a focused button. Enter and
// Esc the dialog would keep for itself (Enter is swallowed by the host, Esc closes it); the face's controls ask
// for them instead where the screen has a use for them:
//   Enter  presses the focused push button, or elsewhere the screen's default button;
//   Esc    on the progress screen asks whether to cancel, and cancels; on the other screens it stays the host's.
// Mnemonics are the dialog's own: every button's text names one ("安装游戏(&I)"), and Alt+letter presses the shown
// button that underlines it, or moves to the field after a label that does. The letters are chosen in the texts
// (face_texts.cpp, zephra.movie) so that no two on a screen are alike.
#include <windows.h>

#include <commctrl.h>

#include <memory>

#include "movie/face_ids.h"
#include "movie/face_internal.h"

namespace zephra {

namespace {

const UINT_PTR kKeySubclassId = 1;

bool IsPushButton(HWND control) {
    wchar_t name[16] = L"";
    GetClassNameW(control, name, 16);
    if (lstrcmpiW(name, L"Button") != 0)
        return false;
    const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

bool IsDroppedDown(HWND control) {
    wchar_t name[16] = L"";
    GetClassNameW(control, name, 16);
    return lstrcmpiW(name, L"ComboBox") == 0 && SendMessageW(control, CB_GETDROPPEDSTATE, 0, 0);
}

// Whether the face takes `key` from `control` rather than leaving it to the dialog. An open drop-down list keeps
// Enter and Esc, which close it.
bool TakesKey(const FaceState* face, HWND control, WPARAM key) {
    if (IsDroppedDown(control))
        return false;
    if (key == VK_RETURN)
        return true;
    return key == VK_ESCAPE && (face->screen == FaceScreen::kProgress || face->screen == FaceScreen::kForm);
}

bool PressIfUsable(HWND button) {
    if (!button || !IsWindowVisible(button) || !IsWindowEnabled(button))
        return false;
    SendMessageW(button, BM_CLICK, 0, 0);
    return true;
}

void OnEnter(FaceState* face, HWND control) {
    if (IsPushButton(control)) {
        PressIfUsable(control);
        return;
    }
    if (int id = FaceDefaultButton(face))
        PressIfUsable(GetDlgItem(face->panel, id));
}

// A yes-or-no question of the face, owned by the host window. While it is open, `asking` tells the face, which
// closes it with No when the screen it asked about goes (the installation has ended meanwhile). The player reads
// the question beside the progress as it is now, not as the last frame left it.
bool AskYesNo(FaceState* face, TextId question) {
    std::shared_ptr<bool> alive = face->alive;
    CatchUpProgress(face);
    face->asking = true;
    const int answer = MessageBoxW(GetAncestor(face->panel, GA_ROOT), Text(face, question).c_str(),
                                   TitleText(face).c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (!*alive)
        return false;
    face->asking = false;
    return answer == IDYES;
}

// Esc while files are being installed: never closes the window under the installation; asks first, then cancels
// as the Cancel button does, if the run is still going when the player answers.
void OnEscapeDuringProgress(FaceState* face) {
    if (face->cancelling || face->asking)
        return;
    if (!AskYesNo(face, TextId::kCancelQuestion) || face->screen != FaceScreen::kProgress || !face->panel)
        return;
    PressIfUsable(GetDlgItem(face->panel, IDC_FACE_CANCEL));
}

// Esc on the install form: the choices made there would be lost, so the face asks before the installer closes,
// as Esc closes it from the other screens.
void OnEscapeOnForm(FaceState* face) {
    if (face->asking)
        return;
    if (!AskYesNo(face, TextId::kLeaveQuestion) || face->screen != FaceScreen::kForm || !face->panel)
        return;
    PostMessageW(GetAncestor(face->panel, GA_ROOT), WM_COMMAND, IDCANCEL, 0);
}

LRESULT CALLBACK KeySubclass(HWND control, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data) {
    FaceState* face = reinterpret_cast<FaceState*>(data);
    try {
        switch (message) {
            case WM_GETDLGCODE: {
                LRESULT code = DefSubclassProc(control, message, wparam, lparam);
                const MSG* msg = reinterpret_cast<const MSG*>(lparam);
                if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR)) {
                    const WPARAM key = msg->message == WM_CHAR ? (msg->wParam == L'\r'  ? VK_RETURN
                                                                  : msg->wParam == 0x1B ? VK_ESCAPE
                                                                                        : 0)
                                                               : msg->wParam;
                    if (key && TakesKey(face, control, key))
                        code |= DLGC_WANTMESSAGE;
                }
                return code;
            }
            case WM_KEYDOWN:
                if ((wparam == VK_RETURN || wparam == VK_ESCAPE) && TakesKey(face, control, wparam)) {
                    if (wparam == VK_RETURN)
                        OnEnter(face, control);
                    else if (face->screen == FaceScreen::kForm)
                        OnEscapeOnForm(face);
                    else
                        OnEscapeDuringProgress(face);
                    return 0;  // `face` may be gone now: nothing more of it is touched
                }
                break;
            case WM_CHAR:
                if (wparam == L'\r' || wparam == 0x1B)
                    return 0;  // the key-down did the work; no beep
                break;
            case WM_NCDESTROY:
                RemoveWindowSubclass(control, KeySubclass, kKeySubclassId);
                break;
        }
    } catch (...) {
        // Nothing may leave a window procedure.
        return 0;
    }
    return DefSubclassProc(control, message, wparam, lparam);
}

}  // namespace

int FaceDefaultButton(const FaceState* face) {
    switch (face->screen) {
        case FaceScreen::kStart:
            if (face->installed)
                return face->removal_screen ? IDC_FACE_REMOVE : IDC_FACE_PLAY;
            return IDC_FACE_INSTALL;
        case FaceScreen::kForm:
            return IDC_FACE_START_INSTALL;
        case FaceScreen::kResult:
            return face->result == FaceResult::kComplete ? IDC_FACE_FINISH : IDC_FACE_RESULT_BACK;
        case FaceScreen::kProgress:
            break;
    }
    return 0;
}

void AddKeyHandling(FaceState* face, HWND control) {
    SetWindowSubclass(control, KeySubclass, kKeySubclassId, reinterpret_cast<DWORD_PTR>(face));
}

void MarkDefaultButton(FaceState* face) {
    const int default_id = FaceDefaultButton(face);
    for (HWND child = GetWindow(face->panel, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsPushButton(child))
            continue;
        const bool is_default = GetDlgCtrlID(child) == default_id;
        SendMessageW(child, BM_SETSTYLE, is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }
}

}  // namespace zephra
