// Which program holds a file that removal must delete or an installation replace, so that the player can be told
// what to close, and asking it to close; the files that cannot go now because this program itself runs from them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/owners_win.h"

namespace zephra {

class HeldFolders;

// The name of a program that has `path` open or runs it, as the system's Restart Manager knows it; empty where
// the system cannot tell (no Restart Manager, or it names nobody).
std::wstring ProgramHoldingFile(const std::wstring& path);

// Asks the Restart Manager to close the programs that hold `path`, as they close when Windows shuts down (never
// forced); ERROR_SUCCESS when it says they have, ERROR_NOT_FOUND when it knows none, else its error. The file may
// be held all the same: look again.
DWORD CloseProgramsHoldingFile(const std::wstring& path);

// What removal takes out of the way because it is still in use (the running uninstaller copy, the launcher waiting
// for it, the package it has mapped): each file, and then its folder, by its own handle opened from its held
// folder, moved where it can wait for the next start of the system, which deletes it. What is retired is registered
// for that delete by DeleteAtRestart, once nothing more moves, under the name it has then: a file retired in its
// folder is registered where the folder's own retirement took it.
class Retirement {
  public:
    Retirement() = default;
    ~Retirement() { DeleteAtRestart(); }
    Retirement(const Retirement&) = delete;
    Retirement& operator=(const Retirement&) = delete;

    // Takes the plain file `relative` of `held` out of the way: moved into the temporary folder, or, where that
    // lies on another drive, renamed in its folder to a name of its own, which no one else's file has, so that a
    // link put on the way by then leads the delete to nothing. A link at `relative`, or on its way, is left alone.
    // False when the file stays as it was.
    bool RetireFile(HeldFolders& held, const std::wstring& relative);
    // The same for the folder `relative`, emptied of all but its retired files. A folder that cannot move (Windows
    // keeps a folder in place while a program runs from it) is still deleted at the next start where it is, once
    // empty. False when it is not ours to delete (gone, or a link).
    bool RetireFolder(HeldFolders& held, const std::wstring& relative);
    // Registers everything retired for deletion at the next start of the system, each under the name it has now:
    // the files first, then the folders, which the system deletes only once empty. Called when nothing more is
    // moved, so that each name registered is the one the object has at the restart.
    void DeleteAtRestart();

  private:
    struct Retired {
        FileHandle handle;  // held until it is registered, so that nothing else takes its place meanwhile
        std::wstring path;  // where it is now
    };
    bool Retire(HeldFolders& held, const std::wstring& relative, FileHandle& object, std::vector<Retired>* into);

    std::vector<Retired> files_, folders_;
};

}  // namespace zephra
