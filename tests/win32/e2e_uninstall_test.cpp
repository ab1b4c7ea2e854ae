// Windows' own uninstall entry for the sample game, in a fresh Wine prefix: installed through setup.exe from a
// medium that is then taken away, removed by the recorded QuietUninstallString without any window, and by the
// recorded UninstallString, which opens the face on its removal screen; and, on a drive of another file system than
// the temporary folder's, the uninstaller's copy gone once the prefix has restarted.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/ansi_text_win.h"
#include "base/owners_win.h"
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

const char kUserKey[] = "Software\\Ondrel\\Varsel";
const char kMachineKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varsel";
const char kMedia[] = "C:\\media";

// Installs from the medium into `directory`, leaves the installer, and takes the medium away.
void InstallAndRemoveMedium(const std::string& directory, TempFolder& folder) {
    ASSERT_TRUE(LayOutMedia(kMedia, ProgramFolder() + "game.pkg"));
    SetupRun run;
    ASSERT_TRUE(run.Start(kMedia, folder / "install-trace.txt"));
    HWND host = run.PassNotice();
    ASSERT_NE(nullptr, host);
    InstallChoices choices;
    choices.directory = FromUtf8(directory);
    ASSERT_TRUE(StartInstallFromForm(host, choices));
    ASSERT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kCompleteHeading),
              WaitForResultHeading(host, kInstallTimeoutMs));
    DWORD status = ~0u;
    ASSERT_TRUE(run.LeaveThrough(IDC_FACE_RESULT_BACK, &status));
    EXPECT_EQ(0u, status);
    std::string why;
    ASSERT_TRUE(RemoveMedia(kMedia, &why)) << why;
}

std::string Recorded(const char* value) {
    std::string text;
    EXPECT_TRUE(ReadRegistryText(HKEY_LOCAL_MACHINE, kMachineKey, value, &text)) << value;
    return text;
}

void ExpectTheEntryIsWhole(const std::string& directory) {
    const std::string launcher = "\"" + directory + "\\uninstall\\setup.exe\"";
    EXPECT_EQ(launcher + " --remove", Recorded("UninstallString"));
    EXPECT_EQ(launcher + " --remove-quiet", Recorded("QuietUninstallString"));
    EXPECT_EQ(directory + "\\varsel.exe", Recorded("DisplayIcon"));
    EXPECT_EQ("1.0", Recorded("DisplayVersion"));
    EXPECT_EQ("Ondrel", Recorded("Publisher"));
    EXPECT_EQ(directory, Recorded("InstallLocation"));
    SYSTEMTIME today;
    GetLocalTime(&today);
    EXPECT_EQ(std::to_string(today.wYear * 10000 + today.wMonth * 100 + today.wDay), Recorded("InstallDate"));
    EXPECT_EQ("https://www.example.com/varsel", Recorded("URLInfoAbout"));
    for (const char* file : {"setup.exe", "zephra.exe", "zephra.movie", "game.pkg"})
        EXPECT_TRUE(PathExists(directory + "\\uninstall\\" + file)) << file;
}

TEST(Uninstall, QuietUninstallStringAfterTheMediumIsGone) {
    TempFolder folder;
    const std::string directory = "C:\\Games\\Varsel";
    ASSERT_NO_FATAL_FAILURE(InstallAndRemoveMedium(directory, folder));
    ExpectTheEntryIsWhole(directory);
    ASSERT_TRUE(PathExists(ShortcutPath("Varsel")));

    SetupRun run;
    ASSERT_TRUE(run.StartCommand(Recorded("QuietUninstallString"), folder / "quiet-trace.txt"));
    DWORD status = ~0u;
    ASSERT_TRUE(run.WaitForExit(&status));
    EXPECT_EQ(0u, status);
    // Saved games stay, and with them the folder and the list that knows them; the rest, the uninstaller's copy
    // included, is gone.
    EXPECT_EQ((std::vector<std::string>{"save\\slot1.sav", "uninstall.dat"}), ListFiles(directory));
    EXPECT_FALSE(PathExists(ShortcutPath("Varsel")));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kUserKey));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kMachineKey));
}

