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

// The write side comes with the install worker (writing the record after a successful installation) and with
// removegame (deleting both keys); both belong here, beside the query.

}  // namespace zephra
