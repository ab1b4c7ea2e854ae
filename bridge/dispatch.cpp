/*
 * Resolves a movie command by name and works out its flag, or shows the fallback box.
 */
#include "bridge/dispatch.h"

namespace zephra {

bool FlagArgument(const char* args) {
    // An empty argument reads false, since its first character is the terminator.
    return args[0] == '1';
}

bool ResolveMovieCommand(HWND host, const char* command, const char* args, MovieCommand* which, bool* flag) {
    if (!FindMovieCommand(command, which)) {
        MessageBoxA(host, args, command, MB_OK);
        return false;
    }
    *flag = Info(*which).takes_flag && FlagArgument(args);
    return true;
}

}  // namespace zephra
