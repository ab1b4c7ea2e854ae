// The unattended installation: `setup.exe /S [/D=folder] [/LANG=traditional|simplified] [/LOG=file]` starts the
// host with "package|movie|install-quiet" and the options in its environment (ZEPHRA_QUIET_DIR,
// ZEPHRA_QUIET_LANG, ZEPHRA_QUIET_LOG). The host then installs as the face would, without any window or notice
// box: into the package's default folder and in the system's language variant unless told otherwise, with the
// default font of that variant, and ends with the installer's exit code (0, 1602, 1603; 1 when the self-check
// fails; 2 when the log is refused, quiet_log.h).
#pragma once

namespace zephra {

// The third field of the command line that asks for it.
extern const char kQuietInstallField[];  // "install-quiet"

// When `command_line` asks for an unattended installation, carries it out, gives its exit code through
// `exit_code` and returns true; returns false, touching nothing, for every other command line.
bool RunQuietInstallIfAsked(const char* command_line, int* exit_code);

}  // namespace zephra
