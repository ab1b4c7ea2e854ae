// The movie command dispatch: every FSCommand event of the movie control comes here, on the UI thread, and is
// handed by its exact name to one handler.
#pragma once

#include <windows.h>

#include <cstddef>

#include "bridge/command_handler.h"

namespace zephra {

struct MovieCommandEntry {
    const char* name;
    bool takes_flag;
    MovieCommandHandler handler;
};

// The command table, in the order in which the names are compared.
extern const MovieCommandEntry kMovieCommands[];
extern const size_t kMovieCommandCount;

// A flag argument is true exactly when its first character is the digit 1.
bool FlagArgument(const char* args);

// Runs the handler of the first entry whose name equals `command` byte for byte; with no such entry, shows the
// fallback box (the argument as text, the command as caption, OK, no icon) owned by `host` and waits for it.
void DispatchMovieCommand(HWND host, CShockwaveflash1& movie, const char* command, const char* args);

// The same over another table.
void DispatchMovieCommand(const MovieCommandEntry* table,
                          size_t count,
                          HWND host,
                          CShockwaveflash1& movie,
                          const char* command,
                          const char* args);

// The two handlers that belong to the dispatch itself.
void OnTermInstall(HWND host, CShockwaveflash1& movie, bool flag);  // sets the cancel flag, nothing else
void OnAbout(HWND host, CShockwaveflash1& movie, bool flag);        // the About box, modal

}  // namespace zephra
