// setdefaultdir and browsefolder in the running host, raised by the movie; browsefolder with the system's real
// folder dialog, driven as a person would: it opens on the movie's folder, a folder is chosen, OK or Cancel.
//
// Wine's folder dialog ("Browse for Folder") has the title text above its tree, the tree, an edit box that
// shows the selected folder's name, "Make New Folder", OK and Cancel. Its OK takes the tree's selection and
// ignores what was typed into the edit box (and so never sends BFFM_VALIDATEFAILED); Windows' dialog takes a
// typed path. A folder is therefore chosen both ways: selected with BFFM_SETSELECTION, the message that the
// dialog offers for this, and typed into the edit box.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/ansi_chars_win.h"
#include "base/ansi_text_win.h"
#include "bridge/movie_variables.h"
#include "bridge/requests.h"
#include "game/path_rules.h"
#include "package/package_format.h"
#include "tests/support/driver.h"
#include "tests/support/temp_folder.h"
#include "tests/win32/game_fixture.h"
#include "tools/packer/packer.h"

namespace {

using namespace zephra;
using namespace zephra::test;

std::string ProgramFilesFolder() {
    char path[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, path, CSIDL_PROGRAM_FILES, FALSE);
    return path;
}

// The folder dialog of this process: the dialog whose title text is "Choose a folder".
HWND WaitForFolderDialog(DWORD timeout_ms = 10000) {
    const DWORD start = GetTickCount();
    do {
        for (HWND dialog : FindWindows({L"", L"#32770", GetCurrentProcessId()})) {
            if (FindChild(dialog, L"Choose a folder", L"Static"))
                return dialog;
        }
        Sleep(20);
    } while (GetTickCount() - start < timeout_ms);
    return nullptr;
}

HWND ChildOfClass(HWND parent, const std::wstring& class_name) {
    for (HWND child : ChildWindows(parent)) {
        if (ClassName(child) == class_name)
            return child;
    }
    return nullptr;
}

// The text of the folder selected in the dialog's tree.
std::wstring SelectedFolderName(HWND dialog) {
    HWND tree = ChildOfClass(dialog, WC_TREEVIEWW);
    HTREEITEM item = TreeView_GetSelection(tree);
    wchar_t text[MAX_PATH] = L"";
    TVITEMW data = {};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = MAX_PATH;
    if (!item || !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data)))
        return L"";
    return text;
}

// Wine's dialog finds a folder by comparing the item that it parses from the path with the one that it lists,
// byte for byte: the last access time is part of both, and Linux sets it at the first read after a change
// (relatime). Folders for the dialog therefore lie directly below the drive root, where no other test
// changes anything (the temporary folder above them would change all the time), and each is read once after
// the test made it, so that its time stays put while the dialog looks.
const char kQuietParent[] = "C:\\";

void SettleAccessTimes(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE listing = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..")
            SettleAccessTimes(folder + "\\" + name);
    } while (FindNextFileA(listing, &found));
    FindClose(listing);
}

// A package's default folder (package string 105) and the game folder that the dialog adds and cuts for it: the
// suffix and the last name of the mark, in the system's code page.
struct GameCase {
    const char* what;
    std::string default_folder;  // UTF-8, as the packer takes it; empty: the package has none
    std::string suffix;
    std::string mark_name;
};

// The sample's folder, none (the stored pair), another package's, one of a name that players' folders hold too
// (\Games), and under code page 950 one of Big5 names whose last character ends in the byte 0x5C: \遊戲\功許.
std::vector<GameCase> GameCases() {
    std::vector<GameCase> cases = {
        {"the sample's", "\\Ondrel\\Varsel_DVD", "\\Ondrel\\Varsel_DVD", "Varsel_DVD"},
        {"none", "", "\\Ondrel\\Varsel_DVD", "Varsel_DVD"},
        {"another", "\\Ondrel\\Varsel", "\\Ondrel\\Varsel", "Varsel"},
        {"a common name", "\\Games", "\\Games", "Games"},
    };
    if (GetACP() == 950)
        cases.push_back({"Big5", "\\\xE9\x81\x8A\xE6\x88\xB2\\\xE5\x8A\x9F\xE8\xA8\xB1",
                         "\\\xB9\x43\xC0\xB8\\\xA5\x5C\xB3\x5C", "\xA5\x5C\xB3\x5C"});
    return cases;
}

