#include <windows.h>
#include <shlobj.h>

#include <string>

#include "base/ansi_chars.h"
#include "base/ansi_chars_win.h"
#include "base/ansi_text_win.h"
#include "base/environment_win.h"
#include "base/owners_win.h"
#include "bridge/movie_variables.h"
#include "bridge/requests.h"
#include "bridge/shockwave_flash.h"
#include "game/install_dir.h"
#include "game/path_rules.h"
#include "install/installed_game_win.h"
#include "install/package_measure_win.h"
#include "install/package_strings_win.h"
#include "package/package_file_win.h"
#include "package/package_format.h"
#include "rules/package_rules.h"

namespace zephra {

namespace {

const wchar_t kDialogTitle[] = L"Choose a folder";

// BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_VALIDATE | BIF_NEWDIALOGSTYLE
constexpr UINT kBrowseFlags = 0x71;
static_assert(kBrowseFlags == (BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_VALIDATE | BIF_NEWDIALOGSTYLE), "");

// What the folder dialog's callback works with: the movie, whose directory it reads, and the package's game folder.
struct DialogData {
    CShockwaveflash1* movie;
    GameFolder game;
};

// Called by the folder dialog on the UI thread. Only its opening is answered: the dialog is asked to select
// the folder of the movie's directory, without the game folder. Every other message gets 0, so a name typed
// into the edit box that names no folder (BFFM_VALIDATEFAILEDA) closes the dialog.
int CALLBACK PreselectCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
    if (message != BFFM_INITIALIZED)
        return 0;
    try {
        const DialogData& dialog_data = *reinterpret_cast<const DialogData*>(data);
        const std::string folder =
            PreselectedFolder(dialog_data.movie->GetVariable(kMovieVarInstallDir), dialog_data.game, ActiveCodePage());
        SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
    } catch (...) {
        // Nothing may leave a callback into the system; the dialog then opens on its own selection.
    }
    return 0;
}

// The game folder that the dialog adds and cuts: the package's default folder where it names one below Program
// Files, else the stored one.
GameFolder PackageGameFolder(const PackageFile& package) {
    const bool usable = IsUsablePackageString(package, IDS_DEFAULT_FOLDER);
    return GameFolderOf(usable ? package.String(IDS_DEFAULT_FOLDER) : std::string(), ActiveCodePage());
}

}  // namespace

std::wstring DefaultInstallFolder(const PackageFile& package) {
    // Each piece that cannot be found adds nothing: the other one is used alone.
    wchar_t program_files[MAX_PATH] = L"";
    if (!SHGetSpecialFolderPathW(nullptr, program_files, CSIDL_PROGRAM_FILES, FALSE))
        program_files[0] = L'\0';
    return program_files + (IsUsablePackageString(package, IDS_DEFAULT_FOLDER) ? package.WideString(IDS_DEFAULT_FOLDER)
                                                                               : std::wstring());
}

std::wstring ReinstallFolder(const PackageFile& package, const RecordKeys& keys) {
    std::wstring recorded;
    return FindRecordedFolder(keys, &recorded) ? recorded : DefaultInstallFolder(package);
}

void OnSetDefaultDir(HostState& state, CShockwaveflash1& movie, bool) {
    // The folder that setup.exe was given (/D= or /DIR=, made absolute) comes first, as an installer's form offers it.
    std::wstring folder = WideEnvironment(L"ZEPHRA_QUIET_DIR");
    if (folder.empty())
        folder = ReinstallFolder(state.package, state.keys);
    movie.CallFunction(requests::SetDirectory(NoteSentFolder(state, folder)));
    // What each language variant needs on disk, for the form's space line: an addition a movie may ignore.
    uint64_t traditional = 0, simplified = 0;
    if (!MeasurePackage(state.package, std::string(), &traditional, &simplified))
        return;
    movie.CallFunction(requests::SetSpaceNeeded(traditional, simplified));
    // And without the voice files, which the form's voice box leaves out: the line follows the box.
    const std::string voice = state.package.Utf8String(IDS_VOICE_FOLDER);
    if (!voice.empty() && MeasurePackage(state.package, voice, &traditional, &simplified))
        movie.CallFunction(requests::SetSpaceWithoutVoice(traditional, simplified));
}

void OnBrowseFolder(HostState& state, CShockwaveflash1& movie, bool) {
    // The dialog's new style needs COM in an apartment on this thread.
    ComInit com;
    const DialogData data{&movie, PackageGameFolder(state.package)};
    const std::wstring package_folder = IsUsablePackageString(state.package, IDS_DEFAULT_FOLDER)
                                            ? state.package.WideString(IDS_DEFAULT_FOLDER)
                                            : std::wstring();
    BROWSEINFOW info = {};
    info.hwndOwner = nullptr;  // no owner: the host window and the movie stay usable while it is open
    info.lpszTitle = kDialogTitle;
    info.ulFlags = kBrowseFlags;
    info.lpfn = PreselectCallback;
    info.lParam = reinterpret_cast<LPARAM>(&data);
    LPITEMIDLIST items = SHBrowseForFolderW(&info);
    if (!items)
        return;  // cancelled: the movie keeps its directory
    // The folder as the system names it, the game folder added in UTF-8, where no byte of a longer character is a
    // separator: a folder of characters that the code page lacks installs into itself.
    wchar_t path[MAX_PATH] = L"";
    if (SHGetPathFromIDListW(items, path)) {
        const GameFolder game = GameFolderOf(WideToUtf8(package_folder), kUtf8CodePage);
        const std::string chosen = ChosenDirectory(WideToUtf8(path), game, kUtf8CodePage);
        movie.CallFunction(requests::SetDirectory(NoteSentFolder(state, Utf8ToWide(chosen))));
    }
    CoTaskMemFree(items);
}

}  // namespace zephra
