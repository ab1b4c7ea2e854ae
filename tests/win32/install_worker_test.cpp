// The install worker in the running host: `startinstall` raised by the recording movie, packages written by the
// packer, and what ends up in the movie's requests, on disk, in the registry and in the Start menu.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/ansi_text_win.h"
#include "base/held_folders_win.h"
#include "base/owners_win.h"
#include "bridge/movie_variables.h"
#include "bridge/requests.h"
#include "install/font_patch_win.h"
#include "install/install_record.h"
#include "package/image_end.h"
#include "package/package_format.h"
#include "tests/support/host_harness.h"
#include "tests/support/shell_link.h"
#include "tests/support/temp_folder.h"
#include "tools/packer/packer.h"

#include "tests/win32/install_fixture.h"

namespace {

using namespace zephra;
using namespace zephra::test;

// Both variants of a.txt, a directory entry without files, a nested file, an empty file and names that only look
// like variants. Sizes add up to 2500, so the overall percentages are round.
std::vector<PackEntry> VariantEntries(const std::string& game) {
    return {DataEntry("game/game.exe", game),
            DirectoryEntry("docs/"),
            DataEntry("data/sub/file.bin", std::string(500, 'f')),
            DataEntry("a.txt.cht", std::string(250, 'T')),
            DataEntry("a.txt.chs", std::string(250, 'S')),
            DataEntry("readme.cht.txt", ""),
            DataEntry("x.CHT", std::string(500, 'X'))};
}

TEST_F(InstallWorker, FullRunInstallsTheChosenVariantAndReportsEachStep) {
    const std::string game = MarkedGame(1000);
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), VariantEntries(game))));

    struct Case {
        const char* language;
        char variant;  // the data of a.txt
    };
    // The second run shows that one run's end lets the next begin.
    for (const Case& c : {Case{"zh-tw", 'T'}, Case{"zh-cn", 'S'}}) {
        SCOPED_TRACE(c.language);
        const std::string dir = folder_ / (std::string("Game ") + c.language);
        const size_t reads_before = movie_->VariablesRead().size();
        const Requests seen = Install(dir, "SimSun", c.language);

        // Every small file is one chunk: 100 per cent of the file at once; the overall value counts the skipped
        // variant too, so it never reaches 100. An empty file gets no percentage.
        Requests expected = {requests::kShowInstallDialog};
        Append(expected, NewFile("game\\game.exe"));
        Append(expected, {requests::SetInstallSinglePb(100), requests::SetInstallTotalPb(40)});
        Append(expected, NewFile("data\\sub\\file.bin"));
        Append(expected, {requests::SetInstallSinglePb(100), requests::SetInstallTotalPb(60)});
        Append(expected, NewFile("a.txt"));
        Append(expected, {requests::SetInstallSinglePb(100), requests::SetInstallTotalPb(70)});
        Append(expected, NewFile("readme.cht.txt"));
        Append(expected, NewFile("x.CHT"));
        Append(expected, {requests::SetInstallSinglePb(100), requests::SetInstallTotalPb(90)});
        Append(expected, {requests::kInstallComplete, requests::SetInstalled(true)});
        EXPECT_EQ(expected, seen);

        // The three variables, read once each.
        const Names reads = movie_->VariablesRead();
        EXPECT_EQ((Names{kMovieVarInstallDir, kMovieVarFont, kMovieVarLanguage}),
                  Names(reads.begin() + reads_before, reads.end()));

        EXPECT_EQ(std::string(250, c.variant), ReadFileText(dir + "\\a.txt"));
        EXPECT_FALSE(PathExists(dir + "\\a.txt.cht"));
        EXPECT_FALSE(PathExists(dir + "\\a.txt.chs"));
        EXPECT_EQ(std::string(500, 'f'), ReadFileText(dir + "\\data\\sub\\file.bin"));
        EXPECT_TRUE(PathExists(dir + "\\readme.cht.txt"));
        EXPECT_EQ(std::string(500, 'X'), ReadFileText(dir + "\\x.CHT"));
        EXPECT_FALSE(PathExists(dir + "\\docs"));

        // The font name and its zero byte at byte 100; everything else as packed.
        std::string patched = game;
        patched.replace(100, 7, std::string("SimSun\0", 7));
        EXPECT_EQ(patched, ReadFileText(dir + "\\game\\game.exe"));

        LinkInfo link = ReadLink(link_);
        ASSERT_TRUE(link.loaded);
        EXPECT_EQ(dir + "\\game\\game.exe", link.target);
        EXPECT_EQ(kShortcutName, link.description);

        EXPECT_EQ(dir, RegistryText(HKEY_CURRENT_USER, user_key_, "DataDir"));
        EXPECT_EQ(kShortcutName, RegistryText(HKEY_LOCAL_MACHINE, machine_key_, "DisplayName"));
        // The harness's movie path names no file: no uninstaller copy can be made, and no uninstall command that
        // would only fail is recorded. The rest of the entry comes from the installation.
        EXPECT_EQ("(none)", RegistryText(HKEY_LOCAL_MACHINE, machine_key_, "UninstallString"));
        EXPECT_EQ(dir, RegistryText(HKEY_LOCAL_MACHINE, machine_key_, "InstallLocation"));
        EXPECT_EQ(dir + "\\game\\game.exe", RegistryText(HKEY_LOCAL_MACHINE, machine_key_, "DisplayIcon"));
        EXPECT_EQ(dir + "\\uninstall.dat", RegistryText(HKEY_CURRENT_USER, user_key_, "Manifest"));
        EXPECT_TRUE(PathExists(dir + "\\uninstall.dat"));
    }
}