// A name that holds the mark's bytes behind a character, not as a name of its own: 許 (B3 5C) before 功許 in Big5,
// whose second byte a byte search would take for the mark's '\\'.
std::string MarkBehindACharacter(const GameCase& game) {
    return (GetACP() == 950 && game.mark_name[0] == '\xA5' ? "\xB3\x5C" : "Xu") + game.mark_name;
}

// Makes every folder of `relative` below `root`, both in the system's code page, by their characters: a name of
// Big5 characters may hold the byte 0x5C.
void MakeFolders(const std::string& root, const std::string& relative) {
    const std::wstring path = AnsiToWide(root + "\\" + relative);
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(path.c_str(), nullptr);
}

// Presses the dialog's OK by its control id: under a Chinese code page Wine's dialog labels it in Chinese.
bool PressOk(HWND dialog) {
    HWND ok = GetDlgItem(dialog, IDOK);
    return ok && PostMessageW(ok, BM_CLICK, 0, 0);
}

// Chooses `path` in the dialog both ways (see above) and presses OK.
void ChooseAndPressOk(HWND dialog, const std::string& path) {
    SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
    if (HWND edit = ChildOfClass(dialog, L"Edit"))
        TypeText(edit, AnsiToWide(path));
    ASSERT_TRUE(PressOk(dialog));
    EXPECT_TRUE(WaitForWindowGone(dialog, 5000));
}

class InstallDir : public HostTest {
  protected:
    void TearDown() override { RecordingMovie::ClearVariables(); }

    Requests SentBeforeMark() { return test::SentBeforeMark(*movie_); }

    // Starts the host again on a package whose default folder is `default_folder` (none when empty).
    void StartOnPackage(const TempFolder& temp, const std::string& default_folder) {
        PackageStrings strings = {{IDS_WINDOW_TITLE, "Zephra Test"}};
        if (!default_folder.empty())
            strings[IDS_DEFAULT_FOLDER] = default_folder;
        const std::string package = temp / ("folder" + std::to_string(++packages_) + ".pkg");
        std::string error;
        ASSERT_TRUE(WritePackage(package, strings, {}, PackOptions(), &error)) << error;
        host_.Close();
        ASSERT_TRUE(host_.Start(package));
        movie_ = host_.Movie();
        ASSERT_NE(nullptr, movie_);
        movie_->ClearRequests();
    }

    // The one request that the dialog's closing sends. The handler may still be on its way out of the dialog
    // (the shell's COM shutdown handles messages) when the window is gone, so it is waited for.
    Requests SentOnClosing() {
        EXPECT_TRUE(movie_->WaitForRequests(1, 5000));
        return SentBeforeMark();
    }

    // Raises browsefolder with `movie_directory` in the movie's install form and returns the dialog.
    HWND OpenDialog(const std::string& movie_directory) {
        RecordingMovie::SetVariable(kMovieVarInstallDir, movie_directory);
        movie_->ClearRequests();
        movie_->PostCommand("browsefolder", "");
        return WaitForFolderDialog();
    }

    int packages_ = 0;
};

// What an installation of an empty archive writes, for either language variant: the uninstaller's copy (this
// program, the launcher and the movie beside it, the package's strings) and the list of what it wrote.
std::string SpaceNeededForAnEmptyArchive() {
    char own[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, own, MAX_PATH);
    uint64_t bytes = 0;
    for (const std::string& file :
         {std::string(own), ProgramFolder() + "setup.exe", ProgramFolder() + "zephra.movie"}) {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        EXPECT_TRUE(GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data)) << file;
        bytes += (data.nFileSizeLow + 4095) / 4096 * 4096;
    }
    bytes += 4096 + 4096;  // the minimal package's strings, and the list's lines
    return requests::SetSpaceNeeded(bytes, bytes);
}

