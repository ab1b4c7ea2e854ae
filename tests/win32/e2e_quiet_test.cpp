// The unattended installer, as an administrator's script runs it: setup.exe /S with the folder, the language and
// a log, no window at all, the exit code as the verdict; then the uninstaller's copy with --remove /S.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/ansi_text_win.h"
#include "base/owners_win.h"
#include "bridge/requests.h"
#include "movie/face_ids.h"
#include "tests/support/driver.h"
#include "tests/support/face_driver.h"
#include "tests/support/held_folders_hook.h"
#include "tests/support/host_harness.h"
#include "tests/support/installer_walk.h"
#include "tests/support/setup_run.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace zephra;
using namespace zephra::test;

const char kUserKey[] = "Software\\Ondrel\\Varsel";  // the sample game's record
const char kMachineKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varsel";

// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::string& path) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    FindHandle listing(FindFirstFileA((path + "\\*").c_str(), &found));
    if (!listing)
        return names;
    do {
        if (std::string(found.cFileName) != "." && std::string(found.cFileName) != "..")
            names.push_back(found.cFileName);
    } while (FindNextFileA(listing.Get(), &found));
    std::sort(names.begin(), names.end());
    return names;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines) {
        if (l == line)
            return true;
    }
    return false;
}

// A folder whose Big5 name holds 功 (second byte '\') and a space, which /D= takes to the end of the line.
TEST(Quiet, InstallsWithoutAWindowThenRemoves) {
    TempFolder folder;
    ASSERT_TRUE(LayOutMedia("C:\\media", ProgramFolder() + "game.pkg"));
    const std::string directory = WideToAnsi(L"C:\\遊戲\\功能 Varsel");
    const std::string log = "C:\\quiet install.log";
    // Inno Setup's unattended line, its language's name too, with NSIS's folder last.
    const DWORD status = RunToExit(
        "C:\\media\\setup.exe /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP- "
        "/LANG=chinesesimplified \"/LOG=" +
            log + "\" /D=" + directory,
        folder / "t1.txt");
    EXPECT_EQ(0u, status);
    EXPECT_TRUE(PathExists(directory + "\\varsel.exe"));
    std::string data_dir;
    EXPECT_TRUE(ReadRegistryText(HKEY_CURRENT_USER, kUserKey, "DataDir", &data_dir));
    EXPECT_EQ(directory, data_dir);
    // Nothing of the movie was ever called: no face, no trace.
    EXPECT_FALSE(PathExists(folder / "t1.txt"));

    const std::vector<std::string> lines = FileLines(log);
    EXPECT_TRUE(Has(lines, "folder " + AnsiToUtf8(directory)));
    EXPECT_TRUE(Has(lines, "language simplified"));
    EXPECT_TRUE(Has(lines, "file varsel.exe"));
    EXPECT_TRUE(Has(lines, "progress 50%"));  // the overall progress, by tenths
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ("result installed", lines.back());
    // What the switches that change nothing here changed: nothing, as the lines below the heading say.
    EXPECT_EQ("Zephra unattended installation", lines[0]);
    EXPECT_EQ("/NORESTART: nothing here needs a restart", lines[1]);
    EXPECT_EQ("/SP-: there is no \"continue?\" prompt to skip", lines[2]);

    // The uninstaller's copy, as an administrator removes the game again.
    const std::string removal_log = "C:\\quiet removal.log";
    EXPECT_EQ(0u, RunToExit("\"" + directory + "\\uninstall\\setup.exe\" --remove /S \"/LOG=" + removal_log + "\"",
                            folder / "t2.txt"));
    EXPECT_FALSE(PathExists(directory + "\\varsel.exe"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kUserKey));
    ASSERT_FALSE(FileLines(removal_log).empty());
    EXPECT_EQ("result removed (saved games kept)", FileLines(removal_log).back());
}

TEST(Quiet, AFailureEndsWith1603AndTheLogSaysWhy) {
    TempFolder folder;
    ASSERT_TRUE(LayOutMedia("C:\\media", ProgramFolder() + "game.pkg"));
    ASSERT_TRUE(WriteFileText("C:\\in the way", "a file where the folder should go"));
    const std::string log = "C:\\failed.log";
    EXPECT_EQ(1603u, RunToExit("C:\\media\\setup.exe /S /LOG=" + log + " /D=C:\\in the way\\Varsel", folder / "t.txt"));
    EXPECT_EQ("result failed: the install folder cannot be created", FileLines(log).back());
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kUserKey));

    // A wrong option is refused before anything starts: the usage, and exit code 2.
    EXPECT_EQ(2u, RunToExit("C:\\media\\setup.exe /S /LANG=klingon", folder / "t3.txt"));
    // So is a log in a folder that does not exist: the run would leave no record. Nothing is installed.
    EXPECT_EQ(2u,
              RunToExit("C:\\media\\setup.exe /VERYSILENT \"/LOG=C:\\no such folder\\setup.log\"", folder / "t4.txt"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kUserKey));
    EXPECT_FALSE(PathExists("C:\\no such folder"));
}

