// A player's disk, as the player meets it: a drive too small for the game is refused on the form with the space
// figures before anything is written, and so is one that fits the game but not the uninstaller's copy; a drive
// that fits the game only without its voice files takes it once the voice box is cleared; a
// reinstallation into the same folder needs only what it adds; a read-only file in the way ends the installation
// with the text that says so, not with "the package may be damaged".
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "base/ansi_text_win.h"
#include "bridge/requests.h"
#include "movie/face_ids.h"
#include "package/package_format.h"
#include "tests/support/driver.h"
#include "tests/support/face_driver.h"
#include "tests/support/host_harness.h"
#include "tests/support/installer_walk.h"
#include "tests/support/setup_run.h"
#include "tests/support/temp_folder.h"
#include "tests/support/zip_writer.h"

namespace {

using namespace zephra;
using namespace zephra::test;

// Lays out media whose package holds readme.txt and an 8 MB level file.
void LayOutGame(const TempFolder& folder, const std::string& media) {
    const std::vector<PackEntry> entries = {DataEntry("readme.txt", "Read me first.\r\n"),
                                            DataEntry("level.dat", ziptest::Noise(8 << 20, 7))};
    std::string error;
    ASSERT_TRUE(WritePackage(folder / "game.pkg", FixtureStrings(), entries, PackOptions(), &error)) << error;
    ASSERT_TRUE(LayOutMedia(media, folder / "game.pkg"));
}

// The scenario's small drive (a tmpfs of 4 MB that the test command mounts), as Wine's Z: drive reaches it.
std::string SmallDrive() {
    const char* unix_path = std::getenv("ZEPHRA_SMALL_DRIVE");
    if (!unix_path)
        return std::string();
    std::string path = std::string("Z:") + unix_path;
    for (char& c : path)
        c = c == '/' ? '\\' : c;
    return path;
}

// Bytes free on the small drive, and what the uninstaller's copy of the build's media takes there: its three
// programs and files in whole clusters, and the package's string table.
uint64_t FreeBytes(const std::string& drive) {
    ULARGE_INTEGER available = {};
    EXPECT_TRUE(GetDiskFreeSpaceExA((drive + "\\").c_str(), &available, nullptr, nullptr));
    return available.QuadPart;
}

uint64_t UninstallerCopyBytes() {
    uint64_t bytes = 16 << 10;  // the strings-only package and the manifest
    for (const char* name : {"setup.exe", "zephra.exe", "zephra.movie"}) {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        EXPECT_TRUE(GetFileAttributesExA((ProgramFolder() + name).c_str(), GetFileExInfoStandard, &data)) << name;
        bytes += (data.nFileSizeLow + 4095) / 4096 * 4096;
    }
    return bytes;
}

// The form's figure of what the game needs: the first "N.N MB" of the space line, or empty.
std::wstring NeededFigure(const std::wstring& line) {
    const size_t unit = line.find(L" MB");
    if (unit == std::wstring::npos)
        return std::wstring();
    size_t start = unit;
    while (start > 0 && (iswdigit(line[start - 1]) || line[start - 1] == L'.'))
        --start;
    return line.substr(start, unit + 3 - start);
}

TEST(Disk, ADriveTooSmallIsRefusedOnTheFormWithTheFigures) {
    const std::string drive = SmallDrive();
    ASSERT_FALSE(drive.empty()) << "run by the test command, which mounts the small drive";
    TempFolder folder;
    ASSERT_NO_FATAL_FAILURE(LayOutGame(folder, "C:\\media"));
    SetupRun run;
    ASSERT_TRUE(run.Start("C:\\media", folder / "trace.txt"));
    HWND host = run.PassNotice();
    ASSERT_NE(nullptr, host);

    ASSERT_TRUE(ClickFace(host, IDC_FACE_INSTALL));
    ASSERT_TRUE(WaitForFaceControl(host, IDC_FACE_START_INSTALL, kWindowTimeoutMs));
    // On the default folder's drive the game fits: the line shows what the run writes, 8 MB of game and a little,
    // and the uninstaller's copy.
    ASSERT_TRUE(WaitUntil([&] { return !NeededFigure(FaceText(host, IDC_FACE_SPACE)).empty(); }, kWindowTimeoutMs))
        << WideToUtf8(FaceText(host, IDC_FACE_SPACE));
    const std::wstring needed = NeededFigure(FaceText(host, IDC_FACE_SPACE));
    const double expected_mb = 8.0 + static_cast<double>(UninstallerCopyBytes()) / (1 << 20);
    EXPECT_NEAR(expected_mb, std::wcstod(needed.c_str(), nullptr), 0.1) << WideToUtf8(needed);

    const std::string directory = drive + "\\Games\\Varsel";
    ASSERT_TRUE(TypeIntoFace(host, IDC_FACE_DIR_EDIT, AnsiToWide(directory)));
    // The line follows the typed folder to the small drive: 4.0 MB there at most.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::wstring line = FaceText(host, IDC_FACE_SPACE);
            return line.find(needed) != std::wstring::npos && line.find(L"4.0 MB") != std::wstring::npos;
        },
        kWindowTimeoutMs))
        << WideToUtf8(FaceText(host, IDC_FACE_SPACE));

    ASSERT_TRUE(ClickFace(host, IDC_FACE_START_INSTALL));
    HWND box = WaitForOwnedBox(host, kWindowTimeoutMs);  // the host window is a dialog of the same title
    ASSERT_NE(nullptr, box);
    const std::wstring text = MessageBoxText(box);
    EXPECT_NE(std::wstring::npos, text.find(needed)) << WideToUtf8(text);
    PostCommand(box, IDOK);
    ASSERT_TRUE(WaitForWindowGone(box, kWindowTimeoutMs));

    // Still the form, and nothing was started or written.
    EXPECT_EQ(FaceScreenShown::kForm, CurrentFaceScreen(host));
    EXPECT_TRUE(LinesStartingWith(run.Trace(), "command startinstall").empty());
    EXPECT_FALSE(PathExists(directory));
    DWORD status = ~0u;
    ASSERT_TRUE(run.LeaveThrough(IDC_FACE_FORM_BACK, &status));
    EXPECT_EQ(0u, status);  // nothing attempted
}

