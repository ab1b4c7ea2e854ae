/*
 * Drives the host's movie face by reaching its controls through two fixed GetDlgItem hops: from
 * the host dialog to the movie control, then to the face panel. The polling waits go through
 * WaitUntil, and each one that succeeds then calls SyncWithHost, so that the host thread has
 * finished its current message before the caller reads more. Every action first checks that its
 * target is visible and enabled, then sends or posts the same messages that a user's input would
 * produce.
 */
#include "tests/support/face_driver.h"

#include "movie/face_ids.h"
#include "res/resource.h"
#include "tests/support/driver.h"

namespace zephra {
namespace test {

namespace {

// The limit for each message sent to the host, so that a hung host fails a call instead of
// blocking the test.
const DWORD kMessageTimeoutMs = 5000;

// Visible and enabled: what a user could click or type into; a null handle fails too.
bool Usable(HWND control) {
    return control && IsWindowVisible(control) && IsWindowEnabled(control);
}

}  // namespace

// Polls every 10 ms; the elapsed time is taken by unsigned subtraction, so a wrap of the tick
// counter does not end the wait early.
bool WaitUntil(const std::function<bool()>& done, DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (done())
            return true;
        if (GetTickCount() - start >= timeout_ms)
            return false;
        Sleep(10);
    }
}

HWND FindHostWindow(DWORD process_id, bool visible_only) {
    WindowMatch match;
    match.class_name = L"#32770";
    match.process_id = process_id;
    match.visible_only = visible_only;
    // Among the dialogs of the process, the host is the first one that has a movie control as a
    // child; other dialogs, such as message boxes, are passed over.
    for (HWND window : FindWindows(match)) {
        if (GetDlgItem(window, IDC_MOVIE))
            return window;
    }
    return nullptr;
}

bool SyncWithHost(HWND host) {
    DWORD_PTR ignored = 0;
    // SendMessageTimeoutW returns only once the host thread has handled WM_NULL, so anything that
    // thread was already doing is finished by then. False when the host hangs or the timeout
    // passes.
    return SendMessageTimeoutW(host, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &ignored) != 0;
}

HWND FaceControl(HWND host, int id) {
    // A missing movie control makes the outer GetDlgItem look in a null window, which also gives
    // null, so the whole chain yields null.
    HWND panel = GetDlgItem(GetDlgItem(host, IDC_MOVIE), IDC_FACE_PANEL);
    if (!panel || id == IDC_FACE_PANEL)
        return panel;
    return GetDlgItem(panel, id);
}

bool FaceControlShown(HWND host, int id) {
    HWND control = FaceControl(host, id);
    return control && IsWindowVisible(control);
}

bool WaitForFaceControl(HWND host, int id, DWORD timeout_ms) {
    // The && means the host is synced only after the control has appeared.
    return WaitUntil([&] { return FaceControlShown(host, id); }, timeout_ms) && SyncWithHost(host);
}

std::wstring FaceText(HWND host, int id) {
    HWND control = FaceControl(host, id);
    return control ? WindowText(control) : std::wstring();
}

bool WaitForFaceText(HWND host, int id, const std::wstring& text, DWORD timeout_ms) {
    return WaitUntil([&] { return FaceText(host, id) == text; }, timeout_ms) && SyncWithHost(host);
}

bool FaceChecked(HWND host, int id) {
    DWORD_PTR state = 0;
    HWND control = FaceControl(host, id);
    // A missing control, a failed send or any state other than BST_CHECKED (unchecked or
    // indeterminate) counts as not checked.
    return control && SendMessageTimeoutW(control, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &state) &&
           state == BST_CHECKED;
}

bool ClickFace(HWND host, int id) {
    HWND control = FaceControl(host, id);
    return Usable(control) && PostMessageW(control, BM_CLICK, 0, 0);
}

bool TypeIntoFace(HWND host, int id, const std::wstring& text) {
    HWND control = FaceControl(host, id);
    if (!Usable(control))
        return false;
    TypeText(control, text);
    // The text is read back, so a field that changes or limits what it is given makes the call
    // return false.
    return WindowText(control) == text;
}

bool ChooseInFace(HWND host, int id, int index) {
    HWND list = FaceControl(host, id);
    if (!Usable(list))
        return false;
    DWORD_PTR chosen = 0;
    // CB_SETCURSEL returns the new index, or CB_ERR when the index is out of range: index 5 in a
    // list of three items gives -1, which fails here.
    if (!SendMessageTimeoutW(list, CB_SETCURSEL, index, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &chosen) ||
        static_cast<int>(chosen) != index)
        return false;
    // CB_SETCURSEL tells nobody; a choice made with the mouse or keyboard sends this to the list's parent.
    return PostMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

FaceScreenShown CurrentFaceScreen(HWND host) {
    // The markers are tested in this order and the first one shown decides the screen; with none
    // shown, the result is kNone.
    const struct {
        int id;
        FaceScreenShown screen;
    } kOnlyOn[] = {
        {IDC_FACE_EXIT, FaceScreenShown::kStart},  // also on the removal screen, which stands in for it
        {IDC_FACE_FORM_BACK, FaceScreenShown::kForm},
        {IDC_FACE_CANCEL, FaceScreenShown::kProgress},
        {IDC_FACE_RESULT_BACK, FaceScreenShown::kResult},
    };
    for (const auto& marker : kOnlyOn) {
        if (FaceControlShown(host, marker.id))
            return marker.screen;
    }
    return FaceScreenShown::kNone;
}

const char* FaceScreenName(FaceScreenShown screen) {
    switch (screen) {
        case FaceScreenShown::kStart:
            return "start";
        case FaceScreenShown::kForm:
            return "form";
        case FaceScreenShown::kProgress:
            return "progress";
        case FaceScreenShown::kResult:
            return "result";
        default:
            return "none";
    }
}

}  // namespace test
}  // namespace zephra
