#include "app/command_table.h"

#include "app/about_dlg.h"
#include "bridge/dispatch.h"
#include "game/fonts.h"
#include "game/game_commands.h"
#include "game/install_dir.h"
#include "install/install_worker.h"

namespace zephra {

namespace {

// A command of the contract without a handler here, or a handler of another signature, does not compile.
const MovieCommandHandler kHandlers[] = {
#define ZEPHRA_HANDLER(command, handler, takes_flag) On##handler,
    ZEPHRA_MOVIE_COMMANDS(ZEPHRA_HANDLER)
#undef ZEPHRA_HANDLER
};
static_assert(sizeof kHandlers / sizeof kHandlers[0] == kMovieCommandCount, "one handler per command");

}  // namespace

void DispatchMovieCommand(HostState& state, CShockwaveflash1& movie, const char* command, const char* args) {
    MovieCommand which;
    bool flag = false;
    if (ResolveMovieCommand(state.host_window, command, args, &which, &flag))
        kHandlers[static_cast<size_t>(which)](state, movie, flag);
}

void OnAbout(HostState& state, CShockwaveflash1&, bool) {
    CAboutDlg about;
    about.DoModal(state.host_window, state.package);
}

}  // namespace zephra