TEST_F(InstallDir, SetDefaultDirSendsProgramFilesWithThePackageFolder) {
    ASSERT_FALSE(ProgramFilesFolder().empty());
    movie_->PostCommand("setdefaultdir", "");
    // Then what each language variant needs on disk: the minimal package's archive holds nothing.
    EXPECT_EQ((Requests{requests::SetDirectory(ProgramFilesFolder() + "\\Zephra Test\\Minimal"),
                        SpaceNeededForAnEmptyArchive()}),
              SentBeforeMark());

    // A package without the default folder: Program Files alone.
    TempFolder temp;
    const std::string package = temp / "no-folder.pkg";
    std::string error;
    ASSERT_TRUE(WritePackage(package, {{IDS_WINDOW_TITLE, "Zephra Test"}}, {}, PackOptions(), &error)) << error;
    host_.Close();
    HostHarness host;
    ASSERT_TRUE(host.Start(package));
    movie_ = host.Movie();
    movie_->ClearRequests();
    movie_->PostCommand("setdefaultdir", "");
    EXPECT_EQ((Requests{requests::SetDirectory(ProgramFilesFolder()), SpaceNeededForAnEmptyArchive()}),
              SentBeforeMark());
}

// An interactive run that setup.exe gave a folder (/D= or /DIR=) and a language version (/LANG=): the form offers
// that folder, a Chinese one named whole (功 is A5 5C in Big5), and the face starts in that language.
TEST_F(InstallDir, TheCommandLinesFolderAndLanguageComeFirst) {
    std::wstring given = L"C:\\Games\\\u529f\u8a31\u6703\u56db";  // 功許會四
    if (AnsiToWide(WideToAnsi(given)) != given)
        given = L"C:\\Games\\Given Folder";  // a code page without them
    const std::string ansi = WideToAnsi(given);
    SetEnvironmentVariableW(L"ZEPHRA_QUIET_DIR", given.c_str());
    SetEnvironmentVariableW(L"ZEPHRA_QUIET_LANG", L"simplified");
    host_.Close();
    HostHarness host;
    const bool started = host.Start("");
    SetEnvironmentVariableW(L"ZEPHRA_QUIET_LANG", nullptr);
    ASSERT_TRUE(started);
    movie_ = host.Movie();
    const Requests at_start = movie_->Requests();
    EXPECT_NE(at_start.end(), std::find(at_start.begin(), at_start.end(), requests::SetLanguage(936)));
    movie_->ClearRequests();
    movie_->PostCommand("setdefaultdir", "");
    EXPECT_TRUE(movie_->WaitForRequests(1, 5000));
    SetEnvironmentVariableW(L"ZEPHRA_QUIET_DIR", nullptr);
    const Requests sent = movie_->Requests();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(requests::SetDirectory(ansi), sent[0]);
}

TEST_F(InstallDir, DialogOpensOnTheMovieFolderWithoutTheGameFolder) {
    TempFolder temp(kQuietParent);
    for (const GameCase& game : GameCases()) {
        SCOPED_TRACE(game.what);
        ASSERT_NO_FATAL_FAILURE(StartOnPackage(temp, game.default_folder));
        struct Case {
            std::string movie_relative;  // below the temporary folder
            std::wstring selected;       // the folder that the dialog opens on
            std::string sent_relative;   // sent when OK is pressed at once
        };
        const std::string top = std::string("D") + std::to_string(packages_);
        const Case cases[] = {
            {top + "A" + game.suffix, AnsiToWide(top + "A"), top + "A" + game.suffix},
            {top + "B\\" + game.mark_name, AnsiToWide(top + "B"), top + "B" + game.suffix},
            {top + "C\\Other", L"Other", top + "C\\Other" + game.suffix},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.movie_relative);
            // The whole movie folder exists too: a dialog that opened on it uncut would show its last name.
            MakeFolders(temp.Path(), c.movie_relative);
            SettleAccessTimes(temp.Path());
            const size_t reads = movie_->VariablesRead().size();
            HWND dialog = OpenDialog(temp / c.movie_relative);
            ASSERT_NE(nullptr, dialog);
            ASSERT_EQ(reads + 1, movie_->VariablesRead().size());
            EXPECT_EQ(kMovieVarInstallDir, movie_->VariablesRead().back());
            EXPECT_EQ(c.selected, SelectedFolderName(dialog));
            ASSERT_TRUE(PressOk(dialog));
            EXPECT_TRUE(WaitForWindowGone(dialog, 5000));
            EXPECT_EQ(Requests{requests::SetDirectory(temp / c.sent_relative)}, SentOnClosing());
        }
    }
}

