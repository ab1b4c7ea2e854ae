// Writing and deleting below one folder by held handles, never by paths looked at earlier.
//
// The folder (the root) and every level below it that is used are opened once, each from the handle of the level
// above, without following a link, and kept open while the files below them are written or deleted. They share no
// delete access, so that nobody can rename, delete or replace a level meanwhile; and since every name is
// opened from its folder's handle, a level swapped for a link all the same (where the system lets it) leads
// nowhere: writes and deletes still land in the folder that was checked. A level, or a file to be opened, that is
// a link (junction, symbolic link, mount point) is refused, found from the opened object itself (its attributes,
// its path) and from its folder's listing, never from an earlier look at a path. A file with a second name (a hard
// link: from the object itself, its count of names) is someone else's as well: never opened to be written or
// changed, never replaced or deleted; it is left alone as a link is.
//
// Names are relative to the root, their parts separated by '\'; a "." part is passed over, and a part that is
// empty, ".." or holds a ':' is refused. So is a part too long for the system (ERROR_FILENAME_EXCED_RANGE), never
// cut to a shorter name: no file can be there, and a delete finds it absent.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/owners_win.h"

namespace zephra {

// The error for a link found where a folder or file was to be used (ERROR_STOPPED_ON_SYMLINK).
constexpr DWORD kErrorLinkInTheWay = 681;

enum class DeleteResult {
    kDeleted,
    kAbsent,    // nothing there
    kLink,      // a link (junction, symbolic link, mount point), or a file with a second name, stands there: left alone
    kNotPlain,  // a directory where a file was expected, or the other way round: left alone
    kFailed,    // in use, access denied, not empty, ...: *error says why
};

// What a name is, a link at its end not followed.
enum class NameKind { kNothing, kLink, kDirectory, kFile };

class HeldFolders {
  public:
    HeldFolders() = default;
    ~HeldFolders() = default;
    HeldFolders(const HeldFolders&) = delete;
    HeldFolders& operator=(const HeldFolders&) = delete;

    // Holds `root`, an existing folder that is no link. ERROR_SUCCESS or the reason.
    DWORD Open(const std::wstring& root);
    // Holds the folder `levels.back()` as Open does, making it and the levels above it first where missing.
    // `levels` are its levels, outermost first, each the one before, a separator and one name; the first is never
    // made. The nearest level that exists is opened as it is, a link to it followed: levels that were there before
    // the run are the player's own setup. Each missing level below it is created new from the held handle of the
    // level above and held from its creation on, so that nothing put at its path meanwhile is ever taken for it; one
    // that appears meanwhile is used only when it is a plain folder. `made` gets the levels made, by how far above
    // the folder they lie (0: the folder itself), nearest first. On failure nothing is held and what was made is
    // taken back.
    DWORD OpenMaking(const std::vector<std::wstring>& levels, std::vector<int>* made);
    bool IsOpen() const { return static_cast<bool>(root_handle_); }
    const std::wstring& Root() const { return root_; }
    // Lets every handle go.
    void Release();
    // For a removal: holds the levels above the root, up to the outermost of `levels` (0: the root itself), each
    // opened from the one above it without following a link (the one above them all as it is), and marks those of
    // `levels` to go with ReleaseRemovingMade as if OpenMaking had made them. ERROR_SUCCESS, or the reason none can:
    // a level that is a link now, or that no longer leads to the held root.
    DWORD MarkLevelsToRemove(const std::vector<int>& levels);
    // Lets every handle go, then removes the levels that OpenMaking made, innermost first, while they are empty:
    // each from the held level above, and only when it is the very folder that was made.
    void ReleaseRemovingMade();

    // The held handle of the folder `relative` ("" for the root). With `create`, missing levels are made, each as a
    // new folder. ERROR_SUCCESS, kErrorLinkInTheWay, ERROR_PATH_NOT_FOUND, ERROR_DIRECTORY (a file in the way)...
    DWORD Folder(const std::wstring& relative, bool create, HANDLE* folder);
    // What `relative` is, seen from its held folder; a missing folder on its way makes it kNothing.
    NameKind Look(const std::wstring& relative, DWORD* attributes = nullptr);

    // Creates the file `relative` new, in its held folder (made where missing): never where anything is, a link
    // included. `attributes` as CreateFile takes them.
    DWORD CreateNewFile(const std::wstring& relative, DWORD access, DWORD attributes, FileHandle* file);
    // Opens the existing plain file `relative` from its held folder; a link or a folder is refused, and so is a file
    // with a second name when `access` would let the handle change it (kErrorLinkInTheWay).
    DWORD OpenFile(const std::wstring& relative, DWORD access, DWORD share, FileHandle* file);
    // Opens the folder `relative` from its held parent with DELETE access, to move it by its own handle; a link is
    // refused. Its own hold (and those below it) is let go first, as it would refuse the move.
    DWORD OpenFolderToMove(const std::wstring& relative, FileHandle* folder);
    // Creates the file `relative` new, as CreateNewFile does, to be written and then moved in place of another
    // (MoveInPlace): a leftover there of a run that stopped half-way is deleted first, by its own handle. A link at
    // the name, or a name that is taken yet shows nothing to open (a link that leads nowhere), gives
    // kErrorLinkInTheWay; anything else that stays, the reason its delete was refused or ERROR_ACCESS_DENIED.
    DWORD CreateReplacement(const std::wstring& relative, DWORD access, FileHandle* file);
    // Gives the open `file` (opened with DELETE access) the name `relative`, replacing a plain file there; a link
    // there, or a file with a second name, is refused (kErrorLinkInTheWay).
    DWORD MoveInPlace(HANDLE file, const std::wstring& relative);

