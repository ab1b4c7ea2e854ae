// One installer of a game at a time, as a player and an administrator meet it: a second start while the first
// shows its face brings that face back (restored, and to the front where the system allows) and ends with 1618; an
// unattended run while another holds the game ends with 1618 and says so in its log, without any window.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/installer_guard.h"
#include "base/ansi_text_win.h"
#include "movie/face_ids.h"
#include "tests/support/driver.h"
#include "tests/support/face_driver.h"
#include "tests/support/host_harness.h"
#include "tests/support/setup_run.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace zephra;
using namespace zephra::test;

const char kMachineKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varsel";  // the sample's
const char kUserKey[] = "Software\\Ondrel\\Varsel";
const char kMedia[] = "C:\\media";

TEST(Instance, ASecondStartBringsTheFirstBack) {
    TempFolder folder;
    ASSERT_TRUE(LayOutMedia(kMedia, ProgramFolder() + "game.pkg"));
    SetupRun first;
    ASSERT_TRUE(first.Start(kMedia, folder / "first.txt"));
    HWND host = first.PassNotice();
    ASSERT_NE(nullptr, host);

    // The player has put it aside meanwhile (minimised it).
    ShowWindow(host, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(host) != FALSE; }, kWindowTimeoutMs));

    EXPECT_EQ(static_cast<DWORD>(kExitAlreadyRunning),
              RunToExit(std::string(kMedia) + "\\setup.exe", folder / "second.txt"));
    EXPECT_TRUE(WaitUntil([&] { return !IsIconic(host) && IsWindowVisible(host); }, kWindowTimeoutMs));
    DWORD status = ~0u;
    ASSERT_TRUE(WaitForFaceControl(host, IDC_FACE_EXIT, kWindowTimeoutMs));
    ASSERT_TRUE(ClickFace(host, IDC_FACE_EXIT));
    ASSERT_TRUE(first.WaitForExit(&status));
    EXPECT_EQ(0u, status);
}

TEST(Instance, AnUnattendedRunWhileAnotherHoldsTheGameEndsWith1618) {
    TempFolder folder;
    ASSERT_TRUE(LayOutMedia(kMedia, ProgramFolder() + "game.pkg"));
    // Another run of this game's installer, as far as the guard can tell.
    HANDLE other = CreateMutexW(nullptr, TRUE, AnsiToWide(InstallerGuardName(kMachineKey, kUserKey)).c_str());
    ASSERT_NE(nullptr, other);
    const std::string log = folder / "quiet.log";
    const std::string directory = "C:\\Games\\Varsel";
    EXPECT_EQ(static_cast<DWORD>(kExitAlreadyRunning),
              RunToExit(std::string(kMedia) + "\\setup.exe /S \"/LOG=" + log + "\" /D=" + directory, folder / "t.txt"));
    ASSERT_FALSE(FileLines(log).empty());
    EXPECT_EQ("refused: another installation or removal of this game is running", FileLines(log).back());
    EXPECT_FALSE(PathExists(directory));

    CloseHandle(other);
    EXPECT_EQ(0u,
              RunToExit(std::string(kMedia) + "\\setup.exe /S \"/LOG=" + log + "\" /D=" + directory, folder / "t.txt"));
    EXPECT_TRUE(PathExists(directory + "\\varsel.exe"));
}

}  // namespace
