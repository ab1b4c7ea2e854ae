// The sample game installed as a user installs it, each run in a fresh Wine prefix under a Chinese code page:
// setup.exe from a media folder, the notice box, the face's install form (language, font, directory), the
// installation, the start screen that now says "installed", and the game started from the face. What is
// left on the machine is compared with the sample's own tree.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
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
#include "tests/support/shell_link.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace zephra;
using namespace zephra::test;

// The sample package's strings (sample/strings.txt).
const char kUserKey[] = "Software\\Ondrel\\Varsel";
const char kMachineKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varsel";
const char kDefaultFolder[] = "\\Ondrel\\Varsel_DVD";
const char kGameName[] = "Varsel";
// The font field of varsel.exe holds this marker as built (sample/game/varsel.cpp).
const char kFontMarker[] = "@ZEPHRA:FONT@@@";

// One installation per code page and language choice. The font is the default that the host gives for that
// pair, as its ANSI bytes; an empty directory keeps the default one. One media folder has a space in its name,
// so that the uninstall command must be quoted.
struct InstallCase {
    UINT code_page;
    bool traditional;
    const char* font;
    const char* directory;  // UTF-8
    const char* media;
};
const InstallCase kCases[] = {
    {950, true, "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9", "", "C:\\Varsel Setup"},  // 新細明體 in Big5
    {950, false, "NSimSun", "C:\\Games\\Varsel", "C:\\media"},
    {936, true, "PMingLiU", "C:\\\xE6\xB8\xB8\xE6\x88\x8F\\Varsel", "C:\\media"},  // C:\游戏\Varsel
    {936, false, "\xCB\xCE\xCC\xE5", "", "C:\\media"},                             // 宋体 in GBK
};

const InstallCase* CaseFor(bool traditional) {
    for (const InstallCase& c : kCases) {
        if (c.code_page == GetACP() && c.traditional == traditional)
            return &c;
    }
    return nullptr;
}

// The tree that the sample package holds, as the build staged it.
std::string SampleTree() {
    return ProgramFolder() + "..\\sample\\files";
}

// The files that the chosen variant installs: the other variant's files left out, the chosen one's suffix cut.
std::vector<std::string> ExpectedFiles(const std::vector<std::string>& packaged, bool traditional) {
    std::vector<std::string> files;
    const std::string mine = traditional ? ".cht" : ".chs", other = traditional ? ".chs" : ".cht";
    for (const std::string& name : packaged) {
        const std::string suffix = name.size() > 4 ? name.substr(name.size() - 4) : std::string();
        if (suffix == other)
            continue;
        files.push_back(suffix == mine ? name.substr(0, name.size() - 4) : name);
    }
    return files;
}

// The installed tree holds exactly the chosen variant's files, each with the packaged bytes, except the font
// field of the game, which holds the chosen font's name and a zero byte; beside them the installation's list and
// the uninstaller's copy.
void ExpectInstalledTree(const std::string& directory, bool traditional, const std::string& font) {
    const std::vector<std::string> packaged = ListFiles(SampleTree());
    ASSERT_FALSE(packaged.empty());
    std::vector<std::string> expected = ExpectedFiles(packaged, traditional);
    for (const char* own : {"uninstall.dat", "uninstall\\game.pkg", "uninstall\\setup.exe", "uninstall\\zephra.exe",
                            "uninstall\\zephra.movie"})
        expected.push_back(own);
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(expected, ListFiles(directory));
    for (const std::string& name : packaged) {
        const std::vector<std::string> one = ExpectedFiles({name}, traditional);
        if (one.empty())
            continue;
        SCOPED_TRACE(name);
        std::string want = ReadFileText(SampleTree() + "\\" + name);
        const std::string got = ReadFileText(directory + "\\" + one[0]);
        if (name == "varsel.exe") {
            const size_t field = want.find(std::string(kFontMarker, sizeof kFontMarker));
            ASSERT_NE(std::string::npos, field);
            want.replace(field, font.size() + 1, font + '\0');
        }
        EXPECT_TRUE(want == got) << "installed " << got.size() << " bytes, packaged " << want.size();
    }
    const std::string intro = ReadFileText(directory + "\\data\\intro.txt");
    EXPECT_NE(std::string::npos,
              intro.find(traditional ? "Traditional Chinese edition." : "Simplified Chinese edition."));
}

