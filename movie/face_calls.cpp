// The movie functions that the program calls (invoke requests) and the fields behind the movie variables.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdint>

#include "movie/face_ids.h"
#include "movie/face_internal.h"
#include "movie/face_variables.h"
#include "movie/invoke_parser.h"

namespace zephra {

namespace {

HWND Item(FaceState* face, int id) {
    return GetDlgItem(face->panel, id);
}

// The index of the font list item whose text is exactly `name` (CB_FINDSTRINGEXACT ignores case), or -1.
int FindFont(FaceState* face, const std::wstring& name) {
    HWND list = Item(face, IDC_FACE_FONT_LIST);
    int count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, i, 0);
        if (length == CB_ERR || static_cast<size_t>(length) != name.size())
            continue;
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
        text.resize(static_cast<size_t>(length));
        if (text == name)
            return i;
    }
    return -1;
}

// The program sends the fonts in the system's order and repeats a name that is enumerated more than once;
// the list shows each name once.
void AddFont(FaceState* face, const std::wstring& name) {
    if (!name.empty() && FindFont(face, name) < 0)
        SendMessageW(Item(face, IDC_FACE_FONT_LIST), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

// Selects a font, adding it when the list lacks it: the default font is what the game gets unless the user
// chooses another, so it must be selectable even when the system did not list it.
void SelectFont(FaceState* face, const std::wstring& name) {
    if (name.empty())
        return;
    AddFont(face, name);
    SendMessageW(Item(face, IDC_FACE_FONT_LIST), CB_SETCURSEL, FindFont(face, name), 0);
}

void SelectLanguageChoice(FaceState* face, bool traditional) {
    SendMessageW(Item(face, IDC_FACE_LANG_LIST), CB_SETCURSEL, traditional ? 1 : 0, 0);
}

// The progress screen's values are only stored when a request brings them: a static control paints its new text
// at once and a progress bar invalidates itself, and every such call is a round trip to the window system; at
// thousands of requests per installation that costs more than the installation itself. The repaint timer puts the
// latest values into the controls at most once per display frame, and only the values that changed.
void MarkProgressDue(FaceState* face) {
    if (face->repaint_due || !face->panel)
        return;
    face->repaint_due = true;
    SetTimer(face->panel, kRepaintTimerId, kRepaintIntervalMs, nullptr);
}

void ShowBar(FaceState* face, int bar, int label, int percent, int* shown) {
    if (*shown == percent)
        return;
    *shown = percent;
    SendMessageW(Item(face, bar), PBM_SETPOS, percent, 0);
    SetWindowTextW(Item(face, label), (std::to_wstring(percent) + L"%").c_str());
}

// Puts the stored progress values into the controls, each one only when it differs from what they show.
void ShowProgress(FaceState* face) {
    ProgressValues& p = face->progress;
    if (p.file_changed) {
        p.file_changed = false;
        SetWindowTextW(Item(face, IDC_FACE_FILE_NAME), p.file.c_str());
    }
    ShowBar(face, IDC_FACE_SINGLE_BAR, IDC_FACE_SINGLE_PERCENT, p.single, &p.shown_single);
    ShowBar(face, IDC_FACE_TOTAL_BAR, IDC_FACE_TOTAL_PERCENT, p.total, &p.shown_total);
}

int Clamped(int percent) {
    return std::min(100, std::max(0, percent));
}

// A new installation shows fresh bars at once, whatever the last one left in them.
void ResetProgress(FaceState* face) {
    face->cancelling = false;
    face->fail_reason.clear();
    face->progress = ProgressValues();
    CatchUpProgress(face);
    EnableWindow(Item(face, IDC_FACE_CANCEL), TRUE);
}

// --- The movie functions ----------------------------------------------------------------------------------
// Each takes the text of the request's first argument, or null when it has none. Named as the contract names them:
// a function of the contract that the face lacks does not compile.
struct FaceFunctions {
#define ZEPHRA_FACE_FUNCTION(function, kind) static void function(FaceState* face, const std::wstring* argument);
    ZEPHRA_MOVIE_FUNCTIONS(ZEPHRA_FACE_FUNCTION)
#undef ZEPHRA_FACE_FUNCTION
};

void FaceFunctions::setLanguage(FaceState* face, const std::wstring* argument) {
    int value;
    if (!argument || !InvokeTextToInt(*argument, &value) || (value != 0 && value != 1))
        return;
    face->language = value ? FaceLanguage::kTraditional : FaceLanguage::kSimplified;
    ApplyTexts(face);
    SelectLanguageChoice(face, value == 1);
}

void FaceFunctions::setInstalled(FaceState* face, const std::wstring* argument) {
    if (!argument)
        return;
    face->installed = !argument->empty() && (*argument)[0] == L'1';
    if (!face->installed)
        face->installed_folder.clear();
    if (face->screen == FaceScreen::kStart)
        ShowScreen(face, FaceScreen::kStart);
}

void FaceFunctions::addFont(FaceState* face, const std::wstring* argument) {
    if (argument)
        AddFont(face, *argument);
}

void FaceFunctions::setDefaultFont(FaceState* face, const std::wstring* argument) {
    if (argument)
        SelectFont(face, *argument);
}

void FaceFunctions::setDirectory(FaceState* face, const std::wstring* argument) {
    if (argument)
        SetWindowTextW(Item(face, IDC_FACE_DIR_EDIT), argument->c_str());
}

void FaceFunctions::showInstallDialog(FaceState* face, const std::wstring*) {
    ResetProgress(face);
    ShowScreen(face, FaceScreen::kProgress);
}

void FaceFunctions::setInstallFile(FaceState* face, const std::wstring* argument) {
    if (!argument)
        return;
    face->progress.file = *argument;
    face->progress.file_changed = true;
    MarkProgressDue(face);
}

void FaceFunctions::setInstallSinglePb(FaceState* face, const std::wstring* argument) {
    int value;
    if (!argument || !InvokeTextToInt(*argument, &value))
        return;
    face->progress.single = Clamped(value);
    MarkProgressDue(face);
}

void FaceFunctions::setInstallTotalPb(FaceState* face, const std::wstring* argument) {
    int value;
    if (!argument || !InvokeTextToInt(*argument, &value))
        return;
    face->progress.total = Clamped(value);
    MarkProgressDue(face);
}

// The result screen leaves the progress controls as the run's last values left them, for a look back.
void FaceFunctions::installComplete(FaceState* face, const std::wstring*) {
    face->installed_folder = ControlText(Item(face, IDC_FACE_DIR_EDIT));
    // The box to start the game is on each time, as installers offer it.
    SendMessageW(Item(face, IDC_FACE_RESULT_PLAY), BM_SETCHECK, BST_CHECKED, 0);
    CatchUpProgress(face);
    ShowResult(face, FaceResult::kComplete);
}

// A failed installation may be tried again from the form.
void InstallFailed(FaceState* face, FaceResult result) {
    CatchUpProgress(face);
    EnableWindow(Item(face, IDC_FACE_START_INSTALL), TRUE);
    ShowResult(face, result);
}

void FaceFunctions::installFailMkdir(FaceState* face, const std::wstring*) {
    InstallFailed(face, FaceResult::kFailMkdir);
}

void FaceFunctions::installFailBad(FaceState* face, const std::wstring*) {
    InstallFailed(face, FaceResult::kFailBad);
}

void FaceFunctions::installFailCancel(FaceState* face, const std::wstring*) {
    InstallFailed(face, FaceResult::kFailCancel);
}

void FaceFunctions::removeComplete(FaceState* face, const std::wstring*) {
    ShowResult(face, FaceResult::kRemoved);
}

void FaceFunctions::setInstalledFolder(FaceState* face, const std::wstring* argument) {
    if (argument)
        face->installed_folder = *argument;
}

void FaceFunctions::setVoiceFolder(FaceState* face, const std::wstring* argument) {
    face->voice_offered = argument && !argument->empty();
    UpdateSpaceLine(face);
    if (face->screen == FaceScreen::kForm)
        ShowScreen(face, FaceScreen::kForm);
}

void FaceFunctions::setFailReason(FaceState* face, const std::wstring* argument) {
    if (argument)
        face->fail_reason = *argument;
}

// "traditional simplified": two decimal byte counts, one space between. Anything else leaves the figures unknown.
bool ParseByteCount(const std::wstring& text, size_t* at, uint64_t* value) {
    const size_t start = *at;
    *value = 0;
    for (; *at < text.size() && text[*at] >= L'0' && text[*at] <= L'9'; ++*at) {
        const uint64_t digit = static_cast<uint64_t>(text[*at] - L'0');
        if (*value > (UINT64_MAX - digit) / 10)
            return false;
        *value = *value * 10 + digit;
    }
    return *at > start;
}

// "traditional simplified", as ParseByteCount reads each; false for anything else.
bool ParseSpaceFigures(const std::wstring* argument, uint64_t* traditional, uint64_t* simplified) {
    size_t at = 0;
    return argument && ParseByteCount(*argument, &at, traditional) && at < argument->size() &&
           (*argument)[at++] == L' ' && ParseByteCount(*argument, &at, simplified) && at == argument->size();
}

void FaceFunctions::setSpaceNeeded(FaceState* face, const std::wstring* argument) {
    uint64_t traditional = 0, simplified = 0;
    if (!ParseSpaceFigures(argument, &traditional, &simplified))
        return;
    face->space_traditional = traditional;
    face->space_simplified = simplified;
    face->got_space = true;
    face->got_space_without_voice = false;
    UpdateSpaceLine(face);
}

void FaceFunctions::setSpaceWithoutVoice(FaceState* face, const std::wstring* argument) {
    uint64_t traditional = 0, simplified = 0;
    if (!ParseSpaceFigures(argument, &traditional, &simplified))
        return;
    face->space_traditional_without_voice = traditional;
    face->space_simplified_without_voice = simplified;
    face->got_space_without_voice = true;
    UpdateSpaceLine(face);
}

// In the contract's order.
void (*const kFunctions[])(FaceState*, const std::wstring*) = {
#define ZEPHRA_FACE_ENTRY(function, kind) &FaceFunctions::function,
    ZEPHRA_MOVIE_FUNCTIONS(ZEPHRA_FACE_ENTRY)
#undef ZEPHRA_FACE_ENTRY
};

}  // namespace

void CatchUpProgress(FaceState* face) {
    if (!face->panel)
        return;
    if (face->repaint_due)
        KillTimer(face->panel, kRepaintTimerId);
    face->repaint_due = false;
    ShowProgress(face);
}

void HandleInvoke(FaceState* face, const std::wstring& text) {
    InvokeRequest request;
    if (!ParseInvokeRequest(text, &request))
        return;  // a movie ignores a call it cannot read, as the Flash player does
    const std::wstring* argument = request.arguments.empty() ? nullptr : &request.arguments[0].text;
    MovieFunction function;
    if (FindMovieFunction(request.name, &function))
        kFunctions[static_cast<size_t>(function)](face, argument);
    if (face->watch_requests)
        face->watch_requests(request);
}

void ClearFonts(FaceState* face) {
    SendMessageW(Item(face, IDC_FACE_FONT_LIST), CB_RESETCONTENT, 0, 0);
}

std::wstring LanguageFlag(FaceState* face) {
    LRESULT selected = SendMessageW(Item(face, IDC_FACE_LANG_LIST), CB_GETCURSEL, 0, 0);
    return selected == 1 ? L"1" : L"0";
}

std::wstring ReadVariable(FaceState* face, const std::wstring& path) {
    if (!face->panel)
        return std::wstring();
    if (path == kVarInstallDir)
        return ControlText(Item(face, IDC_FACE_DIR_EDIT));
    if (path == kVarFont) {
        HWND list = Item(face, IDC_FACE_FONT_LIST);
        LRESULT selected = SendMessageW(list, CB_GETCURSEL, 0, 0);
        LRESULT length = selected == CB_ERR ? CB_ERR : SendMessageW(list, CB_GETLBTEXTLEN, selected, 0);
        if (length == CB_ERR)
            return std::wstring();
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(list, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(&text[0]));
        text.resize(static_cast<size_t>(length));
        return text;
    }
    if (path == kVarLanguage) {
        LRESULT selected = SendMessageW(Item(face, IDC_FACE_LANG_LIST), CB_GETCURSEL, 0, 0);
        if (selected == CB_ERR)
            return std::wstring();
        return selected == 1 ? kLangDataTraditional : kLangDataSimplified;
    }
    if (path == kVarStdCheck || path == kVarVoiceCheck) {
        int id = path == kVarStdCheck ? IDC_FACE_STD_CHECK : IDC_FACE_VOICE_CHECK;
        return SendMessageW(Item(face, id), BM_GETCHECK, 0, 0) == BST_CHECKED ? L"true" : L"false";
    }
    return std::wstring();
}

bool WriteVariable(FaceState* face, const std::wstring& path, const std::wstring& value) {
    if (path == kVarInstallDir) {
        SetWindowTextW(Item(face, IDC_FACE_DIR_EDIT), value.c_str());
    } else if (path == kVarFont) {
        if (value.empty())
            SendMessageW(Item(face, IDC_FACE_FONT_LIST), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        SelectFont(face, value);
    } else if (path == kVarLanguage && (value == kLangDataSimplified || value == kLangDataTraditional)) {
        SelectLanguageChoice(face, value == kLangDataTraditional);
    } else if ((path == kVarStdCheck || path == kVarVoiceCheck) && (value == L"true" || value == L"false")) {
        int id = path == kVarStdCheck ? IDC_FACE_STD_CHECK : IDC_FACE_VOICE_CHECK;
        SendMessageW(Item(face, id), BM_SETCHECK, value == L"true" ? BST_CHECKED : BST_UNCHECKED, 0);
        UpdateSpaceLine(face);
    } else {
        return false;
    }
    return true;
}

}  // namespace zephra