// The figures of the space line, needed and free, in bytes as shown (one decimal of a megabyte); false while the line
// shows none.
bool LineFigures(const std::wstring& line, double* needed_mb, double* free_mb) {
    const std::wstring needed = NeededFigure(line);
    const size_t after = needed.empty() ? std::wstring::npos : line.find(needed) + needed.size();
    const std::wstring free_figure = after == std::wstring::npos ? std::wstring() : NeededFigure(line.substr(after));
    if (free_figure.empty())
        return false;
    *needed_mb = std::wcstod(needed.c_str(), nullptr);
    *free_mb = std::wcstod(free_figure.c_str(), nullptr);
    return true;
}

// The voice files alone fill the drive, the rest of the game is small: with the voice box checked the form shows
// more than the drive has; cleared, the figure drops to the game without them, Start is allowed and the game
// installs without its voice.
TEST(Disk, AClearedVoiceBoxLowersTheFigureAndTheGameThenFits) {
    const std::string drive = SmallDrive();
    ASSERT_FALSE(drive.empty()) << "run by the test command, which mounts the small drive";
    const uint64_t free_bytes = FreeBytes(drive);
    ASSERT_GT(free_bytes, UninstallerCopyBytes() + (64 << 10));
    PackageStrings strings = FixtureStrings();
    strings[IDS_VOICE_FOLDER] = "\\voice";
    const std::vector<PackEntry> entries = {
        DataEntry("readme.txt", "Read me first.\r\n"),
        DataEntry("voice/all.ogg", ziptest::Noise(static_cast<size_t>(free_bytes / 4096 * 4096), 5))};
    TempFolder folder;
    std::string error;
    ASSERT_TRUE(WritePackage(folder / "game.pkg", strings, entries, PackOptions(), &error)) << error;
    ASSERT_TRUE(LayOutMedia("C:\\media", folder / "game.pkg"));

    SetupRun run;
    ASSERT_TRUE(run.Start("C:\\media", folder / "trace.txt"));
    HWND host = run.PassNotice();
    ASSERT_NE(nullptr, host);
    ASSERT_TRUE(ClickFace(host, IDC_FACE_INSTALL));
    ASSERT_TRUE(WaitForFaceControl(host, IDC_FACE_VOICE_CHECK, kWindowTimeoutMs));
    ASSERT_TRUE(FaceChecked(host, IDC_FACE_VOICE_CHECK));
    const std::string directory = drive + "\\Games\\Voiced";
    ASSERT_TRUE(TypeIntoFace(host, IDC_FACE_DIR_EDIT, AnsiToWide(directory)));
    double with_voice = 0, without_voice = 0, free_mb = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return LineFigures(FaceText(host, IDC_FACE_SPACE), &with_voice, &free_mb) && free_mb <= 4.0 &&
                   with_voice > free_mb;
        },
        kWindowTimeoutMs))
        << WideToUtf8(FaceText(host, IDC_FACE_SPACE));

    ASSERT_TRUE(ClickFace(host, IDC_FACE_VOICE_CHECK));
    ASSERT_TRUE(WaitUntil(
        [&] {
            return LineFigures(FaceText(host, IDC_FACE_SPACE), &without_voice, &free_mb) && without_voice < free_mb;
        },
        kWindowTimeoutMs))
        << WideToUtf8(FaceText(host, IDC_FACE_SPACE));
    // What the voice file took, in whole clusters, is what the figure lost.
    EXPECT_NEAR(static_cast<double>(free_bytes / 4096 * 4096) / (1 << 20), with_voice - without_voice, 0.15);

    ASSERT_TRUE(ClickFace(host, IDC_FACE_START_INSTALL));
    EXPECT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kCompleteHeading),
              WaitForResultHeading(host, kInstallTimeoutMs))
        << "Start was refused: " << WideToUtf8(FaceText(host, IDC_FACE_SPACE));
    EXPECT_EQ("Read me first.\r\n", ReadFileText(directory + "\\readme.txt"));
    EXPECT_FALSE(PathExists(directory + "\\voice\\all.ogg"));
    DWORD status = ~0u;
    ASSERT_TRUE(run.LeaveThrough(IDC_FACE_RESULT_BACK, &status));
    EXPECT_EQ(0u, status);
}