TEST(Uninstall, UninstallStringOpensTheFaceOnRemoval) {
    TempFolder folder;
    const std::string directory = "C:\\Games\\Varsel";
    ASSERT_NO_FATAL_FAILURE(InstallAndRemoveMedium(directory, folder));

    SetupRun run;
    ASSERT_TRUE(run.StartCommand(Recorded("UninstallString"), folder / "remove-trace.txt"));
    HWND host = run.PassNotice();
    ASSERT_NE(nullptr, host);
    EXPECT_TRUE(FaceControlShown(host, IDC_FACE_REMOVE));
    EXPECT_TRUE(FaceControlShown(host, IDC_FACE_REMOVE_SAVES));
    EXPECT_FALSE(FaceControlShown(host, IDC_FACE_PLAY));
    EXPECT_FALSE(FaceControlShown(host, IDC_FACE_INSTALL));
    ASSERT_TRUE(ClickFace(host, IDC_FACE_REMOVE_SAVES));
    ASSERT_TRUE(WaitUntil([&] { return FaceChecked(host, IDC_FACE_REMOVE_SAVES); }, kWindowTimeoutMs));
    ASSERT_TRUE(ClickFace(host, IDC_FACE_REMOVE));
    EXPECT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kRemovedHeading),
              WaitForResultHeading(host, kWindowTimeoutMs));
    DWORD status = ~0u;
    ASSERT_TRUE(run.LeaveThrough(IDC_FACE_RESULT_BACK, &status));
    EXPECT_EQ(0u, status);
    EXPECT_FALSE(PathExists(directory));  // everything went, the folders the installation made too
    EXPECT_FALSE(PathExists(ShortcutPath("Varsel")));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kMachineKey));
}

// Two installations of the game, the second one recorded: each uninstaller copy removes its own folder and never
// the other, and the machine's entry, the record and the shortcut go only with the folder they name. The second
// copy also works from an account whose registry has no record of the game (an administrator's deployment).
TEST(Uninstall, EachCopyRemovesItsOwnFolderOnly) {
    TempFolder folder;
    ASSERT_TRUE(LayOutMedia(kMedia, ProgramFolder() + "game.pkg"));
    const std::string old_folder = "C:\\Games\\Old Varsel", directory = "C:\\Games\\Varsel";
    for (const std::string& target : {old_folder, directory})
        ASSERT_EQ(0u, RunToExit(std::string(kMedia) + "\\setup.exe /S /D=" + target, folder / "install.txt"));

    EXPECT_EQ(0u, RunToExit("\"" + old_folder + "\\uninstall\\setup.exe\" --remove-quiet", folder / "old.txt"));
    EXPECT_EQ((std::vector<std::string>{"save\\slot1.sav", "uninstall.dat"}), ListFiles(old_folder));
    EXPECT_TRUE(PathExists(directory + "\\varsel.exe"));
    ExpectTheEntryIsWhole(directory);
    std::string data_dir;
    EXPECT_TRUE(ReadRegistryText(HKEY_CURRENT_USER, kUserKey, "DataDir", &data_dir));
    EXPECT_EQ(directory, data_dir);
    EXPECT_TRUE(PathExists(ShortcutPath("Varsel")));

    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_CURRENT_USER, kUserKey));  // another account
    EXPECT_EQ(0u, RunToExit("\"" + directory + "\\uninstall\\setup.exe\" --remove-quiet", folder / "new.txt"));
    EXPECT_EQ((std::vector<std::string>{"save\\slot1.sav", "uninstall.dat"}), ListFiles(directory));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kMachineKey));
    EXPECT_FALSE(PathExists(ShortcutPath("Varsel")));
}