// The patch writes a whole name into a font field that it reads first on the handle it writes with: the marker as the
// game's build left it, or a font's name. Nothing is written where the offset is unusable, the name too long, or the
// 32 bytes there pass the end or are no field, and the reason is told.
TEST_F(InstallWorker, FontPatchWritesOnlyAWholeNameIntoAFontField) {
    // The marked field at 100, a named one ending with the file at 968, 'g' everywhere else.
    const std::string original = WithFontField(MarkedGame(1000), 968, "PMingLiU");
    const size_t nowhere = std::string::npos;
    const std::string no_offset = "the package gives no font field offset";
    struct Case {
        const char* offset;
        std::string font;
        size_t at;            // where the name and its zero byte go
        std::string skipped;  // else why nothing was written
    };
    const Case cases[] = {
        {"100", "SimSun", 100, ""},
        {" 100 bytes", "MingLiU", 100, ""},
        {"968", "12345678", 968, ""},  // the named field, whose last byte is the file's
        {"100", std::string(31, 'w'), 100, ""},
        {"100", "", 100, ""},  // an empty choice writes the zero byte alone
        {"100", std::string(32, 'w'), nowhere, "the font name is longer than 31 bytes"},
        {"969", "SimSun", nowhere, "the 32 bytes at 969 pass its end (1000 bytes)"},
        {"12", "SimSun", nowhere,
         "the 32 bytes at 12 are not a font field (found 67 67 67 67 67 67 67 67 67 67 67 67 67 67 67 67 ...)"},
        {"116", "SimSun", nowhere,  // the marked field's second half, then the bytes behind it
         "the 32 bytes at 116 are not a font field (found 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ...)"},
        {"", "SimSun", nowhere, no_offset},
        {"-5", "SimSun", nowhere, no_offset},
        {"abc", "SimSun", nowhere, no_offset},
    };
    const std::string exe = folder_ / "game.exe";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("offset '") + c.offset + "', font '" + c.font + "'");
        ASSERT_TRUE(WriteFileText(exe, original));
        std::string skipped;
        {
            // As the extraction hands it over: open for reading and writing, shared with nobody.
            FileHandle file(
                CreateFileA(exe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(file);
            EXPECT_EQ(c.at != nowhere, PatchFontName(file.Get(), c.offset, c.font, &skipped));
        }
        EXPECT_EQ(c.skipped, skipped);
        std::string expected = original;
        if (c.at != nowhere)
            expected.replace(c.at, c.font.size() + 1, c.font + '\0');
        EXPECT_EQ(expected, ReadFileText(exe));
    }
}

// A package made before zpack looked at the field, with an offset that names the game's code or passes its end:
// the game is installed as packed, the installation completes, and the log says why no font was written.
TEST_F(InstallWorker, APackageWhoseOffsetNamesNoFontFieldInstallsTheGameIntact) {
    std::string code;  // push ebp; mov ebp, esp; sub esp, 40h; push ebx; push esi; push edi, again and again
    while (code.size() < 12000)
        code += "\x55\x8B\xEC\x83\xEC\x40\x53\x56\x57";
    code.resize(12000);
    struct Case {
        const char* offset;
        const char* logged;
    };
    const Case cases[] = {
        {"10242",
         "font not written into game\\game.exe: the 32 bytes at 10242 are not a font field (found 55 8B EC 83 EC 40 53 "
         "56 57 55 8B EC 83 EC 40 53 ...)\r\n"},
        {"11990", "font not written into game\\game.exe: the 32 bytes at 11990 pass its end (12000 bytes)\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        PackageStrings strings = Strings();
        strings[IDS_FONT_PATCH_OFFSET] = c.offset;
        const std::string log = folder_ / (std::string("field ") + c.offset + ".log");
        SetEnvironmentVariableA("ZEPHRA_QUIET_LOG", log.c_str());
        StartHost(WritePackageFile(strings, {DataEntry("game/game.exe", code), DataEntry("a.txt", "a")}));
        SetEnvironmentVariableA("ZEPHRA_QUIET_LOG", nullptr);
        if (HasFatalFailure())
            return;
        const std::string dir = folder_ / (std::string("Intact ") + c.offset);
        EXPECT_EQ(requests::kInstallComplete, Install(dir).end()[-2]);
        host_.Close();
        EXPECT_TRUE(code == ReadFileText(dir + "\\game\\game.exe")) << "the executable is not as packed";
        EXPECT_EQ("a", ReadFileText(dir + "\\a.txt"));
        const std::string text = ReadFileText(log);
        EXPECT_NE(std::string::npos, text.find(c.logged)) << text;
        EXPECT_NE(std::string::npos, text.find("result installed\r\n")) << text;
    }
}

// The executable that gets the patch is the entry whose name the package string gives, however it is written.
TEST_F(InstallWorker, TheExecutableIsFoundUnderAnySpellingOfItsName) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"\\game\\game.exe", L"GAME\\GAME.EXE"},
        {L"\\Game/./GAME.exe", L"GAME\\GAME.EXE"},
        {L"\\game\\\\game.exe", L"GAME\\GAME.EXE"},
        {L"\\game. \\game.exe.", L"GAME\\GAME.EXE"},
        {L"\\\u529F.exe", L"\u529F.EXE"},
        {L"game.exe", L""},
        {L"\\", L""},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(c.second), ExecutableKey(c.first)) << WideToUtf8(c.first);
}

