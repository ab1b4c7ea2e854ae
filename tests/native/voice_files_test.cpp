// The voice files that a player may leave out: which installed names lie below the package's voice folder.
#include "rules/voice_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ansi_chars.h"

namespace {

using namespace zephra;

const unsigned kBig5 = 950, kGbk = 936;
const std::string kGong950 = "\xA5\x5C";  // 功: its second byte is '\'
const std::string kXu950 = "\xB3\x5C";    // 許
const std::string kSi936 = "\xCB\xC4";    // 四
const std::string kBig5A = "\xA4\x41";    // 乙 in Big5: its second byte is 'A'
const std::string kBig5a = "\xA4\x61";    // 丁: the same first byte, its second byte 'a'

TEST(VoiceFiles, WhichNamesLieInTheFolder) {
    struct Case {
        std::string name, folder;
        unsigned codepage;
        bool in;
    };
    const Case cases[] = {
        {"voice\\a.ogg", "voice", kBig5, true},
        {"voice/sub/a.ogg", "\\voice\\", kBig5, true},  // separators of either kind, around the folder too
        {"VOICE\\a.ogg", "Voice", kBig5, true},         // ASCII letters in any case
        {"data\\voice\\a.ogg", "data/voice", kBig5, true},
        {"voice", "voice", kBig5, false},          // the folder's own name is no file below it
        {"voices\\a.ogg", "voice", kBig5, false},  // a longer name is another folder
        {"data\\a.ogg", "data\\voice", kBig5, false},
        {"a.ogg", "", kBig5, false},  // an empty folder holds nothing
        {"voice\\a.ogg", "\\", kBig5, false},
        // A double-byte folder whose second byte is '\': one part, not a folder and a separator.
        {kGong950 + "\\" + kXu950 + ".ogg", kGong950, kBig5, true},
        {kGong950 + "x\\a.ogg", kGong950 + "x", kBig5, true},
        {"\xA5\\a.ogg", kGong950, kBig5, false},
        {kSi936 + "\\a.ogg", kSi936, kGbk, true},
        // Second bytes that look like letters are compared as they are, never folded.
        {kBig5A + "\\a.ogg", kBig5a, kBig5, false},
        {kBig5A + "\\a.ogg", kBig5A, kBig5, true},
        // UTF-8 walked as bytes: a character's bytes are never letters.
        {"\xE8\xAA\x9E\xE9\x9F\xB3/a.ogg", "\xE8\xAA\x9E\xE9\x9F\xB3", kBytesCodePage, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.in, LiesInFolder(c.name, c.folder, c.codepage)) << c.name << " in " << c.folder;
}

TEST(VoiceFiles, LeavingTheFolderOutKeepsEveryOtherEntryInOrder) {
    InstallPlan plan;
    plan.entries = {{0, "game.exe", "game.exe", 10},
                    {1, "voice\\a.ogg.cht", "voice\\a.ogg", 20},
                    {2, "readme.txt", "readme.txt", 30},
                    {3, "Voice\\b\\c.ogg", "Voice\\b\\c.ogg", 40},
                    {4, "voices.txt", "voices.txt", 50}};
    plan.grand_total = 150;
    LeaveOutFolder(&plan, "voice", kBig5);
    std::vector<uint16_t> kept;
    for (const PlannedEntry& entry : plan.entries)
        kept.push_back(entry.index);
    EXPECT_EQ((std::vector<uint16_t>{0, 2, 4}), kept);
    EXPECT_EQ(150u, plan.grand_total);  // the progress still counts against the whole archive
}

}  // namespace
