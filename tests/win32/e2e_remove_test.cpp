// Removing the installed sample game from the face, in a fresh Wine prefix: once keeping the saved games, then,
// after installing it again over what was kept, with everything, the folders the first installation made too.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/requests.h"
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

// From the start screen: installs into `directory` and comes back to the start screen, which offers Remove.
void Install(HWND host, const std::string& directory) {
    InstallChoices choices;
    choices.directory = FromUtf8(directory);
    ASSERT_TRUE(StartInstallFromForm(host, choices));
    ASSERT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kCompleteHeading),
              WaitForResultHeading(host, kInstallTimeoutMs));
    ASSERT_TRUE(ClickFace(host, IDC_FACE_RESULT_BACK));
    ASSERT_TRUE(WaitForFaceControl(host, IDC_FACE_REMOVE, kWindowTimeoutMs));
}

// Remove with the saved-games box as `with_saves`; the face reports the removal and then that the game is
// not installed, and the record is gone.
void Remove(SetupRun& run, HWND host, bool with_saves) {
    if (FaceChecked(host, IDC_FACE_REMOVE_SAVES) != with_saves) {
        ASSERT_TRUE(ClickFace(host, IDC_FACE_REMOVE_SAVES));
        ASSERT_TRUE(
            WaitUntil([&] { return FaceChecked(host, IDC_FACE_REMOVE_SAVES) == with_saves; }, kWindowTimeoutMs));
    }
    const size_t before = run.Trace().size();
    ASSERT_TRUE(ClickFace(host, IDC_FACE_REMOVE));
    EXPECT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kRemovedHeading),
              WaitForResultHeading(host, kWindowTimeoutMs));
    const std::vector<std::string> trace = run.Trace();
    EXPECT_EQ((std::vector<std::string>{std::string("command removegame\t") + (with_saves ? "1" : "0"),
                                        "call " + std::string(requests::kRemoveComplete),
                                        "call " + requests::SetInstalled(false)}),
              std::vector<std::string>(trace.begin() + before, trace.end()));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kUserKey));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kMachineKey));
    ASSERT_TRUE(ClickFace(host, IDC_FACE_RESULT_BACK));
    ASSERT_TRUE(WaitForFaceControl(host, IDC_FACE_INSTALL, kWindowTimeoutMs));
    EXPECT_FALSE(FaceControlShown(host, IDC_FACE_PLAY));
}

TEST(Remove, KeepingSavesThenEverything) {
    const std::string media = "C:\\media", directory = "C:\\Games\\Varsel";
    ASSERT_TRUE(LayOutMedia(media, ProgramFolder() + "game.pkg"));
    TempFolder folder;
    SetupRun run;
    ASSERT_TRUE(run.Start(media, folder / "trace.txt"));
    HWND host = run.PassNotice();
    ASSERT_NE(nullptr, host);

    Install(host, directory);
    // A game saved by the player beside the one the package brought.
    ASSERT_TRUE(WriteFileText(directory + "\\save\\slot2.sav", "VARSEL SAVE 2\r\n"));
    Remove(run, host, false);
    // The saves stay, and the list that still knows them as the game's.
    EXPECT_EQ((std::vector<std::string>{"save\\slot1.sav", "save\\slot2.sav", "uninstall.dat"}), ListFiles(directory));
    EXPECT_EQ("VARSEL SAVE 2\r\n", ReadFileText(directory + "\\save\\slot2.sav"));

    // Installed again over the kept saves, then removed with them.
    Install(host, directory);
    Remove(run, host, true);
    EXPECT_FALSE(PathExists(directory));
    EXPECT_FALSE(PathExists("C:\\Games"));  // made by the first installation, and empty now

    ASSERT_TRUE(ClickFace(host, IDC_FACE_EXIT));
    DWORD status = ~0u;
    ASSERT_TRUE(run.WaitForExit(&status));
    EXPECT_EQ(0u, status);
}

}  // namespace
