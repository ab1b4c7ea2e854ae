// The player's save folders: which installed names lie below a folder named save, as Windows compares names.
#include "rules/save_folders.h"

#include <gtest/gtest.h>

namespace {

using namespace zephra;

TEST(SaveFolders, AFolderNamedSaveInAnyCaseOnTheWay) {
    struct Case {
        const char* name;
        bool below;
    };
    const Case cases[] = {
        {"save\\slot1.sav", true},
        {"SAVE\\slot1.sav", true},
        {"Save/slot1.sav", true},
        {"sAvE\\deep\\x", true},
        {"data\\save\\deep\\x", true},
        {"\xE5\x8A\x9F\\Save\\\xE8\xA8\xB1.sav", true},  // 功\Save\許.sav in UTF-8
        {"save", false},                                 // the folder itself, or a file of that name
        {"data\\SAVE", false},
        {"saves\\slot1.sav", false},
        {"sav\\slot1.sav", false},
        {"my save\\slot1.sav", false},
        {"\xEF\xBD\x93\x61ve\\slot1.sav", false},  // a fullwidth s is another letter
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.below, LiesInSaveDirectory(c.name)) << c.name;
}

}  // namespace