// The game's window shows the font field in its title: "Varsel - NAME".
HWND WaitForGameWindow() {
    WindowMatch match;
    match.class_name = L"VarselGameWindow";
    return WaitForWindow(match, kWindowTimeoutMs);
}

void InstallAndPlay(bool traditional) {
    const InstallCase* c = CaseFor(traditional);
    ASSERT_NE(nullptr, c) << "no case for code page " << GetACP() << "; run under zh_TW.UTF-8 or zh_CN.UTF-8";
    const std::string media = c->media;
    const std::string directory =
        *c->directory ? WideToAnsi(FromUtf8(c->directory)) : DefaultInstallDir(kDefaultFolder);
    const std::wstring font = AnsiToWide(c->font);
    const FaceLanguage language = SystemFaceLanguage();
    ASSERT_TRUE(LayOutMedia(media, ProgramFolder() + "game.pkg"));

    TempFolder folder;
    SetupRun run;
    ASSERT_TRUE(run.Start(media, folder / "trace.txt"));
    HWND host = run.PassNotice();
    ASSERT_NE(nullptr, host);
    EXPECT_EQ(ShippedFaceText(language, TextId::kStartTextNew), FaceText(host, IDC_FACE_MESSAGE));
    EXPECT_FALSE(FaceControlShown(host, IDC_FACE_PLAY));

    InstallChoices choices;
    choices.language = traditional ? 1 : 0;
    choices.font = font;
    if (*c->directory)
        choices.directory = FromUtf8(c->directory);
    ASSERT_TRUE(StartInstallFromForm(host, choices));
    EXPECT_EQ(ShippedFaceText(language, TextId::kCompleteHeading), WaitForResultHeading(host, kInstallTimeoutMs));

    ExpectInstalledTree(directory, traditional, c->font);
    std::string value;
    EXPECT_TRUE(ReadRegistryText(HKEY_CURRENT_USER, kUserKey, "DataDir", &value));
    EXPECT_EQ(directory, value);
    EXPECT_TRUE(ReadRegistryText(HKEY_LOCAL_MACHINE, kMachineKey, "DisplayName", &value));
    EXPECT_EQ(kGameName, value);
    // The uninstaller's copy in the install folder, quoted, opening the face on its removal screen.
    EXPECT_TRUE(ReadRegistryText(HKEY_LOCAL_MACHINE, kMachineKey, "UninstallString", &value));
    EXPECT_EQ("\"" + directory + "\\uninstall\\setup.exe\" --remove", value);
    const LinkInfo link = ReadLink(ShortcutPath(kGameName));
    EXPECT_TRUE(link.loaded);
    EXPECT_EQ(directory + "\\varsel.exe", link.target);
    EXPECT_EQ(kGameName, link.description);

    // The crossing trace agrees: the files announced are the files installed, and the movie heard
    // installComplete and then that the game is installed.
    const std::vector<std::string> trace = run.Trace();
    std::vector<std::string> announced;
    for (const std::string& line : LinesStartingWith(trace, "call <invoke name=\"setInstallFile\"")) {
        const size_t start = line.find("<string>") + 8;
        announced.push_back(line.substr(start, line.find("</string>") - start));
    }
    std::vector<std::string> expected_names = ExpectedFiles(ListFiles(SampleTree()), traditional);
    std::sort(announced.begin(), announced.end());
    std::sort(expected_names.begin(), expected_names.end());
    EXPECT_EQ(expected_names, announced);
    EXPECT_EQ(std::vector<std::string>{"call " + std::string(requests::kInstallComplete)},
              LinesStartingWith(trace, "call <invoke name=\"install"));
    const auto complete = std::find(trace.begin(), trace.end(), "call " + std::string(requests::kInstallComplete));
    ASSERT_NE(trace.end(), complete);
    ASSERT_NE(trace.end(), complete + 1);
    EXPECT_EQ("call " + requests::SetInstalled(true), *(complete + 1));

    // Back on the start screen, the game is installed: Play and Remove instead of Install.
    ASSERT_TRUE(ClickFace(host, IDC_FACE_RESULT_BACK));
    ASSERT_TRUE(WaitForFaceControl(host, IDC_FACE_PLAY, kWindowTimeoutMs));
    EXPECT_TRUE(FaceControlShown(host, IDC_FACE_REMOVE));
    EXPECT_FALSE(FaceControlShown(host, IDC_FACE_INSTALL));
    EXPECT_EQ(ShippedFaceText(language, TextId::kStartTextInstalled), FaceText(host, IDC_FACE_MESSAGE));

    // Play starts the installed game, which shows the patched font, and the installer closes.
    ASSERT_TRUE(ClickFace(host, IDC_FACE_PLAY));
    HWND game = WaitForGameWindow();
    ASSERT_NE(nullptr, game);
    EXPECT_EQ(L"Varsel - " + font, WindowText(game));
    DWORD status = ~0u;
    ASSERT_TRUE(run.WaitForExit(&status));
    EXPECT_EQ(0u, status);
    PostMessageW(game, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitForWindowGone(game, kWindowTimeoutMs));
}

