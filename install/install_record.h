// The installation record in the registry: DataDir under the user key (HKEY_CURRENT_USER + package string 103),
// DisplayName and UninstallString under the machine key (HKEY_LOCAL_MACHINE + package string 104). The game
// counts as installed when DataDir has a size greater than 0.
#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

namespace zephra {

class PackageFile;

// The record's two key paths: package string 103 (below HKEY_CURRENT_USER) and 104 (below HKEY_LOCAL_MACHINE), as
// the table holds them, in UTF-16, without trailing '\'s, so that "Software\X\" and "Software\X" are the same
// game's key everywhere the keys go (the record, the installer's guard, the list of installed files). The registry
// is asked by these names whatever the ANSI code page: two games named in characters that it lacks keep two
// entries. The installer's guard and the list of installed files name the game by the user key in the ANSI code
// page (WideToAnsi), as they always have. A path that the package lacks, or that names no key below the hive, stays
// empty: nothing is then written, read or deleted there (an empty path would name the root key itself).
struct RecordKeys {
    std::wstring user;
    std::wstring machine;
};
RecordKeys RecordKeysOf(const PackageFile& package);

// Size of the destination that QueryDataDir fills.
constexpr DWORD kDataDirSize = MAX_PATH;

// The byte count of DataDir, terminator included, or 0 when the key or the value cannot be read. With a
// `destination` of kDataDirSize bytes it also copies the value there; a longer value then gives 0.
// With an empty user key path the answer is 0 and nothing is opened.
DWORD QueryDataDir(const RecordKeys& keys, char* destination = nullptr);

// What Windows' list of installed programs needs to show and remove the game, beyond its name, in wide text: paths
// and package strings as the system and the package hold them, whatever the ANSI code page. Empty texts and a zero
// size are left out of the record.
struct UninstallEntry {
    std::wstring uninstall;         // UninstallString: the uninstaller's copy, opening the face on its removal
    std::wstring quiet_uninstall;   // QuietUninstallString: removal without a window
    std::wstring display_icon;      // DisplayIcon: the game executable
    std::wstring display_version;   // DisplayVersion: package string 110
    std::wstring publisher;         // Publisher: package string 111
    std::wstring install_location;  // InstallLocation: the install directory
    std::wstring install_date;      // InstallDate: the day of the installation, YYYYMMDD
    std::wstring url_info_about;    // URLInfoAbout: package string 108
    uint32_t estimated_kb = 0;      // EstimatedSize: what the installation wrote, in KB
    std::wstring manifest;          // the installation manifest's path (user key, value Manifest)
};

// Writes the record at the end of a successful installation: DisplayName (`display_name`, package string 107)
// and UninstallString under the machine key, then DataDir (`install_dir`, exactly as given) under the user key.
// Without an `entry`, UninstallString is this program's own path, quoted when it holds a space so that the system
// runs the right file; with one, its values, NoModify and NoRepair as well. Failures are not reported. A key whose
// path is empty is left alone: nothing is ever written into a root key.
void WriteInstallRecord(const RecordKeys& keys,
                        const std::wstring& display_name,
                        const std::wstring& install_dir,
                        const UninstallEntry* entry = nullptr);

// A text value of the record read whole, whatever its length, in wide text (the registry keeps it so; no code
// page stands between it and the file system). False when the key or the value cannot be read or is no text.
bool QueryRecordTextW(HKEY root, const std::wstring& key_path, const wchar_t* value, std::wstring* text);
// The recorded install directory (user key, DataDir), read whole; an empty value is a record too, as it is for
// QueryDataDir.
bool QueryDataDirW(const RecordKeys& keys, std::wstring* directory);
// Where the machine's entry says the game lies (machine key, InstallLocation), read whole.
bool QueryInstallLocation(const RecordKeys& keys, std::wstring* directory);

// Deletes the record's values, and then the machine key and the user key where nothing else is left in them: a
// key that holds another program's values or subkeys stays. An empty key path deletes nothing. Failures are not
// reported.
void DeleteInstallRecord(const RecordKeys& keys);
// The same for one side: the machine's entry in the list of programs, or the user's DataDir and Manifest.
void DeleteMachineEntry(const RecordKeys& keys);
void DeleteUserRecord(const RecordKeys& keys);

}  // namespace zephra
