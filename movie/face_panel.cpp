// The face's panel: one child window that fills the movie control and holds every control of every screen;
// a screen shows its own controls and hides the others.
#include <windows.h>

#include <commctrl.h>

#include "base/dpi_win.h"
#include "movie/face_contrast_win.h"
#include "movie/face_ids.h"
#include "movie/face_internal.h"
#include "movie/face_palette.h"

namespace zephra {

namespace {

const wchar_t kPanelClass[] = L"ZephraMovieFacePanel";

// Layout of the panel, 800 x 600 in logical units.
const int kBandHeight = 76;   // title band
const int kAccentHeight = 4;  // strip under the band
const int kFooterLine = 514;  // divider above the bottom row of buttons
const int kMargin = 48;

// Where a control is shown: the screens, and on the start screen the installed state it belongs to.
enum : unsigned {
    kNowhere = 0,
    kOnStart = 1,
    kOnForm = 2,
    kOnProgress = 4,
    kOnResult = 8,
    kOnAll = 15,
    kIfInstalled = 16,
    kIfNotInstalled = 32,
    kOnRemoval = 64,    // shown on the removal screen, which replaces the start screen while the game is installed
    kIfVoice = 128,     // shown where the package names a folder of voice files (setVoiceFolder)
    kIfComplete = 256,  // shown on the result screen of a complete installation
};

enum class Font { kTitle, kHeading, kBody };

const int kNoText = kTextCount;

struct ControlSpec {
    int id;
    const wchar_t* window_class;
    DWORD style;
    int x, y, width, height;
    int text;  // TextId, or kNoText for a control whose text comes from the program
    unsigned where;
    Font font;
};

#define TEXT_OF(id) static_cast<int>(TextId::id)

const DWORD kLabel = WS_CHILD | SS_LEFT | SS_NOPREFIX;
// A label whose mnemonic moves the focus to the field after it (the next control in the table).
const DWORD kFieldLabel = WS_CHILD | SS_LEFT;
const DWORD kButton = WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON;
const DWORD kCheck = WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX;
const DWORD kDropList = WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
const DWORD kBar = WS_CHILD | PBS_SMOOTH;

const ControlSpec kControls[] = {
    {IDC_FACE_TITLE, L"STATIC", kLabel | SS_CENTERIMAGE, 40, 18, 720, 40, TEXT_OF(kTitle), kOnAll | kOnRemoval,
     Font::kTitle},
    {IDC_FACE_HEADING, L"STATIC", kLabel, kMargin, 104, 704, 34, kNoText, kOnAll | kOnRemoval, Font::kHeading},
    {IDC_FACE_MESSAGE, L"STATIC", kLabel, kMargin, 146, 704, 52, kNoText, kOnAll | kOnRemoval, Font::kBody},
    // Start screen.
    {IDC_FACE_INSTALL, L"BUTTON", kButton, kMargin, 220, 220, 44, TEXT_OF(kInstall), kOnStart | kIfNotInstalled,
     Font::kBody},
    {IDC_FACE_PLAY, L"BUTTON", kButton, kMargin, 220, 220, 44, TEXT_OF(kPlay), kOnStart | kIfInstalled, Font::kBody},
    {IDC_FACE_REMOVE, L"BUTTON", kButton, kMargin, 278, 220, 40, TEXT_OF(kRemove), kOnStart | kIfInstalled | kOnRemoval,
     Font::kBody},
    {IDC_FACE_REMOVE_SAVES, L"BUTTON", kCheck, 288, 285, 300, 26, TEXT_OF(kRemoveSaves),
     kOnStart | kIfInstalled | kOnRemoval, Font::kBody},
    {IDC_FACE_REINSTALL, L"BUTTON", kButton, kMargin, 332, 220, 40, TEXT_OF(kReinstall), kOnStart | kIfInstalled,
     Font::kBody},
    {IDC_FACE_WEBSITE, L"BUTTON", kButton, kMargin, 534, 120, 36, TEXT_OF(kWebsite), kOnStart, Font::kBody},
    {IDC_FACE_ABOUT, L"BUTTON", kButton, 180, 534, 120, 36, TEXT_OF(kAbout), kOnStart, Font::kBody},
    {IDC_FACE_EXIT, L"BUTTON", kButton, 632, 534, 120, 36, TEXT_OF(kExit), kOnStart | kOnRemoval, Font::kBody},
    // Install form.
    {IDC_FACE_DIR_LABEL, L"STATIC", kFieldLabel, kMargin, 224, 110, 24, TEXT_OF(kDirLabel), kOnForm, Font::kBody},
    // The two defaults' buttons are named by what they reset ("預設資料夾", "預設字型"): room for five characters.
    {IDC_FACE_DIR_EDIT, L"EDIT", WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL, 170, 220, 338, 26, kNoText, kOnForm,
     Font::kBody},
    {IDC_FACE_BROWSE, L"BUTTON", kButton, 516, 219, 100, 28, TEXT_OF(kBrowse), kOnForm, Font::kBody},
    {IDC_FACE_DEFAULT_DIR, L"BUTTON", kButton, 624, 219, 128, 28, TEXT_OF(kDefaultDir), kOnForm, Font::kBody},
    {IDC_FACE_LANG_LABEL, L"STATIC", kFieldLabel, kMargin, 274, 110, 24, TEXT_OF(kLangLabel), kOnForm, Font::kBody},
    {IDC_FACE_LANG_LIST, L"COMBOBOX", kDropList, 170, 270, 220, 200, kNoText, kOnForm, Font::kBody},
    {IDC_FACE_FONT_LABEL, L"STATIC", kFieldLabel, kMargin, 324, 110, 24, TEXT_OF(kFontLabel), kOnForm, Font::kBody},
    {IDC_FACE_FONT_LIST, L"COMBOBOX", kDropList, 170, 320, 338, 260, kNoText, kOnForm, Font::kBody},
    {IDC_FACE_DEFAULT_FONT, L"BUTTON", kButton, 624, 319, 128, 28, TEXT_OF(kDefaultFont), kOnForm, Font::kBody},
    // The movie's two check boxes show only where they change something: the voice box where the package names
    // its folder of voice files (cleared, those files are left out); the standard box never, as no package names
    // what it would change. Their variables answer either way, "true" unless the player or a script clears them.
    {IDC_FACE_STD_CHECK, L"BUTTON", kCheck, 170, 410, 240, 26, TEXT_OF(kStdCheck), kNowhere, Font::kBody},
    {IDC_FACE_VOICE_CHECK, L"BUTTON", kCheck, 170, 410, 400, 26, TEXT_OF(kVoiceCheck), kOnForm | kIfVoice, Font::kBody},
    {IDC_FACE_SPACE, L"STATIC", kLabel, 170, 372, 582, 24, kNoText, kOnForm, Font::kBody},
    {IDC_FACE_FORM_BACK, L"BUTTON", kButton, kMargin, 534, 120, 36, TEXT_OF(kBack), kOnForm, Font::kBody},
    {IDC_FACE_START_INSTALL, L"BUTTON", kButton, 592, 534, 160, 36, TEXT_OF(kStartInstall), kOnForm, Font::kBody},
    // Progress screen.
    {IDC_FACE_FILE_LABEL, L"STATIC", kLabel, kMargin, 226, 110, 24, TEXT_OF(kFileLabel), kOnProgress, Font::kBody},
    {IDC_FACE_FILE_NAME, L"STATIC", kLabel | SS_LEFTNOWORDWRAP | SS_PATHELLIPSIS, 170, 226, 582, 24, kNoText,
     kOnProgress, Font::kBody},
    {IDC_FACE_SINGLE_LABEL, L"STATIC", kLabel, kMargin, 275, 110, 24, TEXT_OF(kSingleLabel), kOnProgress, Font::kBody},
    {IDC_FACE_SINGLE_BAR, PROGRESS_CLASSW, kBar, 170, 276, 500, 22, kNoText, kOnProgress, Font::kBody},
    {IDC_FACE_SINGLE_PERCENT, L"STATIC", kLabel | SS_RIGHT, 682, 275, 70, 24, kNoText, kOnProgress, Font::kBody},
    {IDC_FACE_TOTAL_LABEL, L"STATIC", kLabel, kMargin, 321, 110, 24, TEXT_OF(kTotalLabel), kOnProgress, Font::kBody},
    {IDC_FACE_TOTAL_BAR, PROGRESS_CLASSW, kBar, 170, 322, 500, 22, kNoText, kOnProgress, Font::kBody},
    {IDC_FACE_TOTAL_PERCENT, L"STATIC", kLabel | SS_RIGHT, 682, 321, 70, 24, kNoText, kOnProgress, Font::kBody},
    {IDC_FACE_CANCEL, L"BUTTON", kButton, 632, 534, 120, 36, TEXT_OF(kCancel), kOnProgress, Font::kBody},
    // Result screens.
    {IDC_FACE_RESULT_BACK, L"BUTTON", kButton, 592, 534, 160, 36, TEXT_OF(kBackToStart), kOnResult, Font::kBody},
    // After the other result controls, so that the focus still opens on Back: the player's way to the start screen.
    {IDC_FACE_RESULT_PLAY, L"BUTTON", kCheck, kMargin, 220, 400, 26, TEXT_OF(kResultPlay), kOnResult | kIfComplete,
     Font::kBody},
    {IDC_FACE_FINISH, L"BUTTON", kButton, 424, 534, 160, 36, TEXT_OF(kFinish), kOnResult | kIfComplete, Font::kBody},
};

#undef TEXT_OF

void FocusFirstControl(FaceState* face);
void ApplyDpi(FaceState* face, UINT dpi);

FaceState* StateOf(HWND panel) {
    return reinterpret_cast<FaceState*>(GetWindowLongPtrW(panel, GWLP_USERDATA));
}

// Logical units in the panel's pixels.
int Px(const FaceState* face, int logical) {
    return ScaleToDpi(logical, face->dpi);
}

// The scale the face is laid out at: the DPI of the panel's monitor, or less where the host gave it less room than
// 800 x 600 units take at that DPI (a screen too small for the window at its DPI). Controls, fonts and what the
// panel paints all follow it, so the face is drawn, and hit, where its controls are.
UINT LayoutScale(HWND panel) {
    RECT area;
    GetClientRect(panel, &area);
    return FittingDpi(800, 600, area.right, area.bottom, WindowDpi(panel));
}

// --- Fonts ---------------------------------------------------------------------------------------------

HFONT FontFor(const FaceState* face, Font font) {
    switch (font) {
        case Font::kTitle:
            return face->title_font;
        case Font::kHeading:
            return face->heading_font;
        default:
            return face->body_font;
    }
}

// --- Messages ------------------------------------------------------------------------------------------

// Paints the title band, its accent strip and the divider above the bottom buttons.
void PaintPanel(FaceState* face, HDC dc) {
    RECT client;
    GetClientRect(face->panel, &client);
    const FacePalette& colours = face->palette;
    RECT band = {0, 0, client.right, Px(face, kBandHeight)};
    FillRect(dc, &band, face->band_brush);
    RECT accent = {0, band.bottom, client.right, Px(face, kBandHeight + kAccentHeight)};
    SetBkColor(dc, colours.accent);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &accent, nullptr, 0, nullptr);
    const int line = Px(face, kFooterLine);
    RECT divider = {Px(face, kMargin), line, client.right - Px(face, kMargin), line + Px(face, 1)};
    SetBkColor(dc, colours.divider);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &divider, nullptr, 0, nullptr);
}

