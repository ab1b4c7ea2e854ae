/*
 * Reads and writes the game's installation record in the registry: a user key under
 * HKEY_CURRENT_USER holding DataDir and Manifest, and a machine key under HKEY_LOCAL_MACHINE
 * holding the uninstall entry. Both key paths live in g_process, and every function here skips a
 * key whose path is empty. ForgetUnsafeKeyPaths empties a path whose package string
 * IsKeyBelowSoftware rejects, so writes and deletes made after it leave that key alone.
 * DeleteInstallRecord removes only the record's own values, and removes a key only when nothing
 * else is left in it.
 */
#include "game/install_record.h"

#include <utility>

#include "app/process_state.h"
#include "base/ansi_text_win.h"
#include "base/own_path_win.h"
#include "base/owners_win.h"
#include "bridge/requests.h"
#include "bridge/shockwave_flash.h"
#include "install/manifest.h"
#include "package/package_format.h"

namespace zephra {

// The read side: used at start-up, after an installation and by the game commands.

DWORD QueryDataDir(char* destination) {
    if (g_process.user_key_path[0] == '\0')
        return 0;
    RegKey key;
    if (RegOpenKeyA(HKEY_CURRENT_USER, g_process.user_key_path, key.Put()) != ERROR_SUCCESS)
        return 0;
    // Without a destination the call reports the stored size whatever it is; with one, a value longer than the
    // destination fails with ERROR_MORE_DATA. The type is not looked at.
    DWORD size = kDataDirSize;
    if (RegQueryValueExA(key.Get(), "DataDir", nullptr, nullptr, reinterpret_cast<BYTE*>(destination), &size) !=
        ERROR_SUCCESS)
        size = 0;
    return size;
}

void ReportInstalledState(CShockwaveflash1& movie) {
    // QueryDataDir without a destination only measures the value, so any stored DataDir, even one
    // too long to copy, counts as installed.
    movie.CallFunction(requests::SetInstalled(QueryDataDir() > 0));
}

// The write side: the install worker writes the record, removegame deletes it.

namespace {

void SetText(HKEY key, const char* name, const std::string& text) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
}

void SetNumber(HKEY key, const char* name, DWORD number) {
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
}

}  // namespace

void WriteInstallRecord(const std::string& display_name, const std::string& install_dir, const UninstallEntry* entry) {
    // A path cut at the buffer's end names no file; such an UninstallString is left out.
    std::string uninstall = OwnPath();
    // Quoted so that a space does not split the command: C:\Program Files\Game\setup.exe becomes
    // "C:\Program Files\Game\setup.exe".
    if (uninstall.find(' ') != std::string::npos)
        uninstall = "\"" + uninstall + "\"";
    // An entry's own command replaces this program's path entirely; when that command is empty,
    // UninstallString is not written.
    if (entry)
        uninstall = entry->uninstall;

    RegKey machine;
    if (g_process.machine_key_path[0] != '\0' &&
        RegCreateKeyA(HKEY_LOCAL_MACHINE, g_process.machine_key_path, machine.Put()) == ERROR_SUCCESS) {
        SetText(machine.Get(), "DisplayName", display_name);
        if (!uninstall.empty())
            SetText(machine.Get(), "UninstallString", uninstall);
        if (entry) {
            // Each optional text is written only when it is non-empty, so an empty field leaves
            // any value already in the key as it is.
            const std::pair<const char*, const std::string*> texts[] = {
                {"QuietUninstallString", &entry->quiet_uninstall}, {"DisplayIcon", &entry->display_icon},
                {"DisplayVersion", &entry->display_version},       {"Publisher", &entry->publisher},
                {"InstallLocation", &entry->install_location},
            };
            for (const auto& text : texts) {
                if (!text.second->empty())
                    SetText(machine.Get(), text.first, *text.second);
            }
            if (entry->estimated_kb > 0)
                SetNumber(machine.Get(), "EstimatedSize", entry->estimated_kb);
            // Written only together with an entry; a record written without one carries neither
            // flag.
            SetNumber(machine.Get(), "NoModify", 1);
            SetNumber(machine.Get(), "NoRepair", 1);
        }
    }
    RegKey user;
    if (g_process.user_key_path[0] != '\0' &&
        RegCreateKeyA(HKEY_CURRENT_USER, g_process.user_key_path, user.Put()) == ERROR_SUCCESS) {
        SetText(user.Get(), "DataDir", install_dir);
        if (entry && !entry->manifest.empty())
            SetText(user.Get(), "Manifest", entry->manifest);
    }
}

bool QueryRecordedManifest(std::string* path) {
    if (g_process.user_key_path[0] == '\0')
        return false;
    RegKey key;
    if (RegOpenKeyA(HKEY_CURRENT_USER, g_process.user_key_path, key.Put()) != ERROR_SUCCESS)
        return false;
    // The buffer is one byte longer than the size given to the query, so a value stored without
    // its terminator still ends in a NUL.
    char text[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH;
    if (RegQueryValueExA(key.Get(), "Manifest", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) !=
        ERROR_SUCCESS)
        return false;
    *path = text;
    return true;
}

namespace {

// The record's own values; a key that holds anything else after they are gone is not ours alone.
const char* const kMachineValues[] = {"DisplayName",    "UninstallString", "QuietUninstallString", "DisplayIcon",
                                      "DisplayVersion", "Publisher",       "InstallLocation",      "EstimatedSize",
                                      "NoModify",       "NoRepair"};
const char* const kUserValues[] = {"DataDir", "Manifest"};

template <size_t N>
void DeleteOwnValues(HKEY root, const char* path, const char* const (&values)[N]) {
    // An empty path would name the root key itself.
    if (path[0] == '\0')
        return;
    {
        // The handle lives only in this block and is closed before the key itself is deleted.
        RegKey key;
        if (RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.Put()) != ERROR_SUCCESS)
            return;
        for (const char* value : values)
            RegDeleteValueA(key.Get(), value);
        // The key goes only when no subkey and no value is left after the record's own values are
        // removed. A failed query keeps the key, and so does one extra value such as a stray
        // InstallDate.
        DWORD subkeys = 0, others = 0;
        if (RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &others, nullptr,
                             nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
            subkeys > 0 || others > 0)
            return;
    }
    // Only the last key of the path is deleted; the keys above it stay.
    RegDeleteKeyA(root, path);
}

}  // namespace

void ForgetUnsafeKeyPaths() {
    // Each package string id is paired with the g_process buffer that holds its key path, so the
    // buffer can be emptied in place.
    const std::pair<unsigned, char*> paths[] = {{IDS_USER_KEY, g_process.user_key_path},
                                                {IDS_MACHINE_KEY, g_process.machine_key_path}};
    for (const auto& path : paths) {
        wchar_t text[MAX_PATH] = L"";
        if (g_process.package_module)
            LoadStringW(g_process.package_module, path.first, text, MAX_PATH);
        // The string is converted to UTF-8 before the check. Emptying the first byte makes every
        // later read, write and delete skip that key.
        if (!IsKeyBelowSoftware(FromWide(text, CP_UTF8)))
            path.second[0] = '\0';
    }
}

void DeleteInstallRecord() {
    // The machine key goes first, then the user key; each one is judged on its own values.
    DeleteOwnValues(HKEY_LOCAL_MACHINE, g_process.machine_key_path, kMachineValues);
    DeleteOwnValues(HKEY_CURRENT_USER, g_process.user_key_path, kUserValues);
}

}  // namespace zephra
