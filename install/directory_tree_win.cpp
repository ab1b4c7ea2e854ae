#include <windows.h>

#include <cstring>
#include <string>

#include "app/owners.h"
#include "base/ansi_chars_win.h"
#include "install/directory_tree.h"

namespace zephra {

namespace {

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

int MakeDirectoryPath(const char* path) {
    if (std::strlen(path) > static_cast<size_t>(kMakeDirectoryPathMax))
        return 0;
    for (const std::string& level : DirectoryLevels(path, ActiveCodePage())) {
        if (!Exists(level) && !CreateDirectoryA(level.c_str(), nullptr))
            return 0;
    }
    return Exists(path) ? 1 : 0;
}

int RemoveDirectoryTree(const char* path, bool bRemoveAll) {
    const std::string directory = path;
    if (directory.size() > static_cast<size_t>(kRemoveTreeDirectoryMax))
        return 0;

    // A link is never entered: only the link itself goes. RemoveDirectory on a junction or folder symbolic link
    // removes the link; where a system refuses that (Wine, for a link to a non-empty folder) it stays.
    const DWORD own = GetFileAttributesA(path);
    if (own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT))
        return RemoveDirectoryA(path);

    WIN32_FIND_DATAA found;
    FindHandle listing(FindFirstFileA((directory + "\\*.*").c_str(), &found));
    if (listing) {
        do {
            // Covers "." and "..", and leaves every other dot-named file or directory alone.
            if (found.cFileName[0] == '.')
                continue;
            const std::string entry = directory + "\\" + found.cFileName;
            if (entry.size() > static_cast<size_t>(kRemoveTreeEntryMax))
                continue;
            // A file link is deleted as a link; a folder link is met by the check at the top of the call.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                DeleteFileA(entry.c_str());
            } else if (bRemoveAll || std::strcmp(found.cFileName, "save") != 0) {
                RemoveDirectoryTree(entry.c_str(), bRemoveAll);
            }
        } while (FindNextFileA(listing.Get(), &found));
    }
    listing.Reset();
    return RemoveDirectoryA(path);
}

}  // namespace zephra