// A running game holds its executable, opened here without sharing as a game may hold its files. A quiet
// reinstallation then writes nothing, ends with 1603 and names the file in its log and on the standard error that
// the script kept, as a quiet removal in the same state names it (and ends with 3). With /CLOSEAPPLICATIONS it asks
// the Restart Manager to close the program first: Wine's names and closes nobody, so the file stays held and named.
TEST(Quiet, ARunningGameIsNamedByInstallationAndRemoval) {
    TempFolder folder;
    ASSERT_TRUE(LayOutMedia("C:\\media", ProgramFolder() + "game.pkg"));
    const std::string directory = "C:\\Games\\Varsel";
    ASSERT_EQ(0u, RunToExit("C:\\media\\setup.exe /S /D=" + directory, folder / "t1.txt"));
    const std::string game_exe = directory + "\\varsel.exe";
    const std::string installed = ReadFileText(game_exe);
    FileHandle game(CreateFileA(game_exe.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(game);
    const std::string in_use = "in use: " + game_exe;
    const std::string log = folder / "held.log", standard_error = folder / "stderr.txt";
    const std::string removal = "\"" + directory + "\\uninstall\\setup.exe\" --remove";
    struct Case {
        std::string args;
        DWORD status;
        std::string result;
    };
    const Case cases[] = {
        {"C:\\media\\setup.exe /S", 1603, "result failed (accessDenied)"},
        {"C:\\media\\setup.exe /VERYSILENT /CLOSEAPPLICATIONS", 1603, "result failed (accessDenied)"},
        {removal + " /S", 3, "result " + in_use + ": nothing removed, the game stays installed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(c.status, RunToExit(c.args + " \"/LOG=" + log + "\"", folder / "t2.txt", standard_error));
        const std::vector<std::string> lines = FileLines(log);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(c.result, lines.back());
        const std::vector<std::string> told = LinesStartingWith(lines, "in use: ");
        ASSERT_FALSE(told.empty()) << ReadFileText(log);
        EXPECT_EQ(in_use, told.back());
        EXPECT_TRUE(Has(FileLines(standard_error), in_use)) << ReadFileText(standard_error);
        // Wine's Restart Manager knows no program: none is asked to close, and the log says so.
        const bool asked = c.args.find("/CLOSEAPPLICATIONS") != std::string::npos;
        const std::vector<std::string> not_closed = {"not closed: the Restart Manager knows no program that holds " +
                                                     game_exe};
        EXPECT_EQ(asked ? not_closed : std::vector<std::string>(), LinesStartingWith(lines, "not closed: "))
            << ReadFileText(log);
        EXPECT_EQ(1u, told.size()) << ReadFileText(log);
        EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kMachineKey));
    }
    game.Reset();
    EXPECT_TRUE(installed == ReadFileText(game_exe)) << "the game's file was written";
}

// After a quiet removal the game's folder stays only for the player's saves, as after the face's: the save folder
// and the list that still knows it as the game's (a later installation there, and its removal, go by it), but no
// folder of the uninstaller's copy, not even an empty one. Without saves nothing stays, the levels the installation
// made neither.
TEST(Quiet, TheFolderAfterARemovalKeepsOnlyThePlayersSaves) {
    TempFolder folder;
    ASSERT_TRUE(LayOutMedia("C:\\media", ProgramFolder() + "game.pkg"));
    for (const bool saves : {true, false}) {
        SCOPED_TRACE(saves);
        const std::string games = saves ? "C:\\Saved" : "C:\\Unsaved", directory = games + "\\Varsel";
        ASSERT_EQ(0u, RunToExit("C:\\media\\setup.exe /S /D=" + directory, folder / "t1.txt"));
        if (saves) {
            ASSERT_TRUE(WriteFileText(directory + "\\save\\slot2.sav", "the player's own"));
        } else {
            ASSERT_TRUE(DeleteFileA((directory + "\\save\\slot1.sav").c_str()));
            ASSERT_TRUE(RemoveDirectoryA((directory + "\\save").c_str()));
        }
        EXPECT_EQ(0u, RunToExit("\"" + directory + "\\uninstall\\setup.exe\" --remove-quiet", folder / "t2.txt"));
        const std::vector<std::string> kept = {"save", "uninstall.dat"}, saved = {"slot1.sav", "slot2.sav"};
        EXPECT_EQ(saves ? kept : std::vector<std::string>(), FolderNames(directory));
        EXPECT_EQ(saves ? saved : std::vector<std::string>(), FolderNames(directory + "\\save"));
        EXPECT_EQ(saves, PathExists(games));
    }
}

