// Where the installed game lies, for whichever account asks. The files and the uninstall entry are the machine's;
// DataDir is each account's own. An account that has no DataDir of its own still finds the game through the
// machine's entry, where the folder that entry names holds this game's list of files.
#pragma once

#include <string>

namespace zephra {

struct RecordKeys;

// Whether `folder` (an absolute path) holds the list of files of the game of `keys` (uninstall.dat or a later slot
// whose first line names the game's user key).
bool HoldsGameList(const std::wstring& folder, const RecordKeys& keys);

// The folder that the machine's entry names (InstallLocation), where it holds the game's list.
bool FindMachineFolder(const RecordKeys& keys, std::wstring* folder);

// The folder that a reinstallation offers, and that a quiet one without a folder of its own installs into: the
// user's DataDir where that folder holds the game's list, else the machine's folder. A DataDir that names a folder
// without the list (left over, or put there by someone) does not count.
bool FindRecordedFolder(const RecordKeys& keys, std::wstring* folder);

// The game counts as installed for this account: its DataDir has a size greater than 0, or the machine's entry
// names a folder that holds the game's list.
bool GameIsInstalled(const RecordKeys& keys);

// The first start by an account without a DataDir of its own, of a game that the machine's entry names: that
// folder becomes the account's DataDir. True when it was written.
bool AdoptMachineInstallation(const RecordKeys& keys);

}  // namespace zephra