void OnPaint(HWND panel) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(panel, &ps);
    if (FaceState* face = StateOf(panel); face && face->panel == panel)
        PaintPanel(face, dc);
    EndPaint(panel, &ps);
}

// The page's colour behind everything, which the scheme may make other than white.
bool OnEraseBackground(HWND panel, HDC dc) {
    FaceState* face = StateOf(panel);
    if (!face || !face->page_brush)
        return false;
    RECT client;
    GetClientRect(panel, &client);
    FillRect(dc, &client, face->page_brush);
    return true;
}

// Texts on the band are in its text colour; the others sit on the page, in its colours, grey where disabled.
LRESULT OnCtlColorStatic(HWND panel, HDC dc, HWND control) {
    FaceState* face = StateOf(panel);
    if (!face)
        return 0;
    const FacePalette& colours = face->palette;
    int id = GetDlgCtrlID(control);
    if (id == IDC_FACE_TITLE) {
        SetTextColor(dc, colours.band_text);
        SetBkColor(dc, colours.band);
        return reinterpret_cast<LRESULT>(face->band_brush);
    }
    SetTextColor(dc, !IsWindowEnabled(control) ? colours.disabled_text
                     : id == IDC_FACE_HEADING  ? colours.heading_text
                                               : colours.body_text);
    SetBkColor(dc, colours.page);
    return reinterpret_cast<LRESULT>(face->page_brush);
}