// Noise that no compressor shrinks, written in pieces: the process is 32-bit, the file is large.
bool WriteNoise(const std::string& path, uint32_t megabytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::vector<uint64_t> piece((1 << 20) / sizeof(uint64_t));
    uint64_t state = 0x9E3779B97F4A7C15ull;
    bool ok = true;
    for (uint32_t i = 0; i < megabytes && ok; ++i) {
        for (uint64_t& word : piece) {
            state ^= state << 13, state ^= state >> 7, state ^= state << 17;
            word = state;
        }
        DWORD written = 0;
        ok = WriteFile(file, piece.data(), 1 << 20, &written, nullptr) && written == 1u << 20;
    }
    CloseHandle(file);
    return ok;
}

TEST(Install, TraditionalChoice) {
    InstallAndPlay(true);
}

TEST(Install, SimplifiedChoice) {
    InstallAndPlay(false);
}

// Cancel while a large file is being written: the run ends as cancelled and takes back everything it wrote (the
// file before, the partial file, the folders it made), the face says so, later files are not extracted, and
// neither the record nor the shortcut is made.
TEST(Install, CancelInTheMiddleOfALargeFile) {
    // Large enough that its extraction lasts far longer than a click takes to arrive, even on a fast machine;
    // stored, so that every byte goes through the decryption.
    const uint32_t kLargeMb = 128;
    TempFolder folder;
    const std::string large = folder / "large.bin";
    ASSERT_TRUE(WriteNoise(large, kLargeMb));
    PackEntry large_entry = FileEntry("data/large.bin", large);
    large_entry.method = 0;
    const std::vector<PackEntry> entries = {
        DataEntry("readme.txt", "Read me first.\r\n"),
        large_entry,
        DataEntry("data/after.txt", "Extracted after the large file.\r\n"),
    };
    const std::string package = folder / "cancel.pkg";
    std::string error;
    ASSERT_TRUE(WritePackage(package, FixtureStrings(), entries, PackOptions(), &error)) << error;
    DeleteFileA(large.c_str());
    const std::string media = "C:\\media", directory = "C:\\Games\\Cancel";
    ASSERT_TRUE(LayOutMedia(media, package));
    DeleteFileA(package.c_str());

    SetupRun run;
    ASSERT_TRUE(run.Start(media, folder / "trace.txt"));
    HWND host = run.PassNotice();
    ASSERT_NE(nullptr, host);
    InstallChoices choices;
    choices.directory = FromUtf8(directory);
    ASSERT_TRUE(StartInstallFromForm(host, choices));
    // The face names a file just before the worker extracts it: from then on the large file is being written.
    ASSERT_TRUE(WaitForFaceText(host, IDC_FACE_FILE_NAME, L"data\\large.bin", kInstallTimeoutMs));
    ASSERT_TRUE(ClickFace(host, IDC_FACE_CANCEL));
    EXPECT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kFailCancelHeading),
              WaitForResultHeading(host, kInstallTimeoutMs));

    EXPECT_TRUE(WaitForFaceText(host, IDC_FACE_MESSAGE, ShippedFaceText(SystemFaceLanguage(), TextId::kFailCancelText),
                                kWindowTimeoutMs));
    EXPECT_FALSE(PathExists(directory));
    EXPECT_FALSE(PathExists("C:\\Games"));  // made by the run as well
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kFixtureUserKey));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kFixtureMachineKey));
    EXPECT_FALSE(PathExists(ShortcutPath(kFixtureGameName)));
    const std::vector<std::string> trace = run.Trace();
    EXPECT_EQ(1u, LinesStartingWith(trace, "command terminstall").size());
    EXPECT_EQ(std::vector<std::string>{"call " + std::string(requests::kInstallFailCancel)},
              LinesStartingWith(trace, "call <invoke name=\"install"));
    // Only start-up's setInstalled: a cancelled run does not report the installed state.
    EXPECT_EQ(std::vector<std::string>{"call " + requests::SetInstalled(false)},
              LinesStartingWith(trace, "call <invoke name=\"setInstalled\""));

    // The game is still not installed; the installer stays open until the user leaves.
    ASSERT_TRUE(ClickFace(host, IDC_FACE_RESULT_BACK));
    ASSERT_TRUE(WaitForFaceControl(host, IDC_FACE_INSTALL, kWindowTimeoutMs));
    EXPECT_FALSE(FaceControlShown(host, IDC_FACE_PLAY));
    ASSERT_TRUE(ClickFace(host, IDC_FACE_EXIT));
    DWORD status = ~0u;
    ASSERT_TRUE(run.WaitForExit(&status));
    EXPECT_EQ(1602u, status);  // cancelled, as Windows installers say it
}

