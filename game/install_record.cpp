#include "game/install_record.h"

#include "app/owners.h"
#include "app/process_state.h"
#include "bridge/requests.h"
#include "bridge/shockwave_flash.h"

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
    movie.CallFunction(requests::SetInstalled(QueryDataDir() > 0));
}

// The write side: the install worker writes the record, removegame deletes it.

namespace {

void SetText(HKEY key, const char* name, const std::string& text) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
}

}  // namespace

void WriteInstallRecord(const std::string& display_name, const std::string& install_dir) {
    char own_path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, own_path, sizeof own_path);
    // A path cut at the buffer's end names no file; such an UninstallString is left out.
    const bool path_whole = length > 0 && length < sizeof own_path;
    std::string uninstall(own_path, path_whole ? length : 0);
    if (uninstall.find(' ') != std::string::npos)
        uninstall = "\"" + uninstall + "\"";

    RegKey machine;
    if (g_process.machine_key_path[0] != '\0' &&
        RegCreateKeyA(HKEY_LOCAL_MACHINE, g_process.machine_key_path, machine.Put()) == ERROR_SUCCESS) {
        SetText(machine.Get(), "DisplayName", display_name);
        if (path_whole)
            SetText(machine.Get(), "UninstallString", uninstall);
    }
    RegKey user;
    if (g_process.user_key_path[0] != '\0' &&
        RegCreateKeyA(HKEY_CURRENT_USER, g_process.user_key_path, user.Put()) == ERROR_SUCCESS)
        SetText(user.Get(), "DataDir", install_dir);
}

void DeleteInstallRecord() {
    if (g_process.machine_key_path[0] != '\0')
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, g_process.machine_key_path);
    if (g_process.user_key_path[0] != '\0')
        RegDeleteKeyA(HKEY_CURRENT_USER, g_process.user_key_path);
}

}  // namespace zephra
