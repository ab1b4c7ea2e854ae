// What the player is told when a removal cannot finish, in the system's language: Traditional Chinese on code
// page 950, Simplified on 936, English elsewhere. Portable; UTF-8 texts, the paths as given.
#pragma once

#include <string>

namespace zephra {

enum class RemovalText {
    kInUse,       // a file is held: close the program, then Retry (nothing was removed)
    kIncomplete,  // a file could not be deleted after all: the game stays installed
    kFilesLeft,   // no list of the game's files: they stay in the folder, the entry is gone
    kKept,        // removed, but files named like the game's stay: they are not what the game installed
};

// `path` is the file (kInUse, kIncomplete), the folder (kFilesLeft) or the kept files, a line each (kKept);
// `program` the program that holds the file, empty when the system cannot say.
std::string RemovalMessage(RemovalText text, unsigned codepage, const std::string& path, const std::string& program);

}  // namespace zephra