int SystemIndex(SystemColour colour) {
    switch (colour) {
        case SystemColour::kWindow:
            return COLOR_WINDOW;
        case SystemColour::kWindowText:
            return COLOR_WINDOWTEXT;
        case SystemColour::kHighlight:
            return COLOR_HIGHLIGHT;
        case SystemColour::kHighlightText:
            return COLOR_HIGHLIGHTTEXT;
        default:
            return COLOR_GRAYTEXT;
    }
}

// Takes the colours afresh (the scheme, or the system's colours under it, may have changed) and redraws the face
// with them; the buttons, fields and lists take the system's new colours as they redraw.
void ApplyPalette(FaceState* face) {
    face->palette =
        ChooseFacePalette(HighContrastSchemeOn(), [](SystemColour colour) { return GetSysColor(SystemIndex(colour)); });
    for (HBRUSH* brush : {&face->band_brush, &face->page_brush}) {
        if (*brush)
            DeleteObject(*brush);
    }
    face->band_brush = CreateSolidBrush(face->palette.band);
    face->page_brush = CreateSolidBrush(face->palette.page);
    for (int bar : {IDC_FACE_SINGLE_BAR, IDC_FACE_TOTAL_BAR}) {
        HWND control = GetDlgItem(face->panel, bar);
        SendMessageW(control, PBM_SETBARCOLOR, 0, face->palette.bar);
        SendMessageW(control, PBM_SETBKCOLOR, 0, face->palette.bar_back);
    }
    RedrawWindow(face->panel, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

LRESULT PanelMessage(HWND panel, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_NCCREATE:
            SetWindowLongPtrW(panel, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
            break;
        case WM_PAINT:
            OnPaint(panel);
            return 0;
        case WM_ERASEBKGND:
            if (OnEraseBackground(panel, reinterpret_cast<HDC>(wparam)))
                return 1;
            break;
        case WM_SYSCOLORCHANGE:
        case WM_SETTINGCHANGE:
            // A scheme turned on or off, or the system's colours changed: the host passes these on from its window.
            if (FaceState* face = StateOf(panel); face && face->panel == panel)
                ApplyPalette(face);
            break;
        case WM_CTLCOLORSTATIC:
            return OnCtlColorStatic(panel, reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
        case WM_SIZE:
        case WM_DPICHANGED_AFTERPARENT:
            // The host sizes the movie control to its DPI (or to what the screen has room for) when it starts and
            // when it moves to a monitor of another DPI; the panel follows the control, and the face its scale.
            if (FaceState* face = StateOf(panel); face && face->panel == panel && LayoutScale(panel) != face->dpi)
                ApplyDpi(face, LayoutScale(panel));
            break;
        case WM_SETFOCUS:
            // The movie control hands its focus to the panel, which passes it on to the screen's first control.
            if (FaceState* face = StateOf(panel))
                FocusFirstControl(face);
            return 0;
        case WM_COMMAND:
            if (FaceState* face = StateOf(panel))
                OnFaceCommand(face, LOWORD(wparam), HIWORD(wparam));
            return 0;
        case WM_TIMER:
            if (FaceState* face = StateOf(panel); face && wparam == kRepaintTimerId)
                CatchUpProgress(face);
            else if (face && face->watch_timer)
                face->watch_timer(wparam);
            return 0;
        case WM_NCDESTROY:
            // The control's window can go first and take the panel with it; the player then finds no panel.
            if (FaceState* face = StateOf(panel))
                face->panel = nullptr;
            SetWindowLongPtrW(panel, GWLP_USERDATA, 0);
            break;
    }
    return DefWindowProcW(panel, message, wparam, lparam);
}

LRESULT CALLBACK PanelProc(HWND panel, UINT message, WPARAM wparam, LPARAM lparam) {
    try {
        return PanelMessage(panel, message, wparam, lparam);
    } catch (...) {
        // Nothing may leave a window procedure; a message that failed takes the defaults.
        return DefWindowProcW(panel, message, wparam, lparam);
    }
}

bool RegisterPanelClass(HINSTANCE instance) {
    WNDCLASSEXW existing = {};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(instance, kPanelClass, &existing))
        return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PanelProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kPanelClass;
    return RegisterClassExW(&wc) != 0;
}

bool ShownOn(const FaceState* face, unsigned where) {
    static const unsigned kScreenBit[] = {kOnStart, kOnForm, kOnProgress, kOnResult};
    if (!(where & kScreenBit[static_cast<int>(face->screen)]))
        return false;
    if ((where & kIfVoice) && !face->voice_offered)
        return false;
    if ((where & kIfComplete) && face->result != FaceResult::kComplete)
        return false;
    if (face->screen == FaceScreen::kStart) {
        if (face->removal_screen && face->installed)
            return (where & kOnRemoval) != 0;
        if ((where & kIfInstalled) && !face->installed)
            return false;
        if ((where & kIfNotInstalled) && face->installed)
            return false;
    }
    return true;
}

void SetText(HWND panel, int id, const std::wstring& text) {
    SetWindowTextW(GetDlgItem(panel, id), text.c_str());
}

// The heading and the message follow the screen, the installed state and the result.
void ApplyScreenTexts(FaceState* face) {
    TextId heading = TextId::kStartHeading, message = TextId::kStartTextNew;
    switch (face->screen) {
        case FaceScreen::kStart:
            message = face->installed ? TextId::kStartTextInstalled : TextId::kStartTextNew;
            if (face->removal_screen && face->installed)
                heading = TextId::kRemovalHeading, message = TextId::kRemovalText;
            break;
        case FaceScreen::kForm:
            heading = TextId::kFormHeading, message = TextId::kFormText;
            break;
        case FaceScreen::kProgress:
            heading = TextId::kProgressHeading;
            message = face->cancelling ? TextId::kCancelling : TextId::kProgressText;
            break;
        case FaceScreen::kResult: {
            static const TextId kResultTexts[][2] = {
                {TextId::kCompleteHeading, TextId::kCompleteText},
                {TextId::kFailMkdirHeading, TextId::kFailMkdirText},
                {TextId::kFailBadHeading, TextId::kFailBadText},
                {TextId::kFailCancelHeading, TextId::kFailCancelText},
                {TextId::kRemovedHeading, TextId::kRemovedText},
            };
            heading = kResultTexts[static_cast<int>(face->result)][0];
            message = kResultTexts[static_cast<int>(face->result)][1];
            // A failure whose cause the program told: that cause's own texts.
            static const struct {
                const wchar_t* reason;
                TextId heading, message;
            } kReasons[] = {
                {L"diskFull", TextId::kFailDiskFullHeading, TextId::kFailDiskFullText},
                {L"accessDenied", TextId::kFailAccessHeading, TextId::kFailAccessText},
                {L"pathTooLong", TextId::kFailPathHeading, TextId::kFailPathText},
                {L"wrongPassword", TextId::kFailPasswordHeading, TextId::kFailPasswordText},
            };
            const bool failed = face->result == FaceResult::kFailMkdir || face->result == FaceResult::kFailBad;
            for (const auto& reason : kReasons) {
                if (failed && face->fail_reason == reason.reason)
                    heading = reason.heading, message = reason.message;
            }
            break;
        }
    }
    SetText(face->panel, IDC_FACE_HEADING, Text(face, heading));
    std::wstring message_text = Text(face, message);
    // A folder that could not be made is named, as the form holds it: the player sees which one to check.
    if (face->screen == FaceScreen::kResult && face->result == FaceResult::kFailMkdir) {
        const std::wstring folder = ControlText(GetDlgItem(face->panel, IDC_FACE_DIR_EDIT));
        if (!folder.empty())
            message_text += L"\n" + folder;
    }
    SetText(face->panel, IDC_FACE_MESSAGE, message_text);
}

// The two items of the language choice, in the face's language: 0 simplified, 1 traditional (an unsorted list).
void FillLanguageChoice(FaceState* face) {
    HWND list = GetDlgItem(face->panel, IDC_FACE_LANG_LIST);
    LRESULT selected = SendMessageW(list, CB_GETCURSEL, 0, 0);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    const TextId items[] = {TextId::kLangSimplified, TextId::kLangTraditional};
    for (TextId item : items) {
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(face, item).c_str()));
    }
    SendMessageW(list, CB_SETCURSEL, selected == CB_ERR ? 0 : selected, 0);
}

