/*
 * Walks the face's install and reinstall forms through the face driver, and reads back what an
 * installation left: the result heading, the files under a folder, registry values and the
 * shortcut path. Each form step either moves on or reports a gtest failure that names the face's
 * current screen and returns false, so a caller can stop at the first step that fails. The shipped
 * movie's texts are parsed once per process and kept. The fixture strings give tests the registry
 * keys and the game name to check against.
 */
#include "tests/support/installer_walk.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>

#include "base/utf8.h"
#include "movie/face_ids.h"
#include "movie/movie_file.h"
#include "tests/support/face_driver.h"
#include "tests/support/host_harness.h"
#include "tests/support/setup_run.h"
#include "tests/support/shell_link.h"
#include "tests/support/temp_folder.h"

namespace zephra {
namespace test {

namespace {

// Names the face's current screen for failure messages.
const char* ScreenNow(HWND host) {
    return FaceScreenName(CurrentFaceScreen(host));
}

// Walks `folder` depth-first, recursing into each subfolder with the relative path grown by its
// name, so `files` gets entries such as "sub\a.txt" relative to `root`. The order is the order in
// which FindNextFileA lists entries. A folder that cannot be listed adds nothing.
void ListInto(const std::string& root, const std::string& relative, std::vector<std::string>* files) {
    WIN32_FIND_DATAA found;
    const std::string folder = relative.empty() ? root : root + "\\" + relative;
    HANDLE listing = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = found.cFileName;
        // Skips the folder's own entry and its parent's, which would otherwise recurse without
        // end.
        if (name == "." || name == "..")
            continue;
        const std::string path = relative.empty() ? name : relative + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListInto(root, path, files);
        else
            files->push_back(path);
    } while (FindNextFileA(listing, &found));
    FindClose(listing);
}

}  // namespace

std::wstring ShippedFaceText(FaceLanguage language, TextId id) {
    // Parsed on the first call and kept for the life of the process. Parse problems are collected
    // but not checked here.
    static const FaceTexts texts = [] {
        std::vector<std::string> problems;
        return ParseMovieFile(ReadFileText(ProgramFolder() + "zephra.movie"), &problems);
    }();
    return texts.Get(language, id);
}

FaceLanguage SystemFaceLanguage() {
    // Code page 936 alone gives simplified; any other, 1252 or 950 alike, gives traditional.
    return GetACP() == 936 ? FaceLanguage::kSimplified : FaceLanguage::kTraditional;
}

bool StartInstallFromForm(HWND host, const InstallChoices& choices) {
    if (!ClickFace(host, IDC_FACE_INSTALL)) {
        ADD_FAILURE() << "no Install button to click on the " << ScreenNow(host) << " screen";
        return false;
    }
    // The form opens with the default directory that the host sends (setdefaultdir).
    const auto form_ready = [&] {
        return FaceControlShown(host, IDC_FACE_START_INSTALL) && !FaceText(host, IDC_FACE_DIR_EDIT).empty();
    };
    if (!WaitUntil(form_ready, kWindowTimeoutMs) || !SyncWithHost(host)) {
        ADD_FAILURE() << "the install form did not show a directory; screen " << ScreenNow(host);
        return false;
    }
    // A negative language skips the choice and keeps the face's own.
    if (choices.language >= 0 && !ChooseInFace(host, IDC_FACE_LANG_LIST, choices.language)) {
        ADD_FAILURE() << "cannot choose language item " << choices.language;
        return false;
    }
    // Choosing a language asks the host for its fonts again (enumfonts), which ends with the default font.
    if (!choices.font.empty() && !WaitForFaceText(host, IDC_FACE_FONT_LIST, choices.font, kWindowTimeoutMs)) {
        ADD_FAILURE() << "the font list shows \"" << EncodeUtf8(FaceText(host, IDC_FACE_FONT_LIST)) << "\", not \""
                      << EncodeUtf8(choices.font) << "\"";
        return false;
    }
    if (!choices.directory.empty() && !TypeIntoFace(host, IDC_FACE_DIR_EDIT, choices.directory)) {
        ADD_FAILURE() << "cannot type the directory";
        return false;
    }
    if (choices.clear_voice && !ClickFace(host, IDC_FACE_VOICE_CHECK)) {
        ADD_FAILURE() << "the form offers no voice box to clear";
        return false;
    }
    if (!ClickFace(host, IDC_FACE_START_INSTALL)) {
        ADD_FAILURE() << "cannot click Start on the " << ScreenNow(host) << " screen";
        return false;
    }
    return true;
}

bool StartReinstallFromForm(HWND host, const std::wstring& directory) {
    if (!ClickFace(host, IDC_FACE_REINSTALL)) {
        ADD_FAILURE() << "no Reinstall button to click on the " << ScreenNow(host) << " screen";
        return false;
    }
    if (!WaitForFaceControl(host, IDC_FACE_START_INSTALL, kWindowTimeoutMs) ||
        !WaitForFaceText(host, IDC_FACE_DIR_EDIT, directory, kWindowTimeoutMs)) {
        ADD_FAILURE() << "the reinstall form did not show \"" << EncodeUtf8(directory) << "\" but \""
                      << EncodeUtf8(FaceText(host, IDC_FACE_DIR_EDIT)) << "\"; screen " << ScreenNow(host);
        return false;
    }
    if (!ClickFace(host, IDC_FACE_START_INSTALL)) {
        ADD_FAILURE() << "cannot click Start on the " << ScreenNow(host) << " screen";
        return false;
    }
    return true;
}

std::wstring WaitForResultHeading(HWND host, DWORD timeout_ms) {
    // The result screen is recognised by its Back control, and the heading is read once that
    // control shows.
    if (!WaitForFaceControl(host, IDC_FACE_RESULT_BACK, timeout_ms)) {
        ADD_FAILURE() << "no result screen; screen " << ScreenNow(host);
        return std::wstring();
    }
    return FaceText(host, IDC_FACE_HEADING);
}

std::string DefaultInstallDir(const std::string& folder) {
    char program_files[MAX_PATH] = "";
    // A failed lookup leaves the buffer empty, so the result is then `folder` alone. With "\Zephra
    // E2E", the result is the Program Files path followed by \Zephra E2E.
    SHGetSpecialFolderPathA(nullptr, program_files, CSIDL_PROGRAM_FILES, FALSE);
    return program_files + folder;
}

bool ReadRegistryText(HKEY root, const std::string& key, const char* value, std::string* text) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return false;
    char data[1024] = "";
    // One byte is held back, so a value stored without a terminator still ends in the zeroed
    // buffer. A value longer than 1023 bytes fails the query and gives false.
    DWORD size = sizeof data - 1, type = 0;
    // A value of any type other than REG_SZ counts as missing, REG_EXPAND_SZ included.
    const bool ok =
        RegQueryValueExA(opened, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS &&
        type == REG_SZ;
    RegCloseKey(opened);
    // `text` keeps what it held whenever the result is false.
    if (ok)
        *text = data;
    return ok;
}

// Tests only that the key exists: it is opened for query and closed at once. A key that exists but
// refuses KEY_QUERY_VALUE also reads as missing.
bool RegistryKeyExists(HKEY root, const std::string& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

std::vector<std::string> ListFiles(const std::string& root) {
    std::vector<std::string> files;
    ListInto(root, std::string(), &files);
    // Sorted, so tests can compare against a fixed list whatever order the listing gave.
    std::sort(files.begin(), files.end());
    return files;
}

const char kFixtureUserKey[] = "Software\\Zephra E2E";
const char kFixtureMachineKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zephra E2E";
const char kFixtureGameName[] = "Zephra E2E";

// Pairs each string number with its text. The user key, the machine key and the game name reuse
// the constants above, so tests compare against the very texts the package carries.
PackageStrings FixtureStrings() {
    return {
        {102, "Zephra E2E"}, {103, kFixtureUserKey},  {104, kFixtureMachineKey},         {105, "\\Zephra E2E"},
        {106, "\\game.exe"}, {107, kFixtureGameName}, {108, "https://www.example.com/"}, {109, "16"},
    };
}

std::string ShortcutPath(const std::string& name) {
    // For "Zephra E2E" the result ends in \Zephra E2E.lnk.
    return ProgramsFolder() + "\\" + name + ".lnk";
}

}  // namespace test
}  // namespace zephra
