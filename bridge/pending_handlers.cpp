// Movie command handlers whose work lands with later changes. Each does nothing yet; the change that brings a
// handler removes it from this file.
#include "game/fonts.h"
#include "game/game_commands.h"
#include "game/install_dir.h"

namespace zephra {

void OnStartGame(HWND, CShockwaveflash1&, bool) {}
void OnRemoveGame(HWND, CShockwaveflash1&, bool) {}
void OnWebsite(HWND, CShockwaveflash1&, bool) {}
void OnExit(HWND, CShockwaveflash1&, bool) {}
void OnBrowseFolder(HWND, CShockwaveflash1&, bool) {}
void OnSetDefaultDir(HWND, CShockwaveflash1&, bool) {}
void OnEnumFonts(HWND, CShockwaveflash1&, bool) {}
void OnResetDefaultFont(HWND, CShockwaveflash1&, bool) {}

}  // namespace zephra
