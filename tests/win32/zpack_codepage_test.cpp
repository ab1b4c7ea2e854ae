// Chinese file names from the publisher's folder to the player's disk: zpack.exe builds the package with
// --codepage set to this system's code page, the installer in this process installs it, and every file lands under
// the name it had. Runs under code pages 950 and 936 (tests/CMakeLists.txt); names hold characters whose second
// byte is 0x5C or 0x7C (功 會 成功 under 950, 乗 under 936), which the installer must not take for separators.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/ansi_text_win.h"
#include "bridge/movie_variables.h"
#include "bridge/requests.h"
#include "tests/support/driver.h"
#include "tests/support/font_field_bytes.h"
#include "tests/support/host_harness.h"
#include "tests/support/shell_link.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace zephra;
using namespace zephra::test;

// The files of one code page: UTF-8 names relative to the tree, '/' separated.
struct Tree {
    UINT code_page;
    std::vector<const char*> names;
    const char* unfit;  // a name that this code page cannot hold
};
const Tree kTrees[] = {
    {950, {"存檔.txt", "功能/說明.txt", "會員/成功", "說明.txt.cht", "說明.txt.chs"}, "存档.txt"},
    {936, {"存档.txt", "乗/功能.txt", "说明.txt.cht", "说明.txt.chs"}, "ก.txt"},  // Thai ko kai
};

int RunZpack(const std::wstring& arguments) {
    return RunBesideThisProgram(L"zpack.exe", arguments, 60000);
}

TEST(ZpackCodePage, ChineseNamesArriveAsTheyWere) {
    const char* expected_acp = std::getenv("ZEPHRA_EXPECT_ACP");
    if (!expected_acp)
        GTEST_SKIP() << "runs under a Chinese code page only";
    ASSERT_EQ(static_cast<UINT>(std::atoi(expected_acp)), GetACP());
    const Tree* tree = nullptr;
    for (const Tree& t : kTrees) {
        if (t.code_page == GetACP())
            tree = &t;
    }
    ASSERT_NE(nullptr, tree);

    TempFolder folder;
    const std::wstring root = FromUtf8(folder.Path());
    const std::wstring files = root + L"\\files";
    // The folder's removal goes by ANSI names, which cannot reach a name outside the code page: this test removes
    // its unfit file itself, also one that an interrupted run left.
    const std::wstring unfit_file = files + L"\\" + WindowsName(tree->unfit);
    DeleteFileW(unfit_file.c_str());
    ASSERT_TRUE(WriteFileWide(files + L"\\game.exe", WithFontField(std::string(4096, 'g'), 100)));
    for (const char* name : tree->names)
        ASSERT_TRUE(WriteFileWide(files + L"\\" + WindowsName(name), name));
    const std::string strings =
        "IDS_WINDOW_TITLE = 中文\n"
        "IDS_USER_KEY = Software\\Zephra Test\\Code page\n"
        "IDS_MACHINE_KEY = Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zephra Code Page Test\n"
        "IDS_DEFAULT_FOLDER = \\Zephra Code Page Test\n"
        "IDS_GAME_EXE = \\game.exe\n"
        "IDS_SHORTCUT_NAME = Zephra Code Page Test\n"
        "IDS_FONT_PATCH_OFFSET = 100\n";
    ASSERT_TRUE(WriteFileWide(root + L"\\strings.txt", strings));
    const std::wstring package = root + L"\\中文.pkg";
    const std::wstring build = L"build --strings \"" + root + L"\\strings.txt\" --files \"" + files + L"\" -o \"" +
                               package + L"\" --codepage " + std::to_wstring(GetACP());
    ASSERT_EQ(0, RunZpack(build));

    // A name that the code page cannot hold is refused, and no package is written.
    ASSERT_TRUE(WriteFileWide(unfit_file, "x"));
    const std::wstring unfit = L"build --strings \"" + root + L"\\strings.txt\" --files \"" + files + L"\" -o \"" +
                               root + L"\\unfit.pkg\" --codepage " + std::to_wstring(GetACP());
    EXPECT_EQ(1, RunZpack(unfit));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((root + L"\\unfit.pkg").c_str()));
    DeleteFileW(unfit_file.c_str());

    HostHarness host;
    ASSERT_TRUE(host.Start(WideToAnsi(package)));
    RecordingMovie* movie = host.Movie();
    ASSERT_NE(nullptr, movie);
    for (const char* language : {"zh-tw", "zh-cn"}) {
        SCOPED_TRACE(language);
        const std::wstring install = root + L"\\安裝\\" + FromUtf8(language);
        RecordingMovie::SetVariable(kMovieVarInstallDir, WideToAnsi(install));
        RecordingMovie::SetVariable(kMovieVarFont, "SimSun");
        RecordingMovie::SetVariable(kMovieVarLanguage, language);
        movie->ClearRequests();
        movie->PostCommand("startinstall", "");
        std::vector<std::string> seen;
        for (DWORD start = GetTickCount(); GetTickCount() - start < 30000; Sleep(5)) {
            seen = movie->Requests();
            if (!seen.empty() && (seen.back() == requests::kInstallFailBad ||
                                  (seen.size() >= 2 && seen[seen.size() - 2] == requests::kInstallComplete)))
                break;
        }
        ASSERT_GE(seen.size(), 2u);
        ASSERT_EQ(requests::kInstallComplete, seen[seen.size() - 2]) << ::testing::PrintToString(seen);

        const bool traditional = language[3] == 't';
        for (const std::string name : tree->names) {
            const std::string suffix = name.size() > 4 ? name.substr(name.size() - 4) : "";
            const bool variant = suffix == ".cht" || suffix == ".chs";
            if (variant && (suffix == ".cht") != traditional)
                continue;
            const std::wstring installed =
                install + L"\\" + WindowsName(variant ? name.substr(0, name.size() - 4) : name);
            EXPECT_EQ(name, ReadFileWide(installed)) << name;
            // The movie heard the name in the system's code page.
            EXPECT_NE(seen.end(), std::find(seen.begin(), seen.end(),
                                            requests::SetInstallFile(WideToAnsi(
                                                WindowsName(variant ? name.substr(0, name.size() - 4) : name)))))
                << name;
        }
    }
    host.Close();
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Zephra Test\\Code page");
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zephra Code Page Test");
    DeleteFileA((ProgramsFolder() + "\\Zephra Code Page Test.lnk").c_str());
}

}  // namespace