// A reinstallation over the installed game, from its start screen: the form opens on the recorded folder (told at
// start-up, or remembered from the installation just done); a cancel half-way through a file leaves the installed
// version of that file whole; a complete run replaces what the player damaged.
TEST(Install, ReinstallOverTheInstalledGame) {
    const uint32_t kLargeMb = 128;  // as for the cancel of a first installation: longer than a click takes
    TempFolder folder;
    const std::string large = folder / "large.bin";
    ASSERT_TRUE(WriteNoise(large, kLargeMb));
    PackEntry large_entry = FileEntry("data/large.bin", large);
    large_entry.method = 0;
    const std::vector<PackEntry> entries = {DataEntry("readme.txt", "Read me first.\r\n"), large_entry};
    const std::string package = folder / "again.pkg";
    std::string error;
    ASSERT_TRUE(WritePackage(package, FixtureStrings(), entries, PackOptions(), &error)) << error;
    const std::string original = ReadFileText(large);
    DeleteFileA(large.c_str());
    const std::string media = "C:\\media", directory = "C:\\Games\\Again";
    ASSERT_TRUE(LayOutMedia(media, package));

    SetupRun run;
    ASSERT_TRUE(run.Start(media, folder / "trace.txt"));
    HWND host = run.PassNotice();
    ASSERT_NE(nullptr, host);
    EXPECT_FALSE(FaceControlShown(host, IDC_FACE_REINSTALL));
    InstallChoices choices;
    choices.directory = FromUtf8(directory);
    ASSERT_TRUE(StartInstallFromForm(host, choices));
    ASSERT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kCompleteHeading),
              WaitForResultHeading(host, kInstallTimeoutMs));
    ASSERT_TRUE(WriteFileText(directory + "\\readme.txt", "damaged by the player"));

    // Reinstall, cancelled while the large file is being replaced.
    ASSERT_TRUE(ClickFace(host, IDC_FACE_RESULT_BACK));
    ASSERT_TRUE(WaitForFaceControl(host, IDC_FACE_REINSTALL, kWindowTimeoutMs));
    ASSERT_TRUE(StartReinstallFromForm(host, FromUtf8(directory)));
    // The progress screen of this run first: the file label still holds the last run's name until it opens.
    ASSERT_TRUE(WaitUntil([&] { return CurrentFaceScreen(host) == FaceScreenShown::kProgress; }, kWindowTimeoutMs));
    ASSERT_TRUE(WaitForFaceText(host, IDC_FACE_FILE_NAME, L"data\\large.bin", kInstallTimeoutMs));
    ASSERT_TRUE(ClickFace(host, IDC_FACE_CANCEL));
    EXPECT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kFailCancelHeading),
              WaitForResultHeading(host, kInstallTimeoutMs));
    EXPECT_TRUE(ReadFileText(directory + "\\data\\large.bin") == original);     // whole, not cut short
    EXPECT_EQ("Read me first.\r\n", ReadFileText(directory + "\\readme.txt"));  // replaced before the cancel
    std::string data_dir;
    EXPECT_TRUE(ReadRegistryText(HKEY_CURRENT_USER, kFixtureUserKey, "DataDir", &data_dir));  // still installed

    // A second start of the installer offers the reinstallation on the recorded folder as well.
    DWORD status = ~0u;
    ASSERT_TRUE(run.LeaveThrough(IDC_FACE_RESULT_BACK, &status));
    SetupRun again;
    ASSERT_TRUE(again.Start(media, folder / "trace2.txt"));
    host = again.PassNotice();
    ASSERT_NE(nullptr, host);
    ASSERT_TRUE(WaitForFaceControl(host, IDC_FACE_REINSTALL, kWindowTimeoutMs));
    ASSERT_TRUE(StartReinstallFromForm(host, FromUtf8(directory)));
    EXPECT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kCompleteHeading),
              WaitForResultHeading(host, kInstallTimeoutMs));
    EXPECT_TRUE(ReadFileText(directory + "\\data\\large.bin") == original);
    ASSERT_TRUE(again.LeaveThrough(IDC_FACE_RESULT_BACK, &status));
    EXPECT_EQ(0u, status);
}