// The game holds its executable while it runs. Unattended, the removal then removes nothing, keeps the entry,
// says which file in its log and ends with 3; once the game has ended, it removes the game.
TEST(Uninstall, QuietRemovalWhileTheGameRunsRemovesNothing) {
    TempFolder folder;
    ASSERT_TRUE(LayOutMedia(kMedia, ProgramFolder() + "game.pkg"));
    const std::string directory = "C:\\Games\\Varsel";
    ASSERT_EQ(0u, RunToExit(std::string(kMedia) + "\\setup.exe /S /D=" + directory, folder / "install.txt"));
    const std::vector<std::string> installed = ListFiles(directory);
    FileHandle game(CreateFileA((directory + "\\varsel.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(game);
    const std::string log = folder / "removal.log";
    const std::string remove = "\"" + directory + "\\uninstall\\setup.exe\" --remove /S \"/LOG=" + log + "\"";
    EXPECT_EQ(3u, RunToExit(remove, folder / "held.txt"));
    ASSERT_FALSE(FileLines(log).empty());
    EXPECT_EQ("result in use: " + directory + "\\varsel.exe: nothing removed, the game stays installed",
              FileLines(log).back());
    EXPECT_EQ(installed, ListFiles(directory));
    ExpectTheEntryIsWhole(directory);
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, kUserKey));

    game.Reset();
    EXPECT_EQ(0u, RunToExit(remove, folder / "ended.txt"));
    EXPECT_EQ((std::vector<std::string>{"save\\slot1.sav", "uninstall.dat"}), ListFiles(directory));
}

// On the face, the player is told which file is in use and may try again once the game has ended.
TEST(Uninstall, TheFaceTellsWhichFileIsInUseAndTriesAgain) {
    TempFolder folder;
    const std::string directory = "C:\\Games\\Varsel";
    ASSERT_NO_FATAL_FAILURE(InstallAndRemoveMedium(directory, folder));
    FileHandle game(CreateFileA((directory + "\\varsel.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(game);

    SetupRun run;
    ASSERT_TRUE(run.StartCommand(Recorded("UninstallString"), folder / "remove-trace.txt"));
    HWND host = run.PassNotice();
    ASSERT_NE(nullptr, host);
    ASSERT_TRUE(ClickFace(host, IDC_FACE_REMOVE));
    // The host's box: the host window is a dialog of the same title itself.
    HWND box = WaitForOwnedBox(host, kWindowTimeoutMs);
    ASSERT_NE(nullptr, box);
    // The box may be found before its text is in place.
    EXPECT_TRUE(
        WaitUntil([&] { return MessageBoxText(box).find(FromUtf8(directory + "\\varsel.exe")) != std::wstring::npos; },
                  kWindowTimeoutMs))
        << WideToUtf8(MessageBoxText(box));
    EXPECT_TRUE(PathExists(directory + "\\varsel.exe"));
    game.Reset();
    PostCommand(box, IDRETRY);
    EXPECT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kRemovedHeading),
              WaitForResultHeading(host, kWindowTimeoutMs));
    DWORD status = ~0u;
    ASSERT_TRUE(run.LeaveThrough(IDC_FACE_RESULT_BACK, &status));
    EXPECT_EQ(0u, status);
    EXPECT_FALSE(PathExists(directory + "\\varsel.exe"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kMachineKey));
}

// The game's list lost, unattended removal goes by the package's names and deletes only what holds the package's
// contents: the readme that the player wrote over stays, and the log names it as kept; the game goes.
TEST(Uninstall, QuietRemovalWithoutTheListLogsWhatItKept) {
    TempFolder folder;
    ASSERT_TRUE(LayOutMedia(kMedia, ProgramFolder() + "game.pkg"));
    const std::string directory = "C:\\Games\\Varsel";
    ASSERT_EQ(0u, RunToExit(std::string(kMedia) + "\\setup.exe /S /D=" + directory, folder / "install.txt"));
    ASSERT_TRUE(DeleteFileA((directory + "\\uninstall.dat").c_str()));
    ASSERT_TRUE(WriteFileText(directory + "\\readme.txt", "the player's notes"));
    const std::string log = folder / "removal.log";
    EXPECT_EQ(0u, RunToExit(std::string(kMedia) + "\\setup.exe --remove /S \"/LOG=" + log + "\"", folder / "rm.txt"));
    const std::vector<std::string> lines = FileLines(log);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ("kept: " + directory + "\\readme.txt (not the file that the game installed)", lines[lines.size() - 2]);
    EXPECT_EQ("result removed (saved games kept)", lines.back());
    EXPECT_EQ("the player's notes", ReadFileText(directory + "\\readme.txt"));
    EXPECT_FALSE(PathExists(directory + "\\varsel.exe"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kMachineKey));
}

// The names in `folder` that begin with "zephra-": what the running copy left to the next start of the system.
std::vector<std::string> WaitingNames(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    FindHandle listing(FindFirstFileA((folder + "\\zephra-*").c_str(), &found));
    if (listing) {
        do
            names.push_back(found.cFileName);
        while (FindNextFileA(listing.Get(), &found));
    }
    return names;
}

// The game on a drive of its own, another file system than the temporary folder's: the files of the running copy
// cannot move out of the game's folder, so they wait in it, renamed with their folder, for the next start of the
// system, which deletes them and then the folder. A restart of the prefix (which performs what waits for it) leaves
// nothing of the copy.
TEST(Uninstall, OnAnotherDriveTheCopyIsGoneAfterTheRestart) {
    const char* other = std::getenv("ZEPHRA_OTHER_DRIVE");
    const char* prefix = std::getenv("WINEPREFIX");
    if (!other || !prefix)
        GTEST_SKIP() << "runs under its wrapper, which mounts the other drive's file system";
    ASSERT_TRUE(RunUnixShell("ln -sT '" + std::string(other) + "' '" + prefix + "/dosdevices/d:'"));
    TempFolder folder;
    ASSERT_TRUE(LayOutMedia(kMedia, ProgramFolder() + "game.pkg"));
    const std::string directory = "D:\\Games\\Varsel";
    ASSERT_EQ(0u, RunToExit(std::string(kMedia) + "\\setup.exe /S /D=" + directory, folder / "install.txt"));
    ASSERT_EQ(0u, RunToExit("\"" + directory + "\\uninstall\\setup.exe\" --remove-quiet", folder / "remove.txt"));
    EXPECT_FALSE(PathExists(directory + "\\uninstall"));
    EXPECT_EQ(1u, WaitingNames(directory).size()) << "the copy's folder waits for the restart, renamed";

    ASSERT_EQ(0u, RunToExit("wineboot.exe --restart", folder / "restart.txt"));
    EXPECT_EQ((std::vector<std::string>{}), WaitingNames(directory));
    EXPECT_EQ((std::vector<std::string>{"save\\slot1.sav", "uninstall.dat"}), ListFiles(directory));
}

}  // namespace