// The keyboard focus goes to the screen's first control that takes it.
void FocusFirstControl(FaceState* face) {
    for (const ControlSpec& spec : kControls) {
        HWND control = GetDlgItem(face->panel, spec.id);
        if ((spec.style & WS_TABSTOP) && IsWindowVisible(control) && IsWindowEnabled(control)) {
            SetFocus(control);
            return;
        }
    }
}

// A control that a screen hides cannot keep the keyboard focus; it goes to the new screen's first control.
// The system may already have moved it to the panel, the movie control or nowhere when it hid the control.
void KeepFocusOnScreen(FaceState* face) {
    HWND focus = GetFocus();
    const bool host_active = GetActiveWindow() == GetAncestor(face->panel, GA_ROOT);
    if ((!focus && host_active) || focus == face->panel || focus == face->control ||
        (focus && IsChild(face->panel, focus) && !IsWindowVisible(focus)))
        FocusFirstControl(face);
}

// The controls are made without a place or a font; ApplyDpi gives them both.
void CreateControls(FaceState* face, HINSTANCE instance) {
    for (const ControlSpec& spec : kControls) {
        DWORD ex_style = spec.id == IDC_FACE_DIR_EDIT ? WS_EX_CLIENTEDGE : 0;
        HWND control = CreateWindowExW(ex_style, spec.window_class, L"", spec.style, 0, 0, 0, 0, face->panel,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), instance, nullptr);
        if (spec.style & WS_TABSTOP)
            AddKeyHandling(face, control);
    }
    for (int bar : {IDC_FACE_SINGLE_BAR, IDC_FACE_TOTAL_BAR})
        SendMessageW(GetDlgItem(face->panel, bar), PBM_SETRANGE32, 0, 100);
    SendMessageW(GetDlgItem(face->panel, IDC_FACE_STD_CHECK), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(GetDlgItem(face->panel, IDC_FACE_VOICE_CHECK), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(GetDlgItem(face->panel, IDC_FACE_RESULT_PLAY), BM_SETCHECK, BST_CHECKED, 0);
}

// Lays the face out at `dpi`: the fonts, every control's place and the field's margins, from the logical units.
// The new fonts go to the controls before the old ones are deleted.
void ApplyDpi(FaceState* face, UINT dpi) {
    face->dpi = dpi;
    HGDIOBJ old_fonts[] = {face->title_font, face->heading_font, face->body_font};
    face->title_font = MakeFaceFont(face->font_family, Px(face, 26), FW_BOLD);
    face->heading_font = MakeFaceFont(face->font_family, Px(face, 22), FW_BOLD);
    face->body_font = MakeFaceFont(face->font_family, Px(face, 16), FW_NORMAL);
    for (const ControlSpec& spec : kControls) {
        HWND control = GetDlgItem(face->panel, spec.id);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(face, spec.font)), FALSE);
        SetWindowPos(control, nullptr, Px(face, spec.x), Px(face, spec.y), Px(face, spec.width), Px(face, spec.height),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const int margin = Px(face, 4);
    SendMessageW(GetDlgItem(face->panel, IDC_FACE_DIR_EDIT), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                 MAKELPARAM(margin, margin));
    for (HGDIOBJ font : old_fonts) {
        if (font)
            DeleteObject(font);
    }
    InvalidateRect(face->panel, nullptr, TRUE);
}

}  // namespace

