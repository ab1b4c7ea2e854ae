/*
 * Carries out the quiet removal. It checks the command line's third field, then opens the log,
 * runs the self-check, reads the package and takes the guard, in that order. Each of these steps
 * can end the run early with its own exit code. It then removes the game and turns the outcome
 * into an exit code and a final log line.
 */
#include "app/quiet_removal.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/installer_guard.h"
#include "app/installer_guard_win.h"
#include "app/quiet_log.h"
#include "app/self_check_win.h"
#include "base/ansi_chars_win.h"
#include "base/ansi_text_win.h"
#include "base/own_path_win.h"
#include "base/owners_win.h"
#include "game/removal_win.h"
#include "install/install_record.h"
#include "package/image_end_win.h"
#include "package/package_file_win.h"
#include "package/package_format.h"

namespace zephra {

const char kQuietRemovalField[] = "remove-quiet";

bool RunQuietRemovalIfAsked(const char* command_line, int* exit_code) {
    // SplitCommandLine gets a writable copy, as it takes a non-const buffer. The caller's
    // command_line is left untouched for any other mode.
    std::string line = command_line;
    CommandLineFields fields;
    if (!SplitCommandLine(&line[0], ActiveCodePage(), &fields) || std::strcmp(fields.rest, kQuietRemovalField) != 0)
        return false;
    // Opened before any check, so each refusal below is written to it.
    QuietLog log("Zephra unattended removal");
    if (log.Refused()) {
        *exit_code = kExitLogRefused;
        return true;
    }
    *exit_code = kQuietRefused;
    if (!OwnFilePassesSelfCheck()) {
        log.Line("refused: the installer's own file failed its self-check");
        return true;
    }
    // The package as start-up opens it: its strings, no code.
    PackageFile package;
    package.Open(fields.package);
    if (!package.Mapped()) {
        log.Line("refused: the package cannot be read: " + std::string(fields.package));
        return true;
    }
    const RecordKeys keys = RecordKeysOf(package);
    std::string refusal;
    // Taken before anything is removed: a run that finds the guard held ends with
    // kExitAlreadyRunning and removes nothing.
    if (!TakeInstallerGuard(keys, false, &refusal)) {
        log.Line("refused: " + refusal);
        *exit_code = kExitAlreadyRunning;
        return true;
    }
    const RemovalReport report = RemoveInstalledGame(package, keys, false);
    // An ANSI copy, used only by the kIncomplete line.
    const std::string file = WideToAnsi(report.file);
    switch (report.outcome) {
        case RemovalOutcome::kRemoved:
            *exit_code = kQuietRemoved;
            for (const std::wstring& kept : report.kept)
                log.Utf8Line("kept: " + WideToUtf8(kept) + " (not the file that the game installed)");
            log.Line("result removed (saved games kept)");
            break;
        case RemovalOutcome::kNotRecorded:
            *exit_code = kQuietNotInstalled;
            log.Line("result nothing recorded: nothing removed");
            break;
        case RemovalOutcome::kInUse:
            *exit_code = kQuietInUse;
            log.TellInUse(report.file, report.program);  // as an installation tells it
            log.Utf8Line("result in use: " + WideToUtf8(report.file) + ": nothing removed, the game stays installed");
            break;
        case RemovalOutcome::kIncomplete:
            *exit_code = kQuietInUse;
            log.Line("result incomplete: " + file + " could not be deleted (error " + std::to_string(report.error) +
                     "): what stays stays listed, the game stays installed");
            break;
        case RemovalOutcome::kFilesLeft:
            *exit_code = kQuietFilesLeft;
            log.Line("result files left in " + WideToAnsi(report.folder) +
                     ": no list of the game's files; the entry and the shortcut are gone");
            break;
    }
    return true;
}

}  // namespace zephra