// Without a usable offset the executable stays as packed, and the run goes on to the shortcut and the record.
TEST_F(InstallWorker, RunWithoutAFontOffsetCompletesWithTheExecutableUntouched) {
    PackageStrings strings = Strings();
    strings.erase(IDS_FONT_PATCH_OFFSET);
    const std::string game(1000, 'g');
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(strings, {DataEntry("game/game.exe", game)})));
    const std::string dir = folder_ / "Game";
    const Requests seen = Install(dir);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(requests::kInstallComplete, seen[seen.size() - 2]);
    EXPECT_EQ(game, ReadFileText(dir + "\\game\\game.exe"));
    EXPECT_TRUE(ReadLink(link_).loaded);
    EXPECT_EQ(dir, RegistryText(HKEY_CURRENT_USER, user_key_, "DataDir"));
}

TEST_F(InstallWorker, CancelInsideALargeEntryTakesBackEverythingOfTheRun) {
    // Incompressible, so that the entry takes many 64 KB chunks.
    std::string big(4 << 20, '\0');
    uint32_t x = 12345;
    for (char& c : big) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    ASSERT_NO_FATAL_FAILURE(
        StartHost(WritePackageFile(Strings(), {DataEntry("first.txt", "first"), DataEntry("game/game.exe", big),
                                               DataEntry("after.txt", "after")})));
    // The movie raises terminstall while the worker waits in the first percentage of the large entry.
    movie_->RaiseOnRequest(requests::SetInstallSinglePb(1), "terminstall", "");
    const std::string dir = folder_ / "Game";
    const Requests seen = Install(dir);
    // The stop comes at the next chunk: the first report of the entry is the last request before the end.
    Requests tail = NewFile("game\\game.exe");
    Append(tail, {requests::SetInstallSinglePb(1), requests::SetInstallTotalPb(1), requests::kInstallFailCancel});
    ASSERT_GE(seen.size(), tail.size());
    EXPECT_EQ(tail, Requests(seen.end() - static_cast<long>(tail.size()), seen.end()));
    // The run made the folder, so nothing of it stays: not the file before, nor the partial one, nor the list.
    EXPECT_FALSE(PathExists(dir));
    ExpectNoShortcutNorRecord();
    EXPECT_TRUE(host_.State().cancel_install);  // the flag stays set until the next run clears it

    // The next run clears the flag before extracting and overwrites the partial file.
    const Requests again = Install(dir);
    ASSERT_GE(again.size(), 2u);
    EXPECT_EQ(requests::kInstallComplete, again[again.size() - 2]);
    EXPECT_EQ(big.size(), ReadFileText(dir + "\\game\\game.exe").size());
    EXPECT_TRUE(PathExists(dir + "\\after.txt"));
}

// Failures inside the entry loop: the failing entry was announced, the run ends with installFailBad, without the
// shortcut or the record, and what the run wrote is taken back; a file that was there before stays. Nothing is
// written under a name other than the entry's.
TEST_F(InstallWorker, AnEntryThatCannotBeWrittenEndsTheRunWithInstallFailBad) {
    const std::string long_name(260, 'n');
    const std::string far_name = "sub/" + std::string(60, 'p') + ".dat";
    struct Case {
        const char* what;
        std::vector<PackEntry> entries;
        const char* password;  // the packer's, when not the build's
        std::string directory;
        std::string reported;   // the failing entry's name as announced
        const char* read_only;  // a read-only file put in the way
        Names left;             // what the install directory holds afterwards
        const char* reason;     // what the movie is told before installFailBad
    };
    const Case cases[] = {
        {"read-only file in the way",
         {DataEntry("ok.txt", "ok"), DataEntry("b.txt", "bbb"), DataEntry("c.txt", "c")},
         nullptr,
         "Game",
         "b.txt",
         "b.txt",
         {"b.txt"},
         "accessDenied"},
        {"wrong password",
         {DataEntry("ok.txt", "ok"), DataEntry("b.txt", "bbb"), DataEntry("c.txt", "c")},
         "not the password",
         "Game",
         "b.txt",
         nullptr,
         {},
         "wrongPassword"},
        {"name of 260 bytes",
         {DataEntry("ok.txt", "ok"), DataEntry(long_name, "n"), DataEntry("c.txt", "c")},
         nullptr,
         "Game",
         long_name,
         nullptr,
         {},
         "damaged"},
        // 200 characters below the temporary folder: the directory and sub fit, the entry's path does not, and
        // the refusal comes before sub is made.
        {"path past the limit",
         {DataEntry("ok.txt", "ok"), DataEntry(far_name, "p")},
         nullptr,
         std::string(200, 'd'),
         "sub\\" + far_name.substr(4),
         nullptr,
         {},
         "pathTooLong"},
        {"variant cut to a directory name",
         {DataEntry("ok.txt", "ok"), DataEntry("sub/.chs", "s")},
         nullptr,
         "Game",
         "sub\\",
         nullptr,
         {},
         "damaged"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PackEntry> entries = c.entries;
        PackOptions options;
        if (c.password) {
            options.password = c.password;
            // Fixed encryption headers, with which this wrong password fails the one-byte check.
            options.random = [](unsigned char* bytes, size_t size) { std::memset(bytes, 0x5A, size); };
            entries[0].encrypt = 0;  // in the clear, as a package's unencrypted files are read with any password
        }
        const std::string dir = folder_ / (std::to_string(++round) + c.directory);
        if (c.read_only) {
            CreateDirectoryA(dir.c_str(), nullptr);
            ASSERT_TRUE(WriteFileText(dir + "\\" + c.read_only, "in the way"));
            SetFileAttributesA((dir + "\\" + c.read_only).c_str(), FILE_ATTRIBUTE_READONLY);
        }
        ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), entries, options)));
        const Requests seen = Install(dir);
        Requests tail = NewFile(c.reported);
        tail.push_back(requests::SetFailReason(c.reason));
        tail.push_back(requests::kInstallFailBad);
        ASSERT_GE(seen.size(), tail.size());
        EXPECT_EQ(tail, Requests(seen.end() - static_cast<long>(tail.size()), seen.end()));
        EXPECT_EQ(c.left, FolderNames(dir));
        EXPECT_EQ(!c.left.empty(), PathExists(dir));  // a folder the run made goes with it
        if (c.read_only) {
            EXPECT_EQ("in the way", ReadFileText(dir + "\\" + c.read_only));
        }
        ExpectNoShortcutNorRecord();
        host_.Close();
    }
}