// Links that another user planted in the install folder before the run: the uninstaller's folder as a link to
// another program's folder, and a dangling link at the list's name. Neither is written through: the run fails
// and the other folder holds what it held.
TEST(Quiet, PlantedLinksInTheFolderAreNeverWrittenThrough) {
    TempFolder folder;
    ASSERT_TRUE(LayOutMedia("C:\\media", ProgramFolder() + "game.pkg"));
    MakeTree("C:\\", "other\\");
    MakeTree("C:\\", "planted\\Varsel\\");
    MakeTree("C:\\", "dangling\\Varsel\\");
    ASSERT_TRUE(WriteFileText("C:\\other\\setup.exe", "another program"));
    const std::string other = UnixPath(L"C:\\other");
    ASSERT_TRUE(RunUnixShell("ln -s '" + other + "' '" + UnixPath(L"C:\\planted\\Varsel") + "/uninstall' && ln -s '" +
                             other + "/list.txt' '" + UnixPath(L"C:\\dangling\\Varsel") + "/uninstall.dat'"));
    for (const char* directory : {"C:\\planted\\Varsel", "C:\\dangling\\Varsel"}) {
        SCOPED_TRACE(directory);
        EXPECT_EQ(1603u, RunToExit(std::string("C:\\media\\setup.exe /S /D=") + directory, folder / "t.txt"));
        EXPECT_EQ((std::vector<std::string>{"setup.exe"}), FolderNames("C:\\other"));
        EXPECT_EQ("another program", ReadFileText("C:\\other\\setup.exe"));
        EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kUserKey));
    }
}

// An administrator's installation is the machine's. A quiet reinstallation without /D= goes into the folder where
// the game lies, over the player's saves, whatever a DataDir planted in the account's key names. An account without
// a record of its own (the record taken away, as for another account) is offered Play and Remove, finds the
// shortcut among every account's programs, and removes the game: the machine's entry and the shortcut go.
TEST(Quiet, TheInstallationIsTheMachinesAndAReinstallationKeepsItsFolder) {
    TempFolder folder;
    ASSERT_TRUE(LayOutMedia("C:\\media", ProgramFolder() + "game.pkg"));
    const std::string directory = WideToAnsi(L"C:\\遊戲\\四季 Varsel");
    ASSERT_EQ(0u, RunToExit("C:\\media\\setup.exe /S /D=" + directory, folder / "t1.txt"));
    ASSERT_TRUE(WriteFileText(directory + "\\save\\slot2.sav", "the player's own"));
    const std::string shortcut = ShortcutPath("Varsel");
    ASSERT_TRUE(PathExists(shortcut));

    MakeTree("C:\\", "planted\\Varsel\\");
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, kUserKey, &key));
    RegSetValueExA(key, "DataDir", 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\planted\\Varsel"), 18);
    RegCloseKey(key);
    const std::string log = "C:\\reinstall.log";
    ASSERT_EQ(0u, RunToExit("C:\\media\\setup.exe /S /LOG=" + log, folder / "t2.txt"));
    EXPECT_TRUE(Has(FileLines(log), "folder " + AnsiToUtf8(directory)));
    EXPECT_EQ("the player's own", ReadFileText(directory + "\\save\\slot2.sav"));
    EXPECT_TRUE(FolderNames("C:\\planted\\Varsel").empty());
    char program_files[MAX_PATH] = "";
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, program_files, CSIDL_PROGRAM_FILES, FALSE));
    EXPECT_FALSE(PathExists(std::string(program_files) + "\\Ondrel"));

    RegDeleteKeyA(HKEY_CURRENT_USER, kUserKey);
    SetupRun run;
    ASSERT_TRUE(run.Start("C:\\media", folder / "trace.txt"));
    HWND host = run.PassNotice();
    ASSERT_NE(nullptr, host);
    EXPECT_TRUE(Has(run.Trace(), "call " + requests::SetInstalled(true)));
    ASSERT_TRUE(WaitForFaceControl(host, IDC_FACE_REMOVE, kWindowTimeoutMs));
    EXPECT_TRUE(FaceControlShown(host, IDC_FACE_PLAY));
    ASSERT_TRUE(ClickFace(host, IDC_FACE_REMOVE));
    EXPECT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kRemovedHeading),
              WaitForResultHeading(host, kWindowTimeoutMs));
    EXPECT_FALSE(PathExists(directory + "\\varsel.exe"));
    EXPECT_EQ("the player's own", ReadFileText(directory + "\\save\\slot2.sav"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kMachineKey));
    EXPECT_FALSE(PathExists(shortcut));
    ASSERT_TRUE(ClickFace(host, IDC_FACE_RESULT_BACK));
    ASSERT_TRUE(WaitForFaceControl(host, IDC_FACE_INSTALL, kWindowTimeoutMs));
    ASSERT_TRUE(ClickFace(host, IDC_FACE_EXIT));
    DWORD status = ~0u;
    EXPECT_TRUE(run.WaitForExit(&status));
}

