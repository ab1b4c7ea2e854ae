// The game commands of the movie: start or remove the installed game, open the website, close the program.
#pragma once

#include "bridge/command_handler.h"

namespace zephra {

void OnStartGame(HWND host, CShockwaveflash1& movie, bool flag);   // start the game, close the program
void OnRemoveGame(HWND host, CShockwaveflash1& movie, bool flag);  // flag: saved games go as well
void OnWebsite(HWND host, CShockwaveflash1& movie, bool flag);     // the package's website address
void OnExit(HWND host, CShockwaveflash1& movie, bool flag);        // close the host window

}  // namespace zephra
