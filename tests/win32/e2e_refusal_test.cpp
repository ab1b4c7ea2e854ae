// What the installer refuses, seen as a user sees it, each scenario in a fresh Wine prefix: a host whose file
// was altered stops at its self-check, and packages that are damaged or that name a file outside the install
// directory end their installation as failed, writing nothing outside the install directory.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ansi_text_win.h"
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

uint32_t Le(const std::string& bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Changes one byte in the middle of the stored data of the entry `name`. Its local header is the first place
// where the name occurs: the module's strings are UTF-16, and the central directory comes last.
bool DamageEntry(std::string* package, const std::string& name) {
    const size_t at = package->find(name);
    if (at == std::string::npos || at < 30)
        return false;
    const size_t header = at - 30;
    const uint32_t packed = Le(*package, header + 18, 4);
    const size_t data = at + name.size() + Le(*package, header + 28, 2);
    if (packed < 16 || data + packed > package->size())
        return false;
    (*package)[data + packed / 2] ^= 0x20;
    return true;
}

TEST(Refusal, AlteredHostStopsAtItsSelfCheck) {
    TempFolder folder;
    std::string host_file = ReadFileText(ProgramFolder() + "zephra.exe");
    ASSERT_GT(host_file.size(), 0x60u);
    host_file[0x50] ^= 0x01;  // in the DOS stub's message: the program still loads and runs
    const std::string altered = folder / "zephra.exe";
    ASSERT_TRUE(WriteFileText(altered, host_file));
    const std::string media = "C:\\media";
    ASSERT_TRUE(LayOutMedia(media, ProgramFolder() + "game.pkg", altered));

    SetupRun run;
    const std::string trace = folder / "trace.txt";
    ASSERT_TRUE(run.Start(media, trace));
    HWND box = run.WaitForBox(L"zephra");
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(AnsiToWide(WideToAnsi(L"安裝程式自檢失敗，請重新取得此安裝文件。")), MessageBoxText(box));
    // The box is all there is: the host window and its face never show.
    HWND host = FindHostWindow(run.HostProcessId(), false);
    ASSERT_NE(nullptr, host);
    EXPECT_FALSE(IsWindowVisible(host));
    EXPECT_FALSE(FaceControlShown(host, IDC_FACE_PANEL));
    WindowMatch shown;
    shown.process_id = run.HostProcessId();
    EXPECT_EQ(std::vector<HWND>{box}, FindWindows(shown));

    PostCommand(box, IDOK);
    DWORD status = ~0u;
    ASSERT_TRUE(run.WaitForExit(&status));
    EXPECT_EQ(1u, status);
    EXPECT_FALSE(PathExists(trace));  // the movie was never loaded, nothing crossed
}

struct BadPackage {
    const char* what;
    const char* bad_entry;  // the entry that is damaged, or whose name is hostile
    bool damage;
};

// Each package holds a good file, the bad entry, and a file behind it that is never reached.
const BadPackage kBadPackages[] = {
    {"one byte of archive data changed", "data/level.dat", true},
    {"a name that climbs out", "..\\evil.txt", false},
    {"a name that climbs out from a folder", "data/../../evil.txt", false},
    {"a climbing name that the system trims", ".. \\evil.txt", false},
};

TEST(Refusal, BadPackagesFailTheInstallation) {
    TempFolder folder;
    const std::string media = "C:\\media";
    int run_number = 0;
    for (const BadPackage& bad : kBadPackages) {
        SCOPED_TRACE(bad.what);
        std::string level;
        for (int i = 0; i < 4000; ++i)
            level += "row " + std::to_string(i) + ": hills, rivers and ruins\r\n";
        const std::vector<PackEntry> entries = {
            DataEntry("readme.txt", "Read me first.\r\n"),
            DataEntry(bad.bad_entry, bad.damage ? level : "outside\r\n"),
            DataEntry("after.txt", "Never reached.\r\n"),
        };
        std::string package, error;
        ASSERT_TRUE(WritePackageToMemory(FixtureStrings(), entries, PackOptions(), &package, &error)) << error;
        if (bad.damage) {
            ASSERT_TRUE(DamageEntry(&package, bad.bad_entry));
        }
        ASSERT_TRUE(WriteFileText(folder / "bad.pkg", package));
        ASSERT_TRUE(LayOutMedia(media, folder / "bad.pkg"));
        // A folder of its own for each run, so that whatever climbs out would land in it.
        const std::string outer = "C:\\Bad" + std::to_string(++run_number);
        const std::string directory = outer + "\\Games\\Varsel";

        SetupRun run;
        ASSERT_TRUE(run.Start(media, folder / ("trace" + std::to_string(run_number) + ".txt")));
        HWND host = run.PassNotice();
        ASSERT_NE(nullptr, host);
        InstallChoices choices;
        choices.directory = FromUtf8(directory);
        ASSERT_TRUE(StartInstallFromForm(host, choices));
        EXPECT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kFailBadHeading),
                  WaitForResultHeading(host, kInstallTimeoutMs));
        EXPECT_EQ(std::vector<std::string>{"call " + std::string(requests::kInstallFailBad)},
                  LinesStartingWith(run.Trace(), "call <invoke name=\"install"));

        // The run is taken back, the good file before the bad one too; nothing lies outside the install
        // directory, and the run went no further.
        EXPECT_FALSE(PathExists(directory + "\\readme.txt"));
        for (const std::string& file : ListFiles(outer))
            EXPECT_EQ(0u, file.find("Games\\Varsel\\")) << file;
        EXPECT_FALSE(PathExists("C:\\evil.txt"));
        EXPECT_FALSE(PathExists(directory + "\\after.txt"));
        EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kFixtureUserKey));
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kFixtureMachineKey));
        EXPECT_FALSE(PathExists(ShortcutPath(kFixtureGameName)));

        DWORD status = ~0u;
        ASSERT_TRUE(run.LeaveThrough(IDC_FACE_RESULT_BACK, &status));
        EXPECT_EQ(1603u, status);  // failed, as Windows installers say it
    }
}

}  // namespace
