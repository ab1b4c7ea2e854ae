#include "bridge/dispatch.h"

#include <cstring>

#include "app/about_dlg.h"
#include "game/fonts.h"
#include "game/game_commands.h"
#include "game/install_dir.h"
#include "install/cancel_flag.h"
#include "install/install_worker.h"

namespace zephra {

const MovieCommandEntry kMovieCommands[] = {
    {"startgame", false, OnStartGame},
    {"removegame", true, OnRemoveGame},
    {"website", false, OnWebsite},
    {"exit", false, OnExit},
    {"browsefolder", false, OnBrowseFolder},
    {"startinstall", false, OnStartInstall},
    {"setdefaultdir", false, OnSetDefaultDir},
    {"terminstall", false, OnTermInstall},
    {"enumfonts", true, OnEnumFonts},
    {"resetdefaultfont", true, OnResetDefaultFont},
    {"about", false, OnAbout},
};
const size_t kMovieCommandCount = sizeof kMovieCommands / sizeof kMovieCommands[0];

bool FlagArgument(const char* args) {
    return args[0] == '1';
}

void DispatchMovieCommand(HWND host, CShockwaveflash1& movie, const char* command, const char* args) {
    DispatchMovieCommand(kMovieCommands, kMovieCommandCount, host, movie, command, args);
}

void DispatchMovieCommand(const MovieCommandEntry* table,
                          size_t count,
                          HWND host,
                          CShockwaveflash1& movie,
                          const char* command,
                          const char* args) {
    for (size_t i = 0; i < count; ++i) {
        if (std::strcmp(command, table[i].name) == 0) {
            table[i].handler(host, movie, table[i].takes_flag && FlagArgument(args));
            return;
        }
    }
    MessageBoxA(host, args, command, MB_OK);
}

void OnTermInstall(HWND, CShockwaveflash1&, bool) {
    g_cancel_install = true;
}

void OnAbout(HWND host, CShockwaveflash1&, bool) {
    CAboutDlg about;
    about.DoModal(host);
}

}  // namespace zephra