// A folder whose path in the system's code page is longer than MAX_PATH bytes, though far shorter in characters:
// C:\data\ and two names of 60 characters each, 249 bytes under code page 950, 129 characters. Its uninstaller's
// launcher lies at 269 bytes. Big5 characters whose second byte is '\' or '|' among them.
std::wstring LongChineseFolder() {
    std::wstring name;
    for (int i = 0; i < 12; ++i)
        name += L"功許會四能";
    return L"C:\\data\\" + name + L"\\" + name;
}

// A wide file's text, at any length of path.
std::string ReadLongPathText(const std::wstring& path) {
    FileHandle file(
        CreateFileW((L"\\\\?\\" + path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    std::string text(64 << 10, '\0');
    DWORD read = 0;
    if (!file || !ReadFile(file.Get(), &text[0], static_cast<DWORD>(text.size()), &read, nullptr))
        return std::string();
    text.resize(read);
    return text;
}

// Paths longer than MAX_PATH bytes work where the system takes them: the folder and its uninstaller, and a log of
// more than 260 characters. A folder the installation cannot make is refused with its length, not replaced.
TEST(Quiet, LongPathsAreTakenWholeOrRefused) {
    ASSERT_EQ(950u, GetACP());
    TempFolder folder;
    ASSERT_TRUE(LayOutMedia("C:\\media", ProgramFolder() + "game.pkg"));
    const std::string directory = WideToAnsi(LongChineseFolder());
    ASSERT_EQ(249u, directory.size());
    // The log three levels down in 260 characters and more; the long form makes its folders.
    const std::wstring log_folder = L"C:\\logs\\" + std::wstring(120, L'l') + L"\\" + std::wstring(120, L'm');
    ASSERT_TRUE(CreateDirectoryW(L"C:\\logs", nullptr));
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + log_folder.substr(0, 128)).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + log_folder).c_str(), nullptr));
    const std::wstring log = log_folder + L"\\quiet install.log";
    ASSERT_GE(log.size(), 260u);

    EXPECT_EQ(0u,
              RunToExit("C:\\media\\setup.exe /S \"/LOG=" + WideToAnsi(log) + "\" /D=" + directory, folder / "t1.txt"));
    EXPECT_TRUE(PathExists(directory + "\\varsel.exe"));
    std::string data_dir;
    EXPECT_TRUE(ReadRegistryText(HKEY_CURRENT_USER, kUserKey, "DataDir", &data_dir));
    EXPECT_EQ(directory, data_dir);
    const std::string text = ReadLongPathText(log);
    EXPECT_NE(std::string::npos, text.find("folder " + WideToUtf8(LongChineseFolder()) + "\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("result installed\r\n")) << text;

    // The recorded uninstaller starts from its 269-byte path and says how its run ended.
    const std::string uninstaller = directory + "\\uninstall\\setup.exe";
    ASSERT_TRUE(PathExists(uninstaller));
    const std::string removal_log = "C:\\long removal.log";
    RunToExit("\"" + uninstaller + "\" --remove /S \"/LOG=" + removal_log + "\"", folder / "t2.txt");
    const std::vector<std::string> lines = FileLines(removal_log);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.compare(0, 7, "result ") == 0;
    })) << ReadFileText(removal_log);

    // 270 characters: no folder the installation can make. Refused with exit code 2 and a line that says why;
    // nothing is installed anywhere else.
    RegDeleteKeyA(HKEY_CURRENT_USER, kUserKey);
    const std::string too_long = "C:\\" + std::string(270, 'x');
    const std::string refused_log = "C:\\refused.log";
    EXPECT_EQ(2u, RunToExit("C:\\media\\setup.exe /S /LOG=" + refused_log + " /D=" + too_long, folder / "t3.txt"));
    ASSERT_FALSE(FileLines(refused_log).empty());
    EXPECT_EQ(0u, FileLines(refused_log).front().find("refused: The install folder is too long"))
        << ReadFileText(refused_log);
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kUserKey));
    EXPECT_FALSE(PathExists(DefaultInstallDir("\\Ondrel\\Varsel_DVD")));
}

}  // namespace