// A package that names its voice folder offers the voice box at start-up; a cleared box leaves every file below
// that folder out (nothing of it written or listed), a checked one installs them. A package without the folder
// never asks for the box, and installs every file whatever the variable says.
TEST_F(InstallWorker, AClearedVoiceBoxLeavesTheVoiceFilesOut) {
    const std::vector<PackEntry> entries = {DataEntry("game/game.exe", std::string(1000, 'g')),
                                            DataEntry("voice/a.ogg.cht", "a"),
                                            DataEntry("voice/a.ogg.chs", "a"),
                                            DataEntry("Voice/jp/b.ogg", "b"),
                                            DataEntry("voices.txt", "not voice"),
                                            DataEntry("readme.txt", "r")};
    PackageStrings strings = Strings();
    strings[IDS_VOICE_FOLDER] = "\\voice";
    struct Case {
        bool names_voice;
        const char* box;
        bool voice_installed;
    };
    const Case cases[] = {{true, "false", false}, {true, "true", true}, {false, "false", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.names_voice ? "voice folder, box " : "no voice folder, box ") + c.box);
        ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(c.names_voice ? strings : Strings(), entries)));
        const Requests startup = movie_->Requests();
        EXPECT_EQ(c.names_voice,
                  std::find(startup.begin(), startup.end(), requests::SetVoiceFolder("\\voice")) != startup.end());
        RecordingMovie::SetVariable(kMovieVarVoice, c.box);
        const std::string dir = folder_ / ("Voice" + std::to_string(packages_));
        const Requests seen = Install(dir);
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(requests::kInstallComplete, seen[seen.size() - 2]);
        const Names reads = movie_->VariablesRead();
        EXPECT_EQ(c.names_voice, std::find(reads.begin(), reads.end(), kMovieVarVoice) != reads.end());
        EXPECT_EQ(c.voice_installed, PathExists(dir + "\\voice\\a.ogg"));
        EXPECT_EQ(c.voice_installed, PathExists(dir + "\\Voice\\jp\\b.ogg"));
        EXPECT_EQ(c.voice_installed, ReadFileText(dir + "\\uninstall.dat").find("a.ogg") != std::string::npos);
        for (const char* kept : {"game\\game.exe", "voices.txt", "readme.txt"})
            EXPECT_TRUE(PathExists(dir + "\\" + kept)) << kept;
        host_.Close();
        RemoveTraces();
    }
    RecordingMovie::ClearVariables();
}

// What removal keeps, reinstall keeps too: a file below a folder named save, in any case (Windows compares names
// so), at any depth, is written only where the player has none. The player's own stays byte for byte and is not
// listed as overwritten; one the player deleted comes back; a folder named otherwise (saved) is the game's, and its
// file is replaced.
TEST_F(InstallWorker, AReinstallKeepsThePlayersSavedGames) {
    int round = 0;
    for (const std::string save : {"save", "SAVE", "Save"}) {
        SCOPED_TRACE(save);
        const std::vector<PackEntry> entries = {
            DataEntry("game/game.exe", std::string(1000, 'g')), DataEntry(save + "/slot1.sav", "fresh slot 1"),
            DataEntry(save + "/slot2.sav", "fresh slot 2"), DataEntry("data/" + save + "/deep.sav", "fresh deep"),
            DataEntry("saved/not.sav", "fresh not")};
        ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), entries)));
        const std::string dir = folder_ / ("Game" + std::to_string(++round));
        Requests seen = Install(dir);
        ASSERT_GE(seen.size(), 2u);
        ASSERT_EQ(requests::kInstallComplete, seen[seen.size() - 2]);

        ASSERT_TRUE(WriteFileText(dir + "\\" + save + "\\slot1.sav", "the player's progress"));
        ASSERT_TRUE(DeleteFileA((dir + "\\" + save + "\\slot2.sav").c_str()));
        ASSERT_TRUE(WriteFileText(dir + "\\data\\" + save + "\\deep.sav", "deeper progress"));
        ASSERT_TRUE(WriteFileText(dir + "\\saved\\not.sav", "changed"));
        const std::string manifest_before = ReadFileText(dir + "\\uninstall.dat");

        seen = Install(dir);
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(requests::kInstallComplete, seen[seen.size() - 2]);
        // Nothing of the kept files is announced either: the run does not touch them.
        EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), requests::SetInstallFile(save + "\\slot1.sav")));
        EXPECT_EQ("the player's progress", ReadFileText(dir + "\\" + save + "\\slot1.sav"));
        EXPECT_EQ("fresh slot 2", ReadFileText(dir + "\\" + save + "\\slot2.sav"));
        EXPECT_EQ("deeper progress", ReadFileText(dir + "\\data\\" + save + "\\deep.sav"));
        EXPECT_EQ("fresh not", ReadFileText(dir + "\\saved\\not.sav"));

        const std::string manifest = ReadFileText(dir + "\\uninstall.dat");
        ASSERT_EQ(manifest_before, manifest.substr(0, manifest_before.size()));
        const std::string second_run = manifest.substr(manifest_before.size());
        EXPECT_EQ(std::string::npos, second_run.find("slot1.sav"));
        EXPECT_EQ(std::string::npos, second_run.find("deep.sav"));
        EXPECT_NE(std::string::npos, second_run.find("F " + save + "\\slot2.sav\r\n"));
        EXPECT_NE(std::string::npos, second_run.find("W saved\\not.sav\r\n"));
        host_.Close();
        RemoveTraces();
    }
}