// A game with voice files: the form offers the voice box, and a player who clears it gets the game without them.
TEST(Install, AClearedVoiceBoxLeavesTheVoiceOut) {
    TempFolder folder;
    PackageStrings strings = FixtureStrings();
    strings[IDS_VOICE_FOLDER] = "\\voice";
    const std::vector<PackEntry> entries = {DataEntry("readme.txt", "Read me first.\r\n"),
                                            DataEntry("voice/001.ogg", "voice"), DataEntry("voice/jp/002.ogg", "v")};
    const std::string package = folder / "voiced.pkg";
    std::string error;
    ASSERT_TRUE(WritePackage(package, strings, entries, PackOptions(), &error)) << error;
    const std::string media = "C:\\media", directory = "C:\\Games\\Voiced";
    ASSERT_TRUE(LayOutMedia(media, package));

    SetupRun run;
    ASSERT_TRUE(run.Start(media, folder / "trace.txt"));
    HWND host = run.PassNotice();
    ASSERT_NE(nullptr, host);
    InstallChoices choices;
    choices.directory = FromUtf8(directory);
    choices.clear_voice = true;
    ASSERT_TRUE(StartInstallFromForm(host, choices));
    EXPECT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kCompleteHeading),
              WaitForResultHeading(host, kInstallTimeoutMs));
    EXPECT_EQ("Read me first.\r\n", ReadFileText(directory + "\\readme.txt"));
    EXPECT_EQ(std::vector<std::string>{}, ListFiles(directory + "\\voice"));
    DWORD status = ~0u;
    ASSERT_TRUE(run.LeaveThrough(IDC_FACE_RESULT_BACK, &status));
    EXPECT_EQ(0u, status);
}

// The result screen's box, checked as it comes: Finish starts the game's executable as Play does, in its own folder,
// and the installer closes with the installation's code.
TEST(Install, FinishWithTheBoxCheckedStartsTheGame) {
    TempFolder folder;
    const std::vector<PackEntry> entries = {DataEntry("readme.txt", "Read me first.\r\n"),
                                            FileEntry("game.exe", ProgramFolder() + "marker_game.exe")};
    const std::string package = folder / "game.pkg";
    std::string error;
    ASSERT_TRUE(WritePackage(package, FixtureStrings(), entries, PackOptions(), &error)) << error;
    const std::string media = "C:\\media", directory = "C:\\Games\\Finish";
    ASSERT_TRUE(LayOutMedia(media, package));

    SetupRun run;
    ASSERT_TRUE(run.Start(media, folder / "trace.txt"));
    HWND host = run.PassNotice();
    ASSERT_NE(nullptr, host);
    InstallChoices choices;
    choices.directory = FromUtf8(directory);
    ASSERT_TRUE(StartInstallFromForm(host, choices));
    ASSERT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kCompleteHeading),
              WaitForResultHeading(host, kInstallTimeoutMs));
    EXPECT_TRUE(FaceChecked(host, IDC_FACE_RESULT_PLAY));
    ASSERT_TRUE(ClickFace(host, IDC_FACE_FINISH));
    ASSERT_TRUE(WaitUntil([&] { return PathExists(directory + "\\game.exe.ran"); }, kWindowTimeoutMs))
        << "the game did not start";
    const std::string ran = ReadFileText(directory + "\\game.exe.ran");
    EXPECT_EQ(directory, ran.substr(ran.find('\n') + 1)) << "the game did not start in its own folder";
    EXPECT_EQ(1u, LinesStartingWith(run.Trace(), "command startgame").size());
    DWORD status = ~0u;
    ASSERT_TRUE(run.WaitForExit(&status));
    EXPECT_EQ(0u, status);
}

