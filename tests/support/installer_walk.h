// Steps and witnesses shared by the end-to-end tests: the walk through the face's install form, the texts the
// shipped movie shows, and what an installation leaves on the machine (files, registry, Start-menu shortcut).
// Each step reports its own failure with the face's screen at that moment.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "movie/face_texts.h"
#include "tools/packer/packer.h"

namespace zephra {
namespace test {

// A text of the shipped movie file (zephra.movie beside the test program) in `language`.
std::wstring ShippedFaceText(FaceLanguage language, TextId id);
// The face's language under this system's code page, as start-up's setLanguage tells it.
FaceLanguage SystemFaceLanguage();

struct InstallChoices {
    int language = -1;         // item of the language list: 0 simplified, 1 traditional; -1 keeps the face's
    std::wstring font;         // the font that the list must show chosen before the installation starts
    std::wstring directory;    // typed into the directory field; empty keeps the default that the host sends
    bool clear_voice = false;  // clears the voice box, which the form must offer
};

// From the start screen: Install, wait for the form and its default directory, choose the language, wait for
// the chosen font, type the directory, Start. False (with the failure reported) when a step cannot be taken.
bool StartInstallFromForm(HWND host, const InstallChoices& choices);
// From the start screen of an installed game: Reinstall, wait for the form with `directory` in its field, Start.
// The field keeps what an earlier run of the same window put there, so the text alone does not say that the form
// is open: its Start button is waited for too.
bool StartReinstallFromForm(HWND host, const std::wstring& directory);
// Waits for the result screen and gives its heading; empty when it does not come.
std::wstring WaitForResultHeading(HWND host, DWORD timeout_ms);

// The default install directory of a package whose default folder is `folder`: the Program Files folder and it.
std::string DefaultInstallDir(const std::string& folder);

// A REG_SZ value as stored (ANSI); false when the key or value is missing.
bool ReadRegistryText(HKEY root, const std::string& key, const char* value, std::string* text);
bool RegistryKeyExists(HKEY root, const std::string& key);

// Every file below `root`, as paths relative to it with '\', sorted; empty when `root` does not exist.
std::vector<std::string> ListFiles(const std::string& root);

// The strings of the fixture packages that tests make with the packer: a game "Zephra E2E" whose executable
// is \game.exe, recorded under these keys.
extern const char kFixtureUserKey[];
extern const char kFixtureMachineKey[];
extern const char kFixtureGameName[];
PackageStrings FixtureStrings();

// The Start-menu Programs folder's shortcut of that name (the ".lnk" added).
std::string ShortcutPath(const std::string& name);

}  // namespace test
}  // namespace zephra
