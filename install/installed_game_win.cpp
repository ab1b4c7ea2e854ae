/*
 * Finds where the installed game lies for the asking account: the user's DataDir first, then the
 * machine's InstallLocation, each taken only when it is an absolute folder that holds a manifest
 * slot naming the game's user key in the ANSI code page. GameIsInstalled checks only that a
 * DataDir exists, not its folder. AdoptMachineInstallation fills a missing DataDir from the
 * machine's folder.
 */
#include "install/installed_game_win.h"

#include <windows.h>

#include "base/ansi_text_win.h"
#include "base/owners_win.h"
#include "install/install_record.h"
#include "install/manifest_win.h"

namespace zephra {

namespace {

// A drive path ("C:\...") or a UNC path: a relative one, or one on the current drive, would be looked for
// wherever this program happens to run.
bool IsAbsoluteFolder(const std::wstring& folder) {
    // "C:game", with no separator after the colon, is relative to that drive's current folder and
    // is refused. The size check keeps index 2 in range.
    const bool drive = folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/');
    const bool unc = folder.size() >= 3 && folder.compare(0, 2, L"\\\\") == 0;
    return drive || unc;
}

}  // namespace

bool HoldsGameList(const std::wstring& folder, const RecordKeys& keys) {
    // With no user key no slot can name the game, so the manifest is never looked for.
    return !keys.user.empty() && IsAbsoluteFolder(folder) &&
           FindManifestSlot(TrimSeparators(folder), WideToAnsi(keys.user)) > 0;
}

bool FindMachineFolder(const RecordKeys& keys, std::wstring* folder) {
    std::wstring location;
    if (!QueryInstallLocation(keys, &location) || !HoldsGameList(location, keys))
        return false;
    *folder = TrimSeparators(location);
    return true;
}

bool FindRecordedFolder(const RecordKeys& keys, std::wstring* folder) {
    std::wstring recorded;
    // A DataDir whose folder lacks the list falls through to the machine's entry rather than
    // ending the search.
    if (QueryDataDirW(keys, &recorded) && HoldsGameList(recorded, keys)) {
        *folder = TrimSeparators(recorded);
        return true;
    }
    return FindMachineFolder(keys, folder);
}

bool GameIsInstalled(const RecordKeys& keys) {
    std::wstring folder;
    // An empty DataDir still counts its terminator, so it counts as installed here, though
    // FindRecordedFolder would pass it over.
    return QueryDataDir(keys) > 0 || FindMachineFolder(keys, &folder);
}

bool AdoptMachineInstallation(const RecordKeys& keys) {
    std::wstring folder, recorded;
    // Any DataDir at all, even one naming another folder, blocks the adoption: only an account
    // with none gets one.
    if (keys.user.empty() || QueryDataDirW(keys, &recorded) || !FindMachineFolder(keys, &folder))
        return false;
    RegKey user;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keys.user.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, user.Put(),
                        nullptr) != ERROR_SUCCESS)
        return false;
    // The size counts the terminator: "C:\G" is 5 wchar_t, 10 bytes.
    return RegSetValueExW(user.Get(), L"DataDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                          static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace zephra