// The game fits the drive, its uninstaller's copy does not: the run is refused before anything is written, rather
// than recording a game whose uninstaller was cut short.
TEST(Disk, ADriveThatCannotHoldTheUninstallersCopyIsRefusedBeforeAnythingIsWritten) {
    const std::string drive = SmallDrive();
    ASSERT_FALSE(drive.empty()) << "run by the test command, which mounts the small drive";
    const uint64_t free_bytes = FreeBytes(drive), uninstaller = UninstallerCopyBytes();
    ASSERT_GT(free_bytes, uninstaller);
    // Half the copy's size to spare once the game is in.
    const size_t game = static_cast<size_t>((free_bytes - uninstaller / 2) / 4096 * 4096);
    TempFolder folder;
    std::string error;
    ASSERT_TRUE(WritePackage(folder / "game.pkg", FixtureStrings(), {DataEntry("level.dat", ziptest::Noise(game, 3))},
                             PackOptions(), &error))
        << error;
    ASSERT_TRUE(LayOutMedia("C:\\media", folder / "game.pkg"));

    const std::string directory = drive + "\\Games\\Varsel", log = "C:\\small.log";
    SetupRun run;
    ASSERT_TRUE(run.StartCommand("C:\\media\\setup.exe /S /LOG=" + log + " /D=" + directory, folder / "t.txt"));
    DWORD status = ~0u;
    ASSERT_TRUE(run.WaitForExit(&status, kInstallTimeoutMs));
    EXPECT_EQ(1603u, status);
    ASSERT_FALSE(FileLines(log).empty());
    EXPECT_EQ("result failed (diskFull)", FileLines(log).back());
    EXPECT_FALSE(PathExists(drive + "\\Games"));  // made by the run, and taken back with it
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kFixtureUserKey));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kFixtureMachineKey));
    EXPECT_EQ(free_bytes, FreeBytes(drive));
}

