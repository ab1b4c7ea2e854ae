// What removal goes by: which installation it removes (the folder, and the list of what the installation wrote
// there) and the list read as a stream of entries. Removal deletes only what a list names.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "base/owners_win.h"
#include "install/manifest.h"
#include "install/manifest_stream_win.h"

namespace zephra {

class HeldFolders;
class PackageFile;
struct RecordKeys;

struct Installation {
    std::wstring folder;    // the install folder, without trailing separators
    std::wstring manifest;  // its list of what the installations wrote; empty when there is none
    int slot = 0;           // the list's slot (uninstall.dat: 1), 0 without one
    bool own_copy = false;  // this program is that installation's uninstaller copy
    // The list as it was found to name the game: removal reads it on this handle, not by its name again.
    std::shared_ptr<ManifestStream> list;
};

// This program as the uninstaller copy in `<folder>\uninstall\` (or `uninstall-N\`) of an installation of the
// game of `keys`: that folder's own list names the game. Whatever the current user's record says.
bool FindOwnInstallation(const RecordKeys& keys, Installation* found);
// The installation that the current user's record names (DataDir, read whole), with the game's list in that
// folder where there is one.
bool FindRecordedInstallation(const RecordKeys& keys, Installation* found);
// The installation that the machine's entry names (InstallLocation), for an account without a record of its own:
// only where that folder holds the game's list.
bool FindMachineInstallation(const RecordKeys& keys, Installation* found);

// The entries of a list, read again from the start as often as removal needs.
class ListedEntries {
  public:
    virtual ~ListedEntries() = default;
    virtual bool Rewind() = 0;
    virtual bool Next(ManifestEntry* entry) = 0;
    // Lets go of the list's file, so that it can be replaced or deleted; nothing more is read.
    virtual void Close() = 0;
    // Whether the file `name` (a file entry's) below `held` is the game's, to be deleted: ERROR_SUCCESS with
    // `*ours`, or the system's error where the file cannot be read. The installation's own list names only what it
    // wrote: its files are the game's. The package's names only say what an installation may have written: there the
    // file is the game's where its size and CRC-32 are those of an entry that installs at that name (either language
    // choice) and it has no second hard link, read on `*file`, its own handle, opened to be deleted by, which shares
    // neither writes nor deletes: the file keeps what was read, at its name, for as long as the caller holds it.
    // Nothing, a link or a folder at the name is left to the delete, which leaves those alone.
    virtual DWORD IsTheGames(const std::string& name, HeldFolders& held, FileHandle* file, bool* ours);
};

// The installation's list; without one, the names that the package's own entries give (either language choice),
// where the package holds its archive and the folder is no folder that the system or the user keeps other
// things in. Null when there is nothing to go by, and for a folder that is not a plain absolute path.
std::unique_ptr<ListedEntries> OpenListedEntries(const Installation& installation, const PackageFile& package);

// Normalised for comparison: full, long, without trailing separators, upper case; any length.
std::wstring NormalisedPath(const std::wstring& path);
bool SameFolder(const std::wstring& a, const std::wstring& b);

}  // namespace zephra
