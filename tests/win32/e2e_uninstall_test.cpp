// Windows' own uninstall entry for the sample game, in a fresh Wine prefix: installed through setup.exe from a
// medium that is then taken away, removed by the recorded QuietUninstallString without any window, and by the
// recorded UninstallString, which opens the face on its removal screen.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movie/face_ids.h"
#include "tests/support/driver.h"
#include "tests/support/face_driver.h"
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
    for (const char* file : {"setup.exe", "zephra.exe", "zephra.movie", "game.pkg"})
        DeleteFileA((std::string(kMedia) + "\\" + file).c_str());
    ASSERT_TRUE(RemoveDirectoryA(kMedia));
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

}  // namespace
