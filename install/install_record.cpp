#include "install/install_record.h"

#include <utility>

#include "base/ansi_text_win.h"
#include "base/own_path_win.h"
#include "base/owners_win.h"
#include "install/package_strings_win.h"
#include "package/package_file_win.h"
#include "package/package_format.h"
#include "rules/package_rules.h"

namespace zephra {

// The read side: used at start-up, after an installation and by the game commands.

namespace {

// The key path of package string `id` as the table holds it, without its trailing '\'s.
std::wstring KeyPathOf(const PackageFile& package, unsigned id) {
    if (!IsUsablePackageString(package, id))
        return std::wstring();
    std::wstring key = package.WideString(id);
    while (!key.empty() && key.back() == L'\\')
        key.pop_back();
    return key;
}

}  // namespace

RecordKeys RecordKeysOf(const PackageFile& package) {
    return {KeyPathOf(package, IDS_USER_KEY), KeyPathOf(package, IDS_MACHINE_KEY)};
}

DWORD QueryDataDir(const RecordKeys& keys, char* destination) {
    if (keys.user.empty())
        return 0;
    RegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keys.user.c_str(), 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS)
        return 0;
    // Without a destination the call reports the stored size whatever it is; with one, a value longer than the
    // destination fails with ERROR_MORE_DATA. The type is not looked at.
    DWORD size = kDataDirSize;
    if (RegQueryValueExA(key.Get(), "DataDir", nullptr, nullptr, reinterpret_cast<BYTE*>(destination), &size) !=
        ERROR_SUCCESS)
        size = 0;
    return size;
}

// The write side: the install worker writes the record, removegame deletes it.

namespace {

void SetText(HKEY key, const char* name, const std::wstring& text) {
    RegSetValueExW(key, AnsiToWide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void SetNumber(HKEY key, const char* name, DWORD number) {
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
}

}  // namespace

void WriteInstallRecord(const RecordKeys& keys,
                        const std::wstring& display_name,
                        const std::wstring& install_dir,
                        const UninstallEntry* entry) {
    // A path cut at the buffer's end names no file; such an UninstallString is left out.
    std::wstring uninstall = OwnPathW();
    if (uninstall.find(L' ') != std::wstring::npos)
        uninstall = L"\"" + uninstall + L"\"";
    if (entry)
        uninstall = entry->uninstall;

    RegKey machine;
    if (!keys.machine.empty() &&
        RegCreateKeyW(HKEY_LOCAL_MACHINE, keys.machine.c_str(), machine.Put()) == ERROR_SUCCESS) {
        SetText(machine.Get(), "DisplayName", display_name);
        if (!uninstall.empty())
            SetText(machine.Get(), "UninstallString", uninstall);
        if (entry) {
            const std::pair<const char*, const std::wstring*> texts[] = {
                {"QuietUninstallString", &entry->quiet_uninstall}, {"DisplayIcon", &entry->display_icon},
                {"DisplayVersion", &entry->display_version},       {"Publisher", &entry->publisher},
                {"InstallLocation", &entry->install_location},     {"InstallDate", &entry->install_date},
                {"URLInfoAbout", &entry->url_info_about},
            };
            for (const auto& text : texts) {
                if (!text.second->empty())
                    SetText(machine.Get(), text.first, *text.second);
            }
            if (entry->estimated_kb > 0)
                SetNumber(machine.Get(), "EstimatedSize", entry->estimated_kb);
            SetNumber(machine.Get(), "NoModify", 1);
            SetNumber(machine.Get(), "NoRepair", 1);
        }
    }
    RegKey user;
    if (!keys.user.empty() && RegCreateKeyW(HKEY_CURRENT_USER, keys.user.c_str(), user.Put()) == ERROR_SUCCESS) {
        SetText(user.Get(), "DataDir", install_dir);
        if (entry && !entry->manifest.empty())
            SetText(user.Get(), "Manifest", entry->manifest);
    }
}

bool QueryRecordTextW(HKEY root, const std::wstring& key_path, const wchar_t* value, std::wstring* text) {
    if (key_path.empty())
        return false;
    RegKey key;
    if (RegOpenKeyExW(root, key_path.c_str(), 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS)
        return false;
    // The value may change size between the two calls: asked again until it fits.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0, size = 0;
        if (RegQueryValueExW(key.Get(), value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ))
            return false;
        std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
        DWORD filled = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        const LONG status =
            RegQueryValueExW(key.Get(), value, nullptr, &type, reinterpret_cast<BYTE*>(&buffer[0]), &filled);
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS)
            return false;
        buffer.resize(filled / sizeof(wchar_t));
        // Stored with or without its terminator: the text ends at the first one.
        const size_t end = buffer.find(L'\0');
        *text = end == std::wstring::npos ? buffer : buffer.substr(0, end);
        return true;
    }
    return false;
}

bool QueryDataDirW(const RecordKeys& keys, std::wstring* directory) {
    return QueryRecordTextW(HKEY_CURRENT_USER, keys.user, L"DataDir", directory);
}

bool QueryInstallLocation(const RecordKeys& keys, std::wstring* directory) {
    return QueryRecordTextW(HKEY_LOCAL_MACHINE, keys.machine, L"InstallLocation", directory) && !directory->empty();
}

namespace {

// The record's own values; a key that holds anything else after they are gone is not ours alone.
const char* const kMachineValues[] = {
    "DisplayName",     "UninstallString", "QuietUninstallString", "DisplayIcon",   "DisplayVersion", "Publisher",
    "InstallLocation", "InstallDate",     "URLInfoAbout",         "EstimatedSize", "NoModify",       "NoRepair"};
const char* const kUserValues[] = {"DataDir", "Manifest"};

template <size_t N>
void DeleteOwnValues(HKEY root, const std::wstring& path, const char* const (&values)[N]) {
    if (path.empty())
        return;
    {
        RegKey key;
        if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.Put()) != ERROR_SUCCESS)
            return;
        for (const char* value : values)
            RegDeleteValueA(key.Get(), value);
        DWORD subkeys = 0, others = 0;
        if (RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &others, nullptr,
                             nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
            subkeys > 0 || others > 0)
            return;
    }
    RegDeleteKeyW(root, path.c_str());
}

}  // namespace

void DeleteInstallRecord(const RecordKeys& keys) {
    DeleteMachineEntry(keys);
    DeleteUserRecord(keys);
}

void DeleteMachineEntry(const RecordKeys& keys) {
    DeleteOwnValues(HKEY_LOCAL_MACHINE, keys.machine, kMachineValues);
}

void DeleteUserRecord(const RecordKeys& keys) {
    DeleteOwnValues(HKEY_CURRENT_USER, keys.user, kUserValues);
}

}  // namespace zephra
