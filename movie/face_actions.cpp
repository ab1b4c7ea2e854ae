// What the face's controls do. Every command goes out through the site as the last thing a handler does, or
// is followed only by code that looks again at what is there: the host may run a modal loop inside the
// command (folder dialog, About box, message box) and deliver further requests and clicks from it, or destroy
// the player before the command returns.
#include "movie/face_ids.h"
#include "movie/face_internal.h"

namespace zephra {

namespace {

bool Checked(FaceState* face, int id) {
    return SendMessageW(GetDlgItem(face->panel, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Enable(FaceState* face, int id, bool enabled) {
    EnableWindow(GetDlgItem(face->panel, id), enabled);
}

// The install form opens with the default directory and the font list of the chosen language, both asked
// of the program afresh.
// False when the face is gone afterwards.
bool OpenInstallForm(FaceState* face) {
    Enable(face, IDC_FACE_START_INSTALL, true);
    ClearFonts(face);
    ShowScreen(face, FaceScreen::kForm);
    if (!RaiseCommand(face, MovieCommand::setdefaultdir, std::wstring()))
        return false;
    return RaiseCommand(face, MovieCommand::enumfonts, LanguageFlag(face));
}

// A reinstallation: the same form and the same steps, on the folder where the game lies; its files are replaced.
void OpenReinstallForm(FaceState* face) {
    const std::wstring folder = face->installed_folder;
    if (!OpenInstallForm(face) || folder.empty())
        return;
    SetWindowTextW(GetDlgItem(face->panel, IDC_FACE_DIR_EDIT), folder.c_str());
}

// A second startinstall would start a second worker on the same directory, so the button stays disabled
// until the form is opened again or the installation has failed.
void StartInstall(FaceState* face) {
    if (!SpaceAllowsInstall(face))
        return;
    Enable(face, IDC_FACE_START_INSTALL, false);
    RaiseCommand(face, MovieCommand::startinstall, std::wstring());
}

void CancelInstall(FaceState* face) {
    face->cancelling = true;
    Enable(face, IDC_FACE_CANCEL, false);
    ShowScreen(face, FaceScreen::kProgress);  // shows the cancelling text
    RaiseCommand(face, MovieCommand::terminstall, std::wstring());
}

void OnLanguageChanged(FaceState* face) {
    UpdateSpaceLine(face);
    ClearFonts(face);
    RaiseCommand(face, MovieCommand::enumfonts, LanguageFlag(face));
}

// Buttons that raise one command with an empty argument and do nothing else.
const struct {
    int id;
    MovieCommand command;
} kPlainButtons[] = {
    {IDC_FACE_PLAY, MovieCommand::startgame},      {IDC_FACE_WEBSITE, MovieCommand::website},
    {IDC_FACE_ABOUT, MovieCommand::about},         {IDC_FACE_EXIT, MovieCommand::exit},
    {IDC_FACE_BROWSE, MovieCommand::browsefolder}, {IDC_FACE_DEFAULT_DIR, MovieCommand::setdefaultdir},
};

void OnClick(FaceState* face, int id) {
    for (const auto& button : kPlainButtons) {
        if (button.id == id) {
            RaiseCommand(face, button.command, std::wstring());
            return;
        }
    }
    switch (id) {
        case IDC_FACE_INSTALL:
            OpenInstallForm(face);
            break;
        case IDC_FACE_REINSTALL:
            OpenReinstallForm(face);
            break;
        case IDC_FACE_REMOVE:
            RaiseCommand(face, MovieCommand::removegame, Checked(face, IDC_FACE_REMOVE_SAVES) ? L"1" : L"0");
            break;
        case IDC_FACE_DEFAULT_FONT:
            RaiseCommand(face, MovieCommand::resetdefaultfont, LanguageFlag(face));
            break;
        case IDC_FACE_START_INSTALL:
            StartInstall(face);
            break;
        case IDC_FACE_CANCEL:
            CancelInstall(face);
            break;
        case IDC_FACE_FINISH:
            // The game starts as Play starts it: the same command, the host's same checks.
            RaiseCommand(face, Checked(face, IDC_FACE_RESULT_PLAY) ? MovieCommand::startgame : MovieCommand::exit,
                         std::wstring());
            break;
        case IDC_FACE_FORM_BACK:
        case IDC_FACE_RESULT_BACK:
            ShowScreen(face, FaceScreen::kStart);
            break;
    }
}

}  // namespace

bool RaiseCommandNamed(FaceState* face, const std::wstring& command, const std::wstring& argument) {
    if (!face->site)
        return true;
    std::shared_ptr<bool> alive = face->alive;
    face->site->FSCommand(command, argument);
    return *alive && face->panel != nullptr;
}

bool RaiseCommand(FaceState* face, MovieCommand command, const std::wstring& argument) {
    return RaiseCommandNamed(face, Info(command).wide_name, argument);
}

void OnFaceCommand(FaceState* face, int id, int notification) {
    if (id == IDC_FACE_DIR_EDIT) {
        if (notification == EN_CHANGE)
            UpdateSpaceLine(face);
        return;
    }
    if (id == IDC_FACE_LANG_LIST) {
        if (notification == CBN_SELCHANGE)
            OnLanguageChanged(face);
        return;
    }
    if (id == IDC_FACE_VOICE_CHECK) {
        if (notification == BN_CLICKED)
            UpdateSpaceLine(face);
        return;
    }
    if (notification == BN_CLICKED)
        OnClick(face, id);
}

}  // namespace zephra