// What the package format allows, installed as a whole: the game's own uninstall.dat and Uninstall\ folder, a name
// holding '/' ("AC/DC Racing"), key paths ending in '\', and a folder typed in the form with '/'. The installer's
// list and copy take the next free names, and the removal that Windows' entry runs takes everything away.
TEST(Install, AGamesOwnUninstallFolderAndASlashInItsName) {
    TempFolder folder;
    PackageStrings strings = FixtureStrings();
    strings[IDS_USER_KEY] = std::string(kFixtureUserKey) + "\\";
    strings[IDS_MACHINE_KEY] = std::string(kFixtureMachineKey) + "\\";
    strings[IDS_SHORTCUT_NAME] = "AC/DC Racing";
    const std::vector<PackEntry> entries = {DataEntry("game.exe", std::string(64, 'g')),
                                            DataEntry("uninstall.dat", "the game's own list"),
                                            DataEntry("Uninstall/unins000.exe", "the game's own uninstaller")};
    const std::string package = folder / "acdc.pkg";
    std::string error;
    ASSERT_TRUE(WritePackage(package, strings, entries, PackOptions(), &error)) << error;
    const std::string media = "C:\\media", typed = "C:/Games/AC-DC", directory = "C:\\Games\\AC-DC";
    ASSERT_TRUE(LayOutMedia(media, package));

    SetupRun run;
    ASSERT_TRUE(run.Start(media, folder / "trace.txt"));
    HWND host = run.PassNotice();
    ASSERT_NE(nullptr, host);
    InstallChoices choices;
    choices.directory = FromUtf8(typed);
    ASSERT_TRUE(StartInstallFromForm(host, choices));
    EXPECT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kCompleteHeading),
              WaitForResultHeading(host, kInstallTimeoutMs));
    DWORD status = ~0u;
    ASSERT_TRUE(run.LeaveThrough(IDC_FACE_RESULT_BACK, &status));
    EXPECT_EQ(0u, status);

    EXPECT_EQ("the game's own list", ReadFileText(directory + "\\uninstall.dat"));
    EXPECT_EQ("the game's own uninstaller", ReadFileText(directory + "\\Uninstall\\unins000.exe"));
    EXPECT_EQ(0u, ReadFileText(directory + "\\uninstall-2.dat")
                      .find("ZEPHRA-MANIFEST 1 " + std::string(kFixtureUserKey) + "\r\n"));
    EXPECT_TRUE(PathExists(directory + "\\uninstall-2\\setup.exe"));
    std::string display_name, quiet;
    EXPECT_TRUE(ReadRegistryText(HKEY_LOCAL_MACHINE, kFixtureMachineKey, "DisplayName", &display_name));
    EXPECT_EQ("AC/DC Racing", display_name);
    ASSERT_TRUE(ReadRegistryText(HKEY_LOCAL_MACHINE, kFixtureMachineKey, "QuietUninstallString", &quiet));
    EXPECT_NE(std::string::npos, quiet.find("uninstall-2\\setup.exe")) << quiet;
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, kFixtureUserKey));
    // Its file name spells the '/' in its fullwidth form, which reads as the name does.
    const std::string shortcut = ShortcutPath(WideToAnsi(L"AC\uFF0FDC Racing"));
    EXPECT_TRUE(PathExists(shortcut));
    EXPECT_FALSE(PathExists(ShortcutPath("AC_DC Racing")));

    std::string why;
    ASSERT_TRUE(RemoveMedia(media, &why)) << why;
    EXPECT_EQ(0u, RunToExit(quiet, folder / "remove-trace.txt"));
    EXPECT_EQ(std::vector<std::string>{}, ListFiles(directory));
    EXPECT_FALSE(PathExists(shortcut));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kFixtureUserKey));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kFixtureMachineKey));
}

}  // namespace