// A file that the game's own manifest lists, stored read-only by its entry, is replaced by a reinstallation; a
// read-only file that no installation of the game wrote still ends the run (the failure cases above).
TEST_F(InstallWorker, AReinstallReplacesTheGamesOwnReadOnlyFiles) {
    PackEntry stored_read_only = DataEntry("data/fixed.dat", "as packed");
    stored_read_only.attributes |= FILE_ATTRIBUTE_READONLY;
    ASSERT_NO_FATAL_FAILURE(
        StartHost(WritePackageFile(Strings(), {DataEntry("game/game.exe", std::string(1000, 'g')), stored_read_only})));
    const std::string dir = folder_ / "Game";
    const std::string fixed = dir + "\\data\\fixed.dat";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const Requests seen = Install(dir);
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(requests::kInstallComplete, seen[seen.size() - 2]);
        EXPECT_EQ("as packed", ReadFileText(fixed));
        EXPECT_TRUE(GetFileAttributesA(fixed.c_str()) & FILE_ATTRIBUTE_READONLY);  // as its entry stores it
        ASSERT_TRUE(SetFileAttributesA(fixed.c_str(), FILE_ATTRIBUTE_NORMAL));
        ASSERT_TRUE(WriteFileText(fixed, "damaged"));
        ASSERT_TRUE(SetFileAttributesA(fixed.c_str(), FILE_ATTRIBUTE_READONLY));
    }
}

// A reinstallation while the game runs (a program holds its executable): nothing is replaced, so no game is left
// half old and half new, and the player hears that a file cannot be written; once the game has ended it goes.
TEST_F(InstallWorker, AReinstallWhileTheGameRunsReplacesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(
        Strings(), {DataEntry("a.txt", "new a"), DataEntry("game/game.exe", std::string(1000, 'g'))})));
    const std::string dir = folder_ / "Game";
    ASSERT_EQ(requests::kInstallComplete, Install(dir).end()[-2]);
    ASSERT_TRUE(WriteFileText(dir + "\\a.txt", "old a"));
    const std::string list = ReadFileText(dir + "\\uninstall.dat");
    FileHandle game(CreateFileA((dir + "\\game\\game.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(game);
    EXPECT_EQ(
        (Requests{requests::kShowInstallDialog, requests::SetFailReason("accessDenied"), requests::kInstallFailBad}),
        Install(dir));
    EXPECT_EQ("old a", ReadFileText(dir + "\\a.txt"));
    EXPECT_EQ(list, ReadFileText(dir + "\\uninstall.dat"));
    game.Reset();
    ASSERT_EQ(requests::kInstallComplete, Install(dir).end()[-2]);
    EXPECT_EQ("new a", ReadFileText(dir + "\\a.txt"));
}

// With the uninstaller's sources at hand (the launcher beside this program, and a movie), its copy is part of the
// run: a copy that cannot be written fails the run with its cause and takes it back, and a read-only file of the
// player's in its place stays as it was.
TEST_F(InstallWorker, AnUninstallerCopyThatCannotBeWrittenFailsTheRunAndTakesItBack) {
    ASSERT_TRUE(PathExists(ProgramFolder() + "setup.exe"));
    ASSERT_NO_FATAL_FAILURE(
        StartHost(WritePackageFile(Strings(), {DataEntry("game/game.exe", std::string(1000, 'g'))})));
    const std::string movie = folder_ / "face.movie";
    ASSERT_TRUE(WriteFileText(movie, "a movie"));
    host_.State().movie_path = movie;  // read by the worker only, which starts after this

    const std::string dir = folder_ / "Game";
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((dir + "\\uninstall").c_str(), nullptr));
    const std::string players = dir + "\\uninstall\\setup.exe";
    ASSERT_TRUE(WriteFileText(players, "the player's own"));
    ASSERT_TRUE(SetFileAttributesA(players.c_str(), FILE_ATTRIBUTE_READONLY));
    Requests seen = Install(dir);
    const Requests tail = {requests::SetFailReason("accessDenied"), requests::kInstallFailBad};
    ASSERT_GE(seen.size(), tail.size());
    EXPECT_EQ(tail, Requests(seen.end() - static_cast<long>(tail.size()), seen.end()));
    EXPECT_EQ((Names{"uninstall"}), FolderNames(dir));
    EXPECT_EQ((Names{"setup.exe"}), FolderNames(dir + "\\uninstall"));
    EXPECT_EQ("the player's own", ReadFileText(players));
    ExpectNoShortcutNorRecord();

    // Out of the way, the copy is made and recorded as the uninstall command.
    ASSERT_TRUE(SetFileAttributesA(players.c_str(), FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(DeleteFileA(players.c_str()));
    seen = Install(dir);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(requests::kInstallComplete, seen[seen.size() - 2]);
    EXPECT_EQ((Names{"game.pkg", "setup.exe", "zephra.exe", "zephra.movie"}), FolderNames(dir + "\\uninstall"));
    EXPECT_EQ("a movie", ReadFileText(dir + "\\uninstall\\zephra.movie"));
    EXPECT_EQ("\"" + dir + "\\uninstall\\setup.exe\" --remove",
              RegistryText(HKEY_LOCAL_MACHINE, machine_key_, "UninstallString"));
}

TEST_F(InstallWorker, ADirectoryThatCannotBeCreatedGetsInstallFailMkdirAlone) {
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), {DataEntry("a.txt", "a")})));
    ASSERT_TRUE(WriteFileText(folder_ / "file", "a file, not a directory"));
    EXPECT_EQ(Requests{requests::kInstallFailMkdir}, Install(folder_ / "file\\Game"));
    EXPECT_EQ(Names{kMovieVarInstallDir}, movie_->VariablesRead());  // font and language are not read
    ExpectNoShortcutNorRecord();
}

