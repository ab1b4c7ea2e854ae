#include "app/quiet_removal.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/process_state.h"
#include "app/self_check_win.h"
#include "base/ansi_chars_win.h"
#include "base/own_path_win.h"
#include "base/owners_win.h"
#include "game/install_record.h"
#include "game/removal_win.h"
#include "package/image_end_win.h"
#include "package/package_format.h"

namespace zephra {

const char kQuietRemovalField[] = "remove-quiet";

namespace {

bool OwnFilePassesSelfCheck() {
    const std::string own = OwnPath();
    if (own.empty())
        return false;
    FileHandle file(CreateFileA(own.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    return file && SelfCheckPasses(file.Get(), ImageEndOffsetOfFile(file.Get()));
}

}  // namespace

bool RunQuietRemovalIfAsked(const char* command_line, int* exit_code) {
    std::string line = command_line;
    CommandLineFields fields;
    if (!SplitCommandLine(&line[0], ActiveCodePage(), &fields) || std::strcmp(fields.rest, kQuietRemovalField) != 0)
        return false;
    *exit_code = kQuietRefused;
    if (std::strlen(fields.package) >= sizeof g_process.package_path || !OwnFilePassesSelfCheck())
        return true;
    std::strcpy(g_process.package_path, fields.package);
    // The package as an image resource, as start-up maps it: its strings, no code.
    g_process.package_module =
        LoadLibraryExA(g_process.package_path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!g_process.package_module)
        return true;
    LoadStringA(g_process.package_module, IDS_USER_KEY, g_process.user_key_path, MAX_PATH);
    LoadStringA(g_process.package_module, IDS_MACHINE_KEY, g_process.machine_key_path, MAX_PATH);
    ForgetUnsafeKeyPaths();
    *exit_code = RemoveInstalledGame(false) ? kQuietRemoved : kQuietNotInstalled;
    return true;
}

}  // namespace zephra
