#include "app/quiet_removal.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/self_check_win.h"
#include "base/ansi_chars_win.h"
#include "base/own_path_win.h"
#include "base/owners_win.h"
#include "game/removal_win.h"
#include "install/install_record.h"
#include "package/image_end_win.h"
#include "package/package_file_win.h"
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
    if (std::strlen(fields.package) >= MAX_PATH || !OwnFilePassesSelfCheck())
        return true;
    // The package as start-up opens it: its strings, no code.
    PackageFile package;
    package.Open(fields.package);
    if (!package.Mapped())
        return true;
    *exit_code = RemoveInstalledGame(package, RecordKeysOf(package), false) ? kQuietRemoved : kQuietNotInstalled;
    return true;
}

}  // namespace zephra