// The archive fails before the entry loop: the movie, already showing its install dialog, hears installFailBad.
// The strings of a package that is there still load, trailer or not: they live in the module in front of it.
TEST_F(InstallWorker, APackageWithoutAReadableArchiveGetsInstallFailBad) {
    enum Fault { kMissing, kEndRecordCut, kOffsetsFromTheFileStart, kTrailerCut };
    for (Fault fault : {kMissing, kEndRecordCut, kOffsetsFromTheFileStart, kTrailerCut}) {
        SCOPED_TRACE(fault);
        PackOptions options;
        // The trailer holds the archive's start, but its offsets count from the file's: all of them are displaced.
        options.offsets_from_file_start = fault == kOffsetsFromTheFileStart;
        std::string package = WritePackageFile(Strings(), {DataEntry("a.txt", "a")}, options);
        if (fault == kMissing)
            package += ".missing";
        if (fault == kEndRecordCut) {
            std::string bytes = ReadFileText(package);
            ASSERT_TRUE(WriteFileText(package, bytes.substr(0, bytes.size() - 22)));
        }
        if (fault == kTrailerCut) {
            // The file ends half-way through its trailer, right behind the module.
            const std::string bytes = ReadFileText(package);
            const uint32_t image_end =
                ImageEndOffset(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
            ASSERT_NE(0u, image_end);
            ASSERT_TRUE(WriteFileText(package, bytes.substr(0, image_end + 8)));
        }
        ASSERT_NO_FATAL_FAILURE(StartHost(package));
        EXPECT_EQ(fault == kMissing ? "" : "Worker test", host_.State().package.String(IDS_WINDOW_TITLE));
        const std::string dir = folder_ / ("Game" + std::to_string(fault));
        EXPECT_EQ(
            (Requests{requests::kShowInstallDialog, requests::SetFailReason("damaged"), requests::kInstallFailBad}),
            Install(dir));
        EXPECT_EQ(Names{}, FolderNames(dir));
        host_.Close();
    }
}

// A folder that is there but cannot be written cannot take the installation's list, nor the game's files: the
// run fails as one whose first file cannot be written, with the install dialog shown. Run by
// with_tmpfs.sh, which mounts such a folder.
TEST_F(InstallWorker, AnExistingFolderThatCannotBeWrittenFailsAsABadPackage) {
    const char* unix_folder = std::getenv("ZEPHRA_READ_ONLY_FOLDER");
    if (!unix_folder)
        GTEST_SKIP() << "runs under its wrapper, which mounts the folder";
    std::string dir = std::string("Z:") + unix_folder;
    std::replace(dir.begin(), dir.end(), '/', '\\');
    ASSERT_TRUE(PathExists(dir));
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), {DataEntry("a.txt", "a")})));
    EXPECT_EQ(
        (Requests{requests::kShowInstallDialog, requests::SetFailReason("accessDenied"), requests::kInstallFailBad}),
        Install(dir));
    EXPECT_EQ(Names{}, FolderNames(dir));
    ExpectNoShortcutNorRecord();
}

