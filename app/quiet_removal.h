// The quiet uninstall: the uninstall entry's QuietUninstallString runs the launcher with --remove-quiet, which
// starts the host with "package|movie|remove-quiet". The host then removes the game, keeping saved games, without
// any window, and ends with an exit code instead of showing its face.
#pragma once

namespace zephra {

// Exit codes of a quiet removal.
constexpr int kQuietRemoved = 0;       // the game, its shortcut and its record are gone (saved games stay)
constexpr int kQuietRefused = 1;       // the self-check failed or the package cannot be read: nothing touched
constexpr int kQuietNotInstalled = 2;  // no installation record (or a log refused, quiet_log.h): nothing removed
constexpr int kQuietInUse = 3;         // a file of the game is in use or could not go: the game stays installed
constexpr int kQuietFilesLeft = 4;     // no list of the game's files: the entry and shortcut are gone, the files stay

// The third field of the command line that asks for it.
extern const char kQuietRemovalField[];  // "remove-quiet"

// When `command_line` asks for a quiet removal, carries it out and gives its exit code through `exit_code`, and
// returns true; returns false, touching nothing, for every other command line.
bool RunQuietRemovalIfAsked(const char* command_line, int* exit_code);

}  // namespace zephra