    // Takes the read-only attribute off the plain file `relative` (an entry of the game's that was stored so); a link
    // or a file with a second name is refused, its attributes left as they are.
    DWORD ClearReadOnly(const std::wstring& relative);

    // Deletes the plain file `relative` by its own handle, clearing its read-only attribute (an entry stored
    // read-only is still ours). A link, a file with a second name, or a folder there is left alone.
    DeleteResult DeleteFile(const std::wstring& relative, DWORD* error);
    // Deletes the plain file `relative` by `file`, which the caller opened from its held folder (OpenFile, with DELETE
    // and FILE_WRITE_ATTRIBUTES) and checked for what it holds: what goes is what was checked. Its read-only
    // attribute is cleared first, as DeleteFile does.
    DeleteResult DeleteOpenedFile(const std::wstring& relative, FileHandle file, DWORD* error);
    // Whether the file could be deleted now: its delete asked for and taken back on the same handle, which the
    // system refuses while another program holds it without sharing it, or runs it. kDeleted stands for "deletable".
    DeleteResult ProbeDelete(const std::wstring& relative, DWORD* error);
    // Removes the folder `relative` when it is empty and no link; its held handles (and those below) are let go
    // first, as they would keep it.
    DeleteResult RemoveEmptyFolder(const std::wstring& relative, DWORD* error);

    // Removes the folder `relative` with everything in it, each name deleted by its own handle from its held
    // folder, depth first. A link inside is left alone, never entered, and so are names that begin with '.';
    // whatever stays keeps the folders above it.
    void RemoveTree(const std::wstring& relative);

    // Test hook: called with a level's full path between its check and its use (opening a name from it). The
    // product links an empty one; a test links one that calls what SetLevelHookForTests was given.
    static void LevelChecked(const std::wstring& path);

  private:
    DWORD Parent(const std::wstring& relative, bool create, HANDLE* folder, std::wstring* name);
    // Look without its shortcut for folders of the run's making; `shared` (when given) learns whether a file found
    // has a second name.
    NameKind LookUp(const std::wstring& relative, DWORD* attributes, bool* shared);
    // Opens the existing `relative` from its held parent (`options`: a file or a folder only), never a link.
    DWORD OpenExisting(const std::wstring& relative, DWORD access, DWORD share, ULONG options, FileHandle* object);
    DeleteResult Delete(const std::wstring& relative, bool directory, bool keep, DWORD* error);
    // The delete of `object`, open from `folder` at `name` and checked, then the look that its name is gone.
    DeleteResult DeleteChecked(HANDLE folder,
                               const std::wstring& name,
                               FileHandle object,
                               DWORD attributes,
                               bool keep,
                               DWORD* error);
    void Forget(const std::wstring& relative);

    // A level above the root, held from OpenMaking until the handles go.
    struct Above {
        FileHandle handle;
        std::wstring path;
        std::wstring name;  // in the level above it
        bool made;
        ULONGLONG id;  // the object made, told apart from another put at its name
    };
    DWORD MakeLevel(HANDLE parent, const std::wstring& name, const std::wstring& path, Above* level);

    std::wstring root_;
    FileHandle root_handle_;
    std::vector<Above> above_;  // outermost first; the last is the root's own record (its handle is root_handle_)
    std::unordered_map<std::wstring, FileHandle> held_;  // by the folder's relative name in upper case
    std::unordered_set<std::wstring> made_;     // the held folders that this run made ("" for the root), so named
    std::unordered_set<std::wstring> created_;  // the files that this run created in them, so named
};

// Moves the open `file` (opened with DELETE access, from held folders) to the full path `path`, a name that must be
// free, in a folder of the caller's own: by the file's handle, so that whatever is done to the path it was opened by
// changes nothing. ERROR_NOT_SAME_DEVICE where `path` lies on another drive.
DWORD MoveOpenFile(HANDLE file, const std::wstring& path);

// Opens the file `path` (a full path, of any length) to be written anew: made where nothing is, emptied where a file
// is. The folders above its name are followed as they are (they are the caller's choice); the name itself is opened
// from its folder's handle without following a link and checked on the opened handle before anything is emptied
// or written. A link there (junction, symbolic link, mount point, one that leads nowhere too), or a file that has
// other names as well (a hard link: more than one link), is refused with kErrorLinkInTheWay and left as it is: it
// would lead the writes to a file of someone else's. `share` as CreateFile takes it (delete is never shared: the
// name stays the file's while it is open). ERROR_SUCCESS, kErrorLinkInTheWay or the system's error.
DWORD OpenFileAnew(const std::wstring& path, DWORD share, FileHandle* file);

// Whether a file or folder of ours is still at `relative` of `held`: found there by the system's own lookup from
// the held folder, without the checks that HeldFolders makes before it uses a name, and lying at that very path
// (no link at the name or on its way) with no second hard link. A name that those checks cannot follow, and that a
// delete therefore passed over, is seen here.
bool StaysAtItsName(HeldFolders& held, const std::wstring& relative);

// The full path that the system has for an open object now, or empty where it cannot say.
std::wstring FinalPath(HANDLE object);

// A relative name as the file system compares it: '\' between the parts, letters in one case. For sets of names
// that must find one file under either spelling.
std::wstring ComparableName(std::wstring name);

}  // namespace zephra