// A game's own files on the installer's names in the install folder, its list of files and the folder of its copy,
// under either language choice: they install, and the installer's list takes a slot whose names none of them uses.
// Only a package whose files take every slot is refused, before anything is written.
TEST_F(InstallWorker, AGamesFilesOnTheInstallersNamesLeaveItTheNextFreeSlot) {
    struct Case {
        std::vector<const char*> names;
        const char* list;  // the installer's list
    };
    const Case cases[] = {
        {{"uninstall.dat"}, "uninstall-2.dat"},
        {{"Uninstall/setup.exe"}, "uninstall-2.dat"},
        {{"UNINSTALL.DAT", "uninstall-2/x", "uninstall-3.dat.cht"}, "uninstall-4.dat"},  // .cht: traditional only
        {{"uninstall-2.dat"}, "uninstall.dat"},
    };
    // Every slot taken, by a list or a folder: no place for the installer's list, nothing written.
    std::vector<PackEntry> every = {DataEntry("game/game.exe", "g"), DataEntry("uninstall.dat", "x")};
    for (int slot = 2; slot <= 9; ++slot)
        every.push_back(DataEntry("uninstall-" + std::to_string(slot) + (slot % 2 ? ".dat" : "/x"), "x"));
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), every)));
    const std::string refused = folder_ / "Every";
    EXPECT_EQ((Requests{requests::kShowInstallDialog, requests::SetFailReason("damaged"), requests::kInstallFailBad}),
              Install(refused, "SimSun", "zh-cn"));
    EXPECT_FALSE(PathExists(refused));
    ExpectNoShortcutNorRecord();
    host_.Close();
    int round = 0;
    for (const Case& c : cases) {
        std::vector<PackEntry> entries = {DataEntry("game/game.exe", "g")};
        for (const char* name : c.names)
            entries.push_back(DataEntry(name, name));
        ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), entries)));
        const std::string dir = folder_ / ("Own" + std::to_string(++round));
        SCOPED_TRACE(dir);
        EXPECT_EQ(requests::kInstallComplete, Install(dir, "SimSun", "zh-cn").end()[-2]);
        EXPECT_EQ(dir + "\\" + c.list, RegistryText(HKEY_CURRENT_USER, user_key_, "Manifest"));
        EXPECT_EQ(0u, ReadFileText(dir + "\\" + c.list).find("ZEPHRA-MANIFEST 1 "));
        EXPECT_EQ(c.names[0], ReadFileText(dir + "\\" + c.names[0]));
        host_.Close();
    }
}

// An interactive run that setup.exe gave a log (/LOG=, handed on in ZEPHRA_QUIET_LOG): what the face shows is
// written there as an unattended run writes it, every file and the result.
TEST_F(InstallWorker, AnInteractiveRunLogsWhatTheFaceShows) {
    const std::string log = folder_ / "interactive.log";
    SetEnvironmentVariableA("ZEPHRA_QUIET_LOG", log.c_str());
    StartHost(WritePackageFile(Strings(), {DataEntry("a.txt", "a")}));
    SetEnvironmentVariableA("ZEPHRA_QUIET_LOG", nullptr);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(requests::kInstallComplete, Install(folder_ / "Logged").end()[-2]);
    host_.Close();
    const std::string text = ReadFileText(log);
    EXPECT_NE(std::string::npos, text.find("extracting the package\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("file a.txt\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("result installed\r\n")) << text;
}

TEST_F(InstallWorker, ASecondStartInstallDuringARunIsIgnored) {
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), {DataEntry("a.txt", "a"), DataEntry("b.txt", "b")})));
    movie_->RaiseOnRequest(requests::SetInstallFile("a.txt"), "startinstall", "");
    const Requests seen = Install(folder_ / "Game");
    Sleep(300);  // time enough for a second worker to show itself
    const Requests all = movie_->Requests();
    EXPECT_EQ(seen, all);
    EXPECT_EQ(1, std::count(all.begin(), all.end(), requests::kShowInstallDialog));
    EXPECT_EQ(1, std::count(all.begin(), all.end(), requests::kInstallComplete));
}

// ANSI text crosses intact under a Chinese code page: the directory from the movie becomes the files' place, an
// entry's name reaches the disk and the movie, and the directory is what DataDir records. Runs under code pages
// 936 and 950 (tests/CMakeLists.txt).
TEST_F(InstallWorker, ChineseTextCrossesIntact) {
    const char* expected_acp = std::getenv("ZEPHRA_EXPECT_ACP");
    if (!expected_acp)
        GTEST_SKIP() << "runs under a Chinese code page only";
    ASSERT_EQ(static_cast<UINT>(std::atoi(expected_acp)), GetACP());

    // Levels that the run makes, whose Big5 names hold the byte 0x5C (功 A5 5C, 許 B3 5C) and 0x7C (會 B7 7C).
    const std::wstring wide_dir = AnsiToWide(folder_.Path()) + L"\\功能\\許會\\安裝目錄";
    const std::wstring wide_name = L"資料\\說明文件.txt";
    const std::string dir = WideToAnsi(wide_dir);
    std::string name = WideToAnsi(wide_name);
    std::string stored = name;
    std::replace(stored.begin(), stored.end(), '\\', '/');
    PackEntry entry = DataEntry(stored, "text");
    entry.host = 10;  // names in the ANSI code page of the installing system

    PackageStrings strings = Strings();
    strings[IDS_SHORTCUT_NAME] = "中文遊戲";
    link_ = ProgramsFolder() + "\\" + WideToAnsi(L"中文遊戲") + ".lnk";
    DeleteFileA(link_.c_str());
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(strings, {entry})));

    const Requests seen = Install(dir);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(requests::SetInstallFile(name), seen[1]);
    EXPECT_EQ(requests::kInstallComplete, seen[seen.size() - 2]);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((wide_dir + L"\\" + wide_name).c_str()));

    RegKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyW(HKEY_CURRENT_USER, AnsiToWide(user_key_).c_str(), key.Put()));
    wchar_t data[MAX_PATH] = L"";
    DWORD size = sizeof data;
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryValueExW(key.Get(), L"DataDir", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size));
    EXPECT_EQ(wide_dir, data);
    EXPECT_EQ(L"中文遊戲", AnsiToWide(RegistryText(HKEY_LOCAL_MACHINE, machine_key_, "DisplayName")));
    EXPECT_TRUE(ReadLink(link_).loaded);
}

