#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "base/ansi_chars.h"
#include "base/ansi_chars_win.h"
#include "base/ansi_text_win.h"
#include "base/held_folders_win.h"
#include "base/owners_win.h"
#include "install/directory_tree.h"
#include "rules/save_folders.h"

namespace zephra {

namespace {

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A full path without trailing separators, but for a root (C:\, \\server\share\), which keeps its own.
std::wstring TrimLevel(std::wstring path) {
    while (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    return path;
}

}  // namespace

int MakeDirectoryPath(const char* path) {
    // Counted as the system counts it, in UTF-16 units: a Chinese path of 249 bytes holds 129.
    if (Utf16Length(path) > static_cast<size_t>(kMakeDirectoryPathMax)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);  // for the caller that tells the player why
        return 0;
    }
    for (const std::string& level : DirectoryLevels(path, ActiveCodePage())) {
        if (!Exists(level) && !CreateDirectoryA(level.c_str(), nullptr))
            return 0;
    }
    return Exists(path) ? 1 : 0;
}

unsigned long MakeHeldDirectory(const char* path, HeldFolders* held, std::vector<int>* made) {
    return MakeHeldDirectoryW(AnsiToWide(path), held, made);
}

unsigned long MakeHeldDirectoryW(const std::wstring& path, HeldFolders* held, std::vector<int>* made) {
    made->clear();
    if (path.size() > static_cast<size_t>(kMakeDirectoryPathMax))
        return ERROR_FILENAME_EXCED_RANGE;
    // The part before the first separator, a level of its own that is never made (a bare name, which is made, lies
    // in the folder above it, which is not), then MakeDirectoryPath's levels and the whole path; each as the system
    // reads it (".." and "." resolved, trailing dots cut), since that is what every later use of the path reaches.
    // Split in UTF-8, where no byte of a longer character is a separator.
    const std::string utf8 = WideToUtf8(path);
    std::vector<std::string> texts = DirectoryLevels(utf8, kUtf8CodePage);
    const std::vector<std::string> parts = SplitAtChars(kUtf8CodePage, utf8, "\\/");
    texts.insert(texts.begin(), parts.size() > 1 ? parts[0] + "\\" : utf8 + "\\..");
    texts.push_back(utf8);
    std::vector<std::wstring> levels;
    for (const std::string& text : texts) {
        const std::wstring wide = Utf8ToWide(text);
        std::wstring full(MAX_PATH + 1, L'\0');
        const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
        if (wide.empty() || length == 0 || length >= full.size())
            return ERROR_PATH_NOT_FOUND;
        full.resize(length);
        full = TrimLevel(full);
        if (levels.empty() || CompareStringOrdinal(levels.back().c_str(), -1, full.c_str(), -1, TRUE) != CSTR_EQUAL)
            levels.push_back(full);
    }
    return held->OpenMaking(levels, made);
}

namespace {

// The walk lists and removes by wide names. A listing in the ANSI code page would hand out names that the
// conversion made up: under 1252 a name holding a fullwidth backslash and fullwidth dots comes back as
// "x\..\..\Other", which, joined to the folder, leads out of it.
int RemoveWideTree(const std::wstring& directory, bool bRemoveAll) {
    // A link is never entered: only the link itself goes. RemoveDirectory on a junction or folder symbolic link
    // removes the link; where a system refuses that (Wine, for a link to a non-empty folder) it stays.
    const DWORD own = GetFileAttributesW(directory.c_str());
    if (own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT))
        return RemoveDirectoryW(directory.c_str());

    WIN32_FIND_DATAW found;
    HANDLE listing = FindFirstFileW((directory + L"\\*.*").c_str(), &found);
    if (listing != INVALID_HANDLE_VALUE) {
        do {
            // Covers "." and "..", and leaves every other dot-named file or directory alone.
            if (found.cFileName[0] == L'.')
                continue;
            // No listed name can hold a separator or a stream; one that seems to is left alone all the same.
            if (std::wcspbrk(found.cFileName, L"\\/:"))
                continue;
            const std::wstring entry = directory + L"\\" + found.cFileName;
            if (entry.size() > static_cast<size_t>(kRemoveTreeEntryMax))
                continue;
            // A file link is deleted as a link; a folder link is met by the check at the top of the call.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                DeleteFileW(entry.c_str());
            } else if (bRemoveAll || !IsSaveFolderName(WideToUtf8(found.cFileName))) {
                RemoveWideTree(entry, bRemoveAll);
            }
        } while (FindNextFileW(listing, &found));
        FindClose(listing);
    }
    return RemoveDirectoryW(directory.c_str());
}

}  // namespace

int RemoveDirectoryTree(const char* path, bool bRemoveAll) {
    if (std::strlen(path) > static_cast<size_t>(kRemoveTreeDirectoryMax))
        return 0;
    const std::wstring directory = AnsiToWide(path);
    if (directory.empty() && *path)
        return 0;
    return RemoveWideTree(directory, bRemoveAll);
}

int RemoveDirectoryTreeW(const std::wstring& path, bool bRemoveAll) {
    if (path.size() > static_cast<size_t>(kRemoveTreeDirectoryMax))
        return 0;
    return RemoveWideTree(path, bRemoveAll);
}

}  // namespace zephra