TEST_F(InstallDir, ChosenFolderGetsTheGameFolderUnlessItIsOne) {
    TempFolder temp(kQuietParent);
    for (const GameCase& game : GameCases()) {
        SCOPED_TRACE(game.what);
        ASSERT_NO_FATAL_FAILURE(StartOnPackage(temp, game.default_folder));
        const std::string top = std::string("C") + std::to_string(packages_);
        MakeFolders(temp.Path(), top + "\\" + game.mark_name + "\\Data");
        MakeFolders(temp.Path(), top + "\\Plain");
        MakeFolders(temp.Path(), top + "\\" + MarkBehindACharacter(game));
        SettleAccessTimes(temp.Path());
        struct Case {
            std::string chosen;
            std::string sent;
        };
        const std::string behind = temp / (top + "\\" + MarkBehindACharacter(game));
        // Only a folder whose own name is the mark's is the game folder: a player's C:\Games\X below it is not.
        const Case cases[] = {
            {temp / (top + "\\" + game.mark_name), temp / (top + "\\" + game.mark_name)},
            {temp / (top + "\\" + game.mark_name + "\\Data"),
             temp / (top + "\\" + game.mark_name + "\\Data" + game.suffix)},
            {temp / (top + "\\Plain"), temp / (top + "\\Plain" + game.suffix)},
            {behind, behind + game.suffix},
            {"C:\\", "C:\\" + game.suffix},  // a drive root keeps its backslash
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.chosen);
            HWND dialog = OpenDialog("");
            ASSERT_NE(nullptr, dialog);
            ChooseAndPressOk(dialog, c.chosen);
            EXPECT_EQ(Requests{requests::SetDirectory(c.sent)}, SentOnClosing());
        }
    }
}

TEST_F(InstallDir, CancelSendsNothingAndTheHostStaysUsable) {
    HWND dialog = OpenDialog("C:\\");
    ASSERT_NE(nullptr, dialog);
    // No owner: the host window is not disabled while the dialog is open, and movie commands go on.
    EXPECT_EQ(nullptr, GetWindow(dialog, GW_OWNER));
    EXPECT_TRUE(IsWindowEnabled(host_.Window()));
    movie_->PostCommand("setdefaultdir", "");
    ASSERT_TRUE(movie_->WaitForRequests(1, 5000));
    movie_->ClearRequests();
    ASSERT_TRUE(ClickButton(dialog, L"Cancel"));
    EXPECT_TRUE(WaitForWindowGone(dialog, 5000));
    EXPECT_EQ(Requests{}, SentBeforeMark());
}

// The cut steps through the text by characters of the system's code page (CharNextA): under 950 and 936
// (tests/CMakeLists.txt) a character whose second byte is 0x5C is not a backslash.
TEST(InstallDirText, CutStepsByCharactersOfTheCodePage) {
    ExpectTheLocaleTookEffect();
    struct Case {
        UINT code_page;
        std::string second_byte_5c;  // a character whose second byte is 0x5C
        std::string games;           // 遊戲 / 游戏
    };
    const Case cases[] = {
        {950, "\xB3\x5C", "\xB9\x43\xC0\xB8"},  // 許, 遊戲
        {936, "\x81\x5C", "\xD3\xCE\xCF\xB7"},  // 乗, 游戏
    };
    bool ran = false;
    for (const Case& c : cases) {
        if (c.code_page != GetACP())
            continue;
        ran = true;
        const std::string inside = "C:\\" + c.second_byte_5c + "Varsel_DVD";
        const GameFolder varsel = GameFolderOf("", ActiveCodePage());
        EXPECT_EQ(inside, PreselectedFolder(inside, varsel, ActiveCodePage()));
        EXPECT_EQ("D:\\" + c.games, PreselectedFolder("D:\\" + c.games + "\\Varsel_DVD", varsel, ActiveCodePage()));
        EXPECT_EQ("D:\\" + c.games,
                  PreselectedFolder("D:\\" + c.games + "\\Ondrel\\Varsel_DVD", varsel, ActiveCodePage()));
        // A share whose name ends in such a character is still only the share.
        EXPECT_FALSE(IsRemovableInstallDir("\\\\server\\" + c.second_byte_5c + "x", ActiveCodePage()));
        EXPECT_TRUE(IsRemovableInstallDir("C:\\" + c.second_byte_5c + "x", ActiveCodePage()));
    }
    if (!ran)
        GTEST_SKIP() << "no double-byte case for code page " << GetACP();
}

}  // namespace