// A key path ending in '\\' is the key without it, cut by characters: the last character before it, 功 in Big5 (A5 5C)
// or 乗 in GBK (81 5C), keeps its second byte. The record and the list's header name that key. Runs under code
// pages 936 and 950, as the test above.
TEST_F(InstallWorker, ChineseTextKeyPathLosesOnlyItsTrailingSeparator) {
    if (!std::getenv("ZEPHRA_EXPECT_ACP"))
        GTEST_SKIP() << "runs under a Chinese code page only";
    const std::string base = user_key_;
    user_key_ = base + "\\" + WideToAnsi(GetACP() == 950 ? L"\x529F" : L"\x4E57");
    ASSERT_EQ('\x5C', user_key_.back());
    PackageStrings strings = Strings();
    strings[IDS_USER_KEY] = AnsiToUtf8(user_key_) + "\\";
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(strings, {DataEntry("a.txt", "a")})));
    const std::string dir = folder_ / "Key";
    EXPECT_EQ(requests::kInstallComplete, Install(dir).end()[-2]);
    EXPECT_EQ(dir, RegistryText(HKEY_CURRENT_USER, user_key_, "DataDir"));
    EXPECT_EQ(0u, ReadFileText(dir + "\\uninstall.dat").find("ZEPHRA-MANIFEST 1 " + user_key_ + "\r\n"));
    RegDeleteKeyA(HKEY_CURRENT_USER, user_key_.c_str());
    user_key_ = base;
}

// A name flagged as UTF-8 with a character that this code page lacks (Thai ko kai under 936 and 950, and 们 under
// 950): the file and the shortcut get their own names, and the movie, which takes ANSI text, is shown the code
// page's default character in its place. Runs under code pages 936 and 950, as the test above.
TEST_F(InstallWorker, ChineseTextBeyondTheCodePageInstallsUnderItsOwnName) {
    if (!std::getenv("ZEPHRA_EXPECT_ACP"))
        GTEST_SKIP() << "runs under a Chinese code page only";
    const std::wstring wide_name = L"\x0E01\x4EEC\\\x8CC7\x6599.txt";  // ก们\資料.txt
    PackEntry entry = DataEntry(WideToUtf8(L"\x0E01\x4EEC/\x8CC7\x6599.txt"), "text");
    entry.utf8_name = true;
    const std::wstring shortcut = L"\x661F\x0E01";  // 星ก
    PackageStrings strings = Strings();
    strings[IDS_SHORTCUT_NAME] = WideToUtf8(shortcut);
    const std::wstring link = AnsiToWide(ProgramsFolder()) + L"\\" + shortcut + L".lnk";
    DeleteFileW(link.c_str());
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(strings, {entry})));

    const std::string dir = folder_ / "Beyond";
    const Requests seen = Install(dir);
    ASSERT_GE(seen.size(), 3u);
    const std::string shown = WideToAnsi(wide_name);
    EXPECT_NE(std::string::npos, shown.find('?')) << "the code page lacks a character of the name";
    EXPECT_EQ(requests::SetInstallFile(shown), seen[1]);
    EXPECT_EQ(requests::kInstallComplete, seen[seen.size() - 2]);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((AnsiToWide(dir) + L"\\" + wide_name).c_str()));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(link.c_str()));
    wchar_t display_name[64] = L"";
    DWORD size = sizeof display_name;
    EXPECT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_LOCAL_MACHINE, AnsiToWide(machine_key_).c_str(), L"DisplayName",
                                          RRF_RT_REG_SZ, nullptr, display_name, &size));
    EXPECT_EQ(shortcut, display_name);
    DeleteFileW(link.c_str());
}

// What a careless writer may put in a package, and the installer still takes: an archive without entries installs
// (nothing to write, the record made), and a plain entry beside a language variant of the same installed name
// ends as the later of the two in the archive.
TEST_F(InstallWorker, AnEmptyArchiveAndAPlainNameBesideItsVariant) {
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), {})));
    const std::string empty = folder_ / "Empty";
    ASSERT_EQ(requests::kInstallComplete, Install(empty).end()[-2]);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, user_key_));
    host_.Close();

    struct Case {
        std::vector<PackEntry> entries;
        const char* installed;  // readme.txt under the traditional choice
    };
    const Case cases[] = {
        {{DataEntry("readme.txt", "plain"), DataEntry("readme.txt.cht", "traditional")}, "traditional"},
        {{DataEntry("readme.txt.cht", "traditional"), DataEntry("readme.txt", "plain")}, "plain"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installed);
        ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), c.entries)));
        const std::string dir = folder_ / ("Both" + std::to_string(++round));
        ASSERT_EQ(requests::kInstallComplete, Install(dir, "SimSun", "zh-tw").end()[-2]);
        EXPECT_EQ(c.installed, ReadFileText(dir + "\\readme.txt"));
        EXPECT_FALSE(PathExists(dir + "\\readme.txt.cht"));
        host_.Close();
    }
}

// A terminstall that comes once the last entry is whole (raised in the notification of its last percent) cancels
// nothing: every file is in place, and the run completes.
TEST_F(InstallWorker, TermInstallAfterTheLastEntryStillCompletes) {
    ASSERT_NO_FATAL_FAILURE(StartHost(
        WritePackageFile(Strings(), {DataEntry("a.txt", "a"), DataEntry("game/game.exe", std::string(4000, 'g'))})));
    movie_->RaiseOnRequest(requests::SetInstallTotalPb(100), "terminstall", "");
    const std::string dir = folder_ / "Late";
    const Requests seen = Install(dir);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(requests::kInstallComplete, seen[seen.size() - 2]);
    EXPECT_EQ("a", ReadFileText(dir + "\\a.txt"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, user_key_));
    EXPECT_TRUE(host_.State().cancel_install.load()) << "terminstall never came";
}

}  // namespace