// The first installation fits with little to spare, far less than the game; a reinstallation into its folder
// replaces each file by a new one written beside it, so it needs only the largest file and its list's lines: the
// form lets it start, and it completes.
TEST(Disk, AReinstallIntoTheSameFolderNeedsOnlyWhatItAdds) {
    const std::string drive = SmallDrive();
    ASSERT_FALSE(drive.empty()) << "run by the test command, which mounts the small drive";
    const uint64_t kFile = 128 << 10, kSpare = 320 << 10;
    const uint64_t free_bytes = FreeBytes(drive), uninstaller = UninstallerCopyBytes();
    ASSERT_GT(free_bytes, uninstaller + kSpare + 4 * kFile);
    const uint64_t files = (free_bytes - uninstaller - kSpare) / kFile;
    std::vector<PackEntry> entries;
    for (uint64_t i = 0; i < files; ++i)
        entries.push_back(
            DataEntry("data/part" + std::to_string(i) + ".dat", ziptest::Noise(kFile, static_cast<uint32_t>(i + 1))));
    TempFolder folder;
    std::string error;
    ASSERT_TRUE(WritePackage(folder / "game.pkg", FixtureStrings(), entries, PackOptions(), &error)) << error;
    ASSERT_TRUE(LayOutMedia("C:\\media", folder / "game.pkg"));

    const std::string directory = drive + "\\Games\\Varsel";
    SetupRun run;
    ASSERT_TRUE(run.Start("C:\\media", folder / "trace.txt"));
    HWND host = run.PassNotice();
    ASSERT_NE(nullptr, host);
    InstallChoices choices;
    choices.directory = AnsiToWide(directory);
    ASSERT_TRUE(StartInstallFromForm(host, choices));
    ASSERT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kCompleteHeading),
              WaitForResultHeading(host, kInstallTimeoutMs));
    const uint64_t left = FreeBytes(drive);
    ASSERT_LT(left, files * kFile);  // the whole game again would not fit
    ASSERT_TRUE(WriteFileText(directory + "\\data\\part0.dat", "damaged by the player"));

    ASSERT_TRUE(ClickFace(host, IDC_FACE_RESULT_BACK));
    ASSERT_TRUE(WaitForFaceControl(host, IDC_FACE_REINSTALL, kWindowTimeoutMs));
    ASSERT_TRUE(StartReinstallFromForm(host, AnsiToWide(directory)));
    // The form lets it start: no refusal box, the progress and then the result.
    ASSERT_TRUE(WaitUntil([&] { return CurrentFaceScreen(host) != FaceScreenShown::kForm; }, kWindowTimeoutMs))
        << WideToUtf8(FaceText(host, IDC_FACE_SPACE));
    EXPECT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kCompleteHeading),
              WaitForResultHeading(host, kInstallTimeoutMs));
    EXPECT_EQ(ziptest::Noise(kFile, 1), ReadFileText(directory + "\\data\\part0.dat"));
    EXPECT_EQ(ziptest::Noise(kFile, static_cast<uint32_t>(files)),
              ReadFileText(directory + "\\data\\part" + std::to_string(files - 1) + ".dat"));
    DWORD status = ~0u;
    ASSERT_TRUE(run.LeaveThrough(IDC_FACE_RESULT_BACK, &status));
    EXPECT_EQ(0u, status);
}

TEST(Disk, AReadOnlyFileInTheWayIsToldAsSuch) {
    TempFolder folder;
    ASSERT_NO_FATAL_FAILURE(LayOutGame(folder, "C:\\media"));
    const std::string directory = "C:\\Games\\Varsel";
    ASSERT_TRUE(CreateDirectoryA("C:\\Games", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryA(directory.c_str(), nullptr));
    ASSERT_TRUE(WriteFileText(directory + "\\level.dat", "a saved level the player marked read-only"));
    ASSERT_TRUE(SetFileAttributesA((directory + "\\level.dat").c_str(), FILE_ATTRIBUTE_READONLY));

    SetupRun run;
    ASSERT_TRUE(run.Start("C:\\media", folder / "trace.txt"));
    HWND host = run.PassNotice();
    ASSERT_NE(nullptr, host);
    InstallChoices choices;
    choices.directory = AnsiToWide(directory);
    ASSERT_TRUE(StartInstallFromForm(host, choices));
    EXPECT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kFailAccessHeading),
              WaitForResultHeading(host, kInstallTimeoutMs));
    EXPECT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kFailAccessText), FaceText(host, IDC_FACE_MESSAGE));
    // The movie contract's own result stays; the cause came with it.
    const std::vector<std::string> trace = run.Trace();
    std::vector<std::string> told = LinesStartingWith(trace, "call <invoke name=\"setFailReason\"");
    for (const std::string& line : LinesStartingWith(trace, "call <invoke name=\"install"))
        told.push_back(line);
    EXPECT_EQ((std::vector<std::string>{"call " + requests::SetFailReason("accessDenied"),
                                        "call " + std::string(requests::kInstallFailBad)}),
              told);
    EXPECT_EQ("a saved level the player marked read-only", ReadFileText(directory + "\\level.dat"));
    EXPECT_FALSE(PathExists(directory + "\\readme.txt"));  // the run was taken back

    DWORD status = ~0u;
    ASSERT_TRUE(run.LeaveThrough(IDC_FACE_RESULT_BACK, &status));
    EXPECT_EQ(1603u, status);
}

}  // namespace
