// Removing the installed game: what `removegame` and the quiet uninstall do. Only what the installer wrote goes,
// as its manifest lists it; a record from before manifests falls back to removing the recorded tree, which is
// then refused for every folder that the system or the user keeps other things in.
#pragma once

#include <string>

namespace zephra {

class PackageFile;
struct RecordKeys;

// Removes the game of the installation record under `keys`: its files, the Start-menu shortcut it made (package
// string 107 of `package`) and the record. With
// `remove_all` false every directory named "save" stays with its contents. False, with nothing touched, when
// there is no record. When the running program is the uninstaller's copy in the install folder, that copy goes
// too: what is still in use is moved out of the folder and deleted at the next start of the system.
bool RemoveInstalledGame(const PackageFile& package, const RecordKeys& keys, bool remove_all);

// A folder whose tree must never be removed whole: a drive root or a folder directly below one, a folder that
// the shell names (Program Files, Windows, the user's profile and its known folders, the desktop, documents...)
// or one that holds such a folder. Short names and "..", "." are resolved first.
bool IsProtectedFolder(const std::wstring& path);

// True when a level of `relative` below `folder`, the last included, is a link (junction, symbolic link, mount
// point), so that working on it would reach elsewhere.
bool LeadsThroughLinkW(const std::wstring& folder, const std::wstring& relative);

}  // namespace zephra