std::wstring ControlText(HWND control) {
    // WM_GETTEXT rather than GetWindowTextW: the install worker reads the variables from its own thread, and
    // the message is then handed to the UI thread that owns the control.
    LRESULT length = SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    LRESULT copied = SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(copied));
    return text;
}

bool CreateFacePanel(FaceState* face) {
    INITCOMMONCONTROLSEX icc = {};
    icc.dwSize = sizeof icc;
    icc.dwICC = ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&icc);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterPanelClass(instance))
        return false;
    face->font_family = ChooseFaceFamily();
    RECT area;
    GetClientRect(face->control, &area);
    face->panel = CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                  area.right, area.bottom, face->control,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_FACE_PANEL)), instance, face);
    if (!face->panel)
        return false;
    CreateControls(face, instance);
    ApplyPalette(face);
    ApplyDpi(face, LayoutScale(face->panel));
    ApplyTexts(face);
    ShowScreen(face, FaceScreen::kStart);
    return true;
}

void DestroyFacePanel(FaceState* face) {
    if (face->panel) {
        SetWindowLongPtrW(face->panel, GWLP_USERDATA, 0);
        DestroyWindow(face->panel);
        face->panel = nullptr;
    }
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(face->title_font), static_cast<HGDIOBJ>(face->heading_font),
                           static_cast<HGDIOBJ>(face->body_font), static_cast<HGDIOBJ>(face->band_brush),
                           static_cast<HGDIOBJ>(face->page_brush)}) {
        if (object)
            DeleteObject(object);
    }
    face->title_font = face->heading_font = face->body_font = nullptr;
    face->band_brush = face->page_brush = nullptr;
}

