// One installer of a game at a time, as a player and an administrator meet it: a second start while the first
// shows its face brings that face back (restored, and to the front where the system allows) and ends with 1618; an
// unattended run while another holds the game ends with 1618 and says so in its log, without any window.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>

#include "app/installer_guard.h"
#include "app/installer_guard_win.h"
#include "base/ansi_text_win.h"
#include "base/owners_win.h"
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
    // Another run of this game's installer, as far as the guard can tell: it holds the guard as a run takes it.
    KernelHandle other;
    DWORD error = ERROR_SUCCESS;
    ASSERT_EQ(GuardTake::kTaken, TakeInstallerGuardObject(InstallerGuardName(kMachineKey, kUserKey), &other, &error));
    const std::string log = folder / "quiet.log";
    const std::string directory = "C:\\Games\\Varsel";
    EXPECT_EQ(static_cast<DWORD>(kExitAlreadyRunning),
              RunToExit(std::string(kMedia) + "\\setup.exe /S \"/LOG=" + log + "\" /D=" + directory, folder / "t.txt"));
    ASSERT_FALSE(FileLines(log).empty());
    EXPECT_EQ("refused: another installation or removal of this game is running", FileLines(log).back());
    EXPECT_FALSE(PathExists(directory));

    other.Reset();
    EXPECT_EQ(0u,
              RunToExit(std::string(kMedia) + "\\setup.exe /S \"/LOG=" + log + "\" /D=" + directory, folder / "t.txt"));
    EXPECT_TRUE(PathExists(directory + "\\varsel.exe"));
}

// Objects of the guard's name that another program made, which no run holds: an unowned mutex, an event, a mutex
// whose DACL denies everyone. None blocks an installation where the guard lies in the installers' private
// namespace, out of their reach. Under the global name (where the system has no private namespace) existence alone
// still counts for nothing: a mutex that nobody holds is taken, whatever its DACL, where the system lets this run
// wait on it; what cannot be got round there, an object of another kind, is refused with the guard's name, in the
// log for a quiet run and in the box for a player.
TEST(Instance, AGuardsNameThatAnotherProgramTookBlocksNothingItNeedNot) {
    TempFolder folder;
    ASSERT_TRUE(LayOutMedia(kMedia, ProgramFolder() + "game.pkg"));
    const std::string name = InstallerGuardName(kMachineKey, kUserKey);
    const std::wstring wide_name = AnsiToWide(name);
    const bool global = InstallerGuardObject(name) == wide_name;
    SECURITY_ATTRIBUTES deny_all = {sizeof deny_all, nullptr, FALSE};
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(D;;GA;;;WD)", SDDL_REVISION_1,
                                                                     &deny_all.lpSecurityDescriptor, nullptr));
    // Made one at a time: a name holds one object.
    struct Case {
        const char* what;
        HANDLE (*make)(const wchar_t* name, SECURITY_ATTRIBUTES* deny_all);
        bool may_block;   // where the guard is the global name: refused with its name, or installed
        bool must_block;  // the same, refused
    };
    const Case cases[] = {
        {"an event", [](const wchar_t* name, SECURITY_ATTRIBUTES*) { return CreateEventW(nullptr, TRUE, FALSE, name); },
         global, global},
        {"an unowned mutex",
         [](const wchar_t* name, SECURITY_ATTRIBUTES*) { return CreateMutexW(nullptr, FALSE, name); }, false, false},
        {"a mutex that denies everyone",
         [](const wchar_t* name, SECURITY_ATTRIBUTES* deny) { return CreateMutexW(deny, FALSE, name); }, global, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KernelHandle squatter(c.make(wide_name.c_str(), &deny_all));
        ASSERT_TRUE(squatter);
        const std::string log = folder / "quiet.log";
        const DWORD status = RunToExit(std::string(kMedia) + "\\setup.exe /S \"/LOG=" + log + "\" /D=C:\\Games\\Varsel",
                                       folder / "t.txt");
        const std::vector<std::string> lines = FileLines(log);
        ASSERT_FALSE(lines.empty());
        if (c.must_block || (c.may_block && status != 0)) {
            EXPECT_EQ(static_cast<DWORD>(kExitAlreadyRunning), status);
            EXPECT_EQ(0u,
                      lines.back().find("refused: the guard that keeps this game's installations and removals apart, " +
                                        name + ", cannot be taken (error "))
                << lines.back();
        } else {
            EXPECT_EQ(0u, status);
            EXPECT_EQ("result installed", lines.back());
        }
        if (!c.must_block)
            continue;
        // A player who starts the installer meets the same refusal in a box, which names the guard.
        SetupRun run;
        ASSERT_TRUE(run.Start(kMedia, folder / "face.txt"));
        HWND box = run.WaitForBox(L"Setup");
        ASSERT_NE(nullptr, box);
        EXPECT_NE(std::wstring::npos, MessageBoxText(box).find(wide_name)) << WideToUtf8(MessageBoxText(box));
        PostCommand(box, IDOK);
        DWORD face_status = ~0u;
        ASSERT_TRUE(run.WaitForExit(&face_status));
        EXPECT_EQ(static_cast<DWORD>(kExitAlreadyRunning), face_status);
    }
    LocalFree(deny_all.lpSecurityDescriptor);
}

}  // namespace
