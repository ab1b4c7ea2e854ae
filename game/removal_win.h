// Removing the installed game: what `removegame` and the quiet uninstall do. Only what a list names goes: the
// installation's own list of what it wrote, or, without one, the names of the package's entries, of which a file goes
// only where it holds what the entry does; nothing else in the folder, ever. Before anything is deleted every listed
// file is checked: while a program holds one, nothing is deleted and the record stays.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace zephra {

class PackageFile;
struct RecordKeys;

enum class RemovalOutcome {
    kRemoved,      // the listed files, the shortcut and the record are gone (saved games kept where asked)
    kNotRecorded,  // no installation found: nothing touched
    kInUse,        // a listed file is held by a running program: nothing deleted, the record stays
    kIncomplete,   // a listed file could not be deleted after all: what stays stays listed, the record stays
    kFilesLeft,    // no list to go by: the shortcut and the record are gone, every file stays
};

struct RemovalReport {
    RemovalOutcome outcome = RemovalOutcome::kNotRecorded;
    std::wstring folder;   // the install folder
    std::wstring file;     // kInUse, kIncomplete: the file that is held or stayed
    std::wstring program;  // kInUse: the program that holds it, where the system can say
    DWORD error = ERROR_SUCCESS;
    // The files that a list of the package's names (the game's own list lost) named, but that stay: they hold
    // something else than what the game installed there (the player's own, or changed since).
    std::vector<std::wstring> kept;
};

// Removes the game of `keys`. When this program is the uninstaller copy in an installation's folder, that
// installation is the one removed, found from the copy's own place, and the machine's entry and the user's
// record go only where they name that folder; otherwise the installation that the current user's record names.
// With `remove_all` false every folder named save, in any case, stays with its contents. The copy removes itself too:
// what is still in use of it is moved out of the folder and deleted at the next start of the system.
RemovalReport RemoveInstalledGame(const PackageFile& package, const RecordKeys& keys, bool remove_all);

// A folder whose tree must never be removed whole: a drive root or a folder directly below one, a folder that
// the shell names (Program Files, Windows, the user's profile and its known folders, the desktop, documents...)
// or one that holds such a folder. Short names and "..", "." are resolved first.
bool IsProtectedFolder(const std::wstring& path);

}  // namespace zephra