// The face's own question (cancel? leave?) is about the screen it was asked on: when that screen goes, the question
// is answered No and closes.
void CloseOpenQuestion(FaceState* face) {
    if (!face->asking || !face->panel)
        return;
    HWND root = GetAncestor(face->panel, GA_ROOT);
    for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window; window = GetWindow(window, GW_HWNDNEXT)) {
        wchar_t name[16] = L"";
        if (GetWindow(window, GW_OWNER) == root && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId() &&
            GetClassNameW(window, name, 16) && lstrcmpW(name, L"#32770") == 0)
            PostMessageW(window, WM_COMMAND, IDNO, 0);
    }
}

void ShowScreen(FaceState* face, FaceScreen screen) {
    if (screen != face->screen)
        CloseOpenQuestion(face);
    face->screen = screen;
    if (!face->panel)
        return;
    // One repaint for the whole change, not one per control.
    SendMessageW(face->panel, WM_SETREDRAW, FALSE, 0);
    for (const ControlSpec& spec : kControls)
        ShowWindow(GetDlgItem(face->panel, spec.id), ShownOn(face, spec.where) ? SW_SHOWNA : SW_HIDE);
    ApplyScreenTexts(face);
    MarkDefaultButton(face);
    SendMessageW(face->panel, WM_SETREDRAW, TRUE, 0);
    // After the redraw is back on: while it is off the panel counts as hidden, and so does every control on it.
    KeepFocusOnScreen(face);
    RedrawWindow(face->panel, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void ShowResult(FaceState* face, FaceResult result) {
    face->result = result;
    ShowScreen(face, FaceScreen::kResult);
}

std::wstring TitleText(const FaceState* face) {
    if (!face->texts.title_given[static_cast<int>(face->language)] && face->control) {
        HWND root = GetAncestor(face->control, GA_ROOT);
        const int length = root ? GetWindowTextLengthW(root) : 0;
        if (length > 0) {
            std::wstring title(static_cast<size_t>(length) + 1, L'\0');
            title.resize(static_cast<size_t>(GetWindowTextW(root, &title[0], length + 1)));
            if (!title.empty())
                return title;
        }
    }
    return Text(face, TextId::kTitle);
}

void ApplyTexts(FaceState* face) {
    if (!face->panel)
        return;
    for (const ControlSpec& spec : kControls) {
        if (spec.text != kNoText)
            SetText(face->panel, spec.id,
                    spec.id == IDC_FACE_TITLE ? TitleText(face) : Text(face, static_cast<TextId>(spec.text)));
    }
    FillLanguageChoice(face);
    ApplyScreenTexts(face);
}

}  // namespace zephra
