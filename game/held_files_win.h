// Which program holds a file that removal must delete, so that the player can be told what to close; and the
// files that cannot go now because this program itself runs from them.
#pragma once

#include <string>

namespace zephra {

class HeldFolders;

// The name of a program that has `path` open or runs it, as the system's Restart Manager knows it; empty where
// the system cannot tell (no Restart Manager, or it names nobody).
std::wstring ProgramHoldingFile(const std::wstring& path);

// Takes the plain file `relative` of `held`, still in use (the running uninstaller copy, the launcher waiting for it,
// the package it has mapped), out of the way: by its own handle, opened from its held folder, it is moved into the
// temporary folder, and deleted from there at the next start of the system. Where it cannot move there (another
// drive) it is renamed, by the same handle, to a name of its own in its folder, which the next start deletes: a
// name that no one else's file has, so that a link put on the way by then leads that delete to nothing. A link at
// `relative`, or on its way, is left alone. False when the file stays as it was.
bool RetireFile(HeldFolders& held, const std::wstring& relative);
// The same for the folder `relative`, emptied by the files' retirement: the next start of the system deletes it
// where it was moved (a folder is deleted then only while it is empty).
bool RetireFolder(HeldFolders& held, const std::wstring& relative);

}  // namespace zephra
