// A package named in Chinese, through setup.exe and the shipped face, under the locale that CTest gives (zh_TW,
// zh_CN, en_US): its title and game name in both scripts, its keys and default folder of Traditional-only (爭),
// Simplified-only (们 银) and shared characters, so that no system's code page holds them all. The title bar and the
// face's banner show the form of the system's script; the default folder, the record, the uninstall entry and the
// shortcut hold the exact characters; a second game whose names differ only in characters that the code page lacks
// keeps its own entry; a folder typed in such characters installs into itself.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "base/ansi_text_win.h"
#include "movie/face_ids.h"
#include "tests/support/driver.h"
#include "tests/support/face_driver.h"
#include "tests/support/installer_walk.h"
#include "tests/support/setup_run.h"
#include "tests/support/temp_folder.h"
#include "tools/packer/packer.h"

namespace {

using namespace zephra;
using namespace zephra::test;

const size_t kGameSize = 4096;

// One game's names, UTF-8: `name` is its Traditional-script name, `simplified` the same in Simplified characters.
struct Game {
    const char* name;
    const char* simplified;
    const char* folder;  // package string 105
    const char* key;     // the last name of both record keys
};
const Game kStarSea = {"星海爭霸们", "星海争霸们", "\\星海\\爭霸们", "星海爭霸们"};
// Every character but the shared 河 and 爭霸们 differs from the first game's; under 1252 both keys read "?????".
const Game kSilverRiver = {"银河爭霸们", "银河争霸们", "\\银河\\爭霸们", "银河爭霸们"};
// A third game, installed into a folder that the player types.
const Game kMoonlight = {"月光爭霸们", "月光争霸们", "\\月光", "月光爭霸们"};
const wchar_t kTypedFolder[] = L"C:\\遊戲\\们";

std::string UserKey(const Game& game) {
    return std::string("Software\\Zephra Test\\") + game.key;
}

std::string MachineKey(const Game& game) {
    return std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + game.key;
}

std::string Title(const Game& game, bool simplified) {
    return simplified ? std::string(game.simplified) + " 安装程序" : std::string(game.name) + " 安裝程式";
}

PackageStrings StringsOf(const Game& game) {
    return {{102, Title(game, false)}, {103, UserKey(game)},  {104, MachineKey(game)},      {105, game.folder},
            {106, "\\game.exe"},       {107, game.name},      {108, "https://example.com"}, {109, "16"},
            {113, Title(game, true)},  {114, game.simplified}};
}

bool LayOutGame(const Game& game, const std::string& media) {
    const std::string package = media + ".pkg";
    std::string error;
    CreateDirectoryW(L"C:\\src", nullptr);
    EXPECT_TRUE(WritePackage(package, StringsOf(game), {DataEntry("game.exe", std::string(kGameSize, 'g'))},
                             PackOptions(), &error))
        << error;
    return LayOutMedia(media, package);
}

// The form of a name that this system shows: the Simplified one under code page 936 only.
std::wstring Shown(const Game& game, bool title) {
    const bool simplified = GetACP() == 936;
    return FromUtf8(title ? Title(game, simplified) : std::string(simplified ? game.simplified : game.name));
}

std::wstring DefaultFolder(const Game& game) {
    wchar_t program_files[MAX_PATH] = L"";
    SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, program_files);
    return program_files + FromUtf8(game.folder);
}

// A text value under the exact key, or "(none)".
std::wstring RegistryText(HKEY root, const std::string& key, const wchar_t* value) {
    wchar_t text[1024] = L"";
    DWORD size = sizeof text - sizeof(wchar_t);
    if (RegGetValueW(root, FromUtf8(key).c_str(), value, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return L"(none)";
    return text;
}

// What an installation of `game` into `folder` (by default its default folder) leaves: the game, its record and its
// entry under their exact names, and its shortcut under the name shown.
void ExpectInstalled(const Game& game, std::wstring folder = std::wstring()) {
    if (folder.empty())
        folder = DefaultFolder(game);
    EXPECT_EQ(kGameSize, ReadFileWide(folder + L"\\game.exe").size());
    EXPECT_EQ(folder, RegistryText(HKEY_CURRENT_USER, UserKey(game), L"DataDir"));
    EXPECT_EQ(folder, RegistryText(HKEY_LOCAL_MACHINE, MachineKey(game), L"InstallLocation"));
    EXPECT_EQ(Shown(game, false), RegistryText(HKEY_LOCAL_MACHINE, MachineKey(game), L"DisplayName"));
    wchar_t programs[MAX_PATH] = L"";
    SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, programs);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES,
              GetFileAttributesW((std::wstring(programs) + L"\\" + Shown(game, false) + L".lnk").c_str()));
}

TEST(PackageNames, ShownInTheSystemsScriptAndRecordedExactly) {
    TempFolder temp;
    // The first game through the face: its title, then the form's default folder as it stands.
    ASSERT_TRUE(LayOutGame(kStarSea, "C:\\src\\star"));
    {
        SetupRun run;
        ASSERT_TRUE(run.Start("C:\\src\\star", temp / "trace1.txt"));
        HWND host = run.PassNotice();
        ASSERT_NE(nullptr, host);
        EXPECT_EQ(Shown(kStarSea, true), WindowText(host));
        EXPECT_EQ(Shown(kStarSea, true), FaceText(host, IDC_FACE_TITLE));
        ASSERT_TRUE(StartInstallFromForm(host, InstallChoices()));
        ASSERT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kCompleteHeading),
                  WaitForResultHeading(host, kInstallTimeoutMs));
        ExpectInstalled(kStarSea);
        DWORD status = ~0u;
        EXPECT_TRUE(run.LeaveThrough(IDC_FACE_RESULT_BACK, &status));
    }
    // The second game unattended, into its default folder: two entries, each with its own values.
    ASSERT_TRUE(LayOutGame(kSilverRiver, "C:\\src\\river"));
    EXPECT_EQ(0u, RunToExit("C:\\src\\river\\setup.exe /S /LOG=C:\\river.log", temp / "trace2.txt"));
    ExpectInstalled(kSilverRiver);
    ExpectInstalled(kStarSea);

    // The third through the face, into a folder typed in characters of both scripts, which the face gives whole.
    ASSERT_TRUE(LayOutGame(kMoonlight, "C:\\src\\moon"));
    SetupRun run;
    ASSERT_TRUE(run.Start("C:\\src\\moon", temp / "trace3.txt"));
    HWND host = run.PassNotice();
    ASSERT_NE(nullptr, host);
    InstallChoices choices;
    choices.directory = kTypedFolder;
    ASSERT_TRUE(StartInstallFromForm(host, choices));
    ASSERT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kCompleteHeading),
              WaitForResultHeading(host, kInstallTimeoutMs));
    ExpectInstalled(kMoonlight, kTypedFolder);
    DWORD status = ~0u;
    EXPECT_TRUE(run.LeaveThrough(IDC_FACE_RESULT_BACK, &status));
}

}  // namespace
