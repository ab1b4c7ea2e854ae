// The movie contract, written once: every command that the movie raises and every function of the movie that
// the program calls. The host's dispatch, its request composer, the face's command raising and the face's request
// reader are all made from these two lists, so a name that one side spells differently does not compile.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

// X(command, Handler, takes_flag): the command's name as the movie raises it, the host's handler (On##Handler),
// and whether its argument is a flag (true when its first character is the digit 1). In the dispatch's order.
#define ZEPHRA_MOVIE_COMMANDS(X)                \
    X(startgame, StartGame, false)              \
    X(removegame, RemoveGame, true)             \
    X(website, Website, false)                  \
    X(exit, Exit, false)                        \
    X(browsefolder, BrowseFolder, false)        \
    X(startinstall, StartInstall, false)        \
    X(setdefaultdir, SetDefaultDir, false)      \
    X(terminstall, TermInstall, false)          \
    X(enumfonts, EnumFonts, true)               \
    X(resetdefaultfont, ResetDefaultFont, true) \
    X(about, About, false)

// X(function, argument): the movie function's name and the kind of its one argument (None, String or Number).
// The last five are additions of ours, which a movie without them ignores: setFailReason (why the installation
// failed, just before the failure's own request) and setSpaceNeeded (the bytes each language variant takes on
// disk, "traditional simplified", when the install form asks for its default directory) and setInstalledFolder
// (the recorded install directory, at start-up when the game is installed, for a reinstallation) and
// setVoiceFolder (the package's folder of voice files, at start-up when the package names one: the install form
// then offers to leave them out, through the voice box's variable) and setSpaceWithoutVoice (the same figures as
// setSpaceNeeded for an installation without those files, sent just after it when the package names them).
#define ZEPHRA_MOVIE_FUNCTIONS(X) \
    X(setLanguage, Number)        \
    X(setInstalled, String)       \
    X(addFont, String)            \
    X(setDefaultFont, String)     \
    X(setDirectory, String)       \
    X(removeComplete, None)       \
    X(showInstallDialog, None)    \
    X(setInstallFile, String)     \
    X(setInstallSinglePb, Number) \
    X(setInstallTotalPb, Number)  \
    X(installComplete, None)      \
    X(installFailMkdir, None)     \
    X(installFailBad, None)       \
    X(installFailCancel, None)    \
    X(setFailReason, String)      \
    X(setSpaceNeeded, String)     \
    X(setInstalledFolder, String) \
    X(setVoiceFolder, String)     \
    X(setSpaceWithoutVoice, String)

namespace zephra {

#define ZEPHRA_AS_ENUMERATOR(name, ...) name,
enum class MovieCommand { ZEPHRA_MOVIE_COMMANDS(ZEPHRA_AS_ENUMERATOR) };
enum class MovieFunction { ZEPHRA_MOVIE_FUNCTIONS(ZEPHRA_AS_ENUMERATOR) };
#undef ZEPHRA_AS_ENUMERATOR

enum class ArgumentKind { None, String, Number };

struct MovieCommandInfo {
    const char* name;
    const wchar_t* wide_name;
    bool takes_flag;
};

struct MovieFunctionInfo {
    const char* name;
    const wchar_t* wide_name;
    ArgumentKind argument;
};

inline constexpr MovieCommandInfo kMovieCommands[] = {
#define ZEPHRA_COMMAND_INFO(name, handler, flag) {#name, L## #name, flag},
    ZEPHRA_MOVIE_COMMANDS(ZEPHRA_COMMAND_INFO)
#undef ZEPHRA_COMMAND_INFO
};

inline constexpr MovieFunctionInfo kMovieFunctions[] = {
#define ZEPHRA_FUNCTION_INFO(name, kind) {#name, L## #name, ArgumentKind::kind},
    ZEPHRA_MOVIE_FUNCTIONS(ZEPHRA_FUNCTION_INFO)
#undef ZEPHRA_FUNCTION_INFO
};

constexpr size_t kMovieCommandCount = sizeof kMovieCommands / sizeof kMovieCommands[0];
constexpr size_t kMovieFunctionCount = sizeof kMovieFunctions / sizeof kMovieFunctions[0];

constexpr const MovieCommandInfo& Info(MovieCommand command) {
    return kMovieCommands[static_cast<size_t>(command)];
}

constexpr const MovieFunctionInfo& Info(MovieFunction function) {
    return kMovieFunctions[static_cast<size_t>(function)];
}

// The command or function named exactly `name` (byte for byte, or unit for unit); false for any other name.
inline bool FindMovieCommand(const char* name, MovieCommand* command) {
    for (size_t i = 0; i < kMovieCommandCount; ++i) {
        if (std::strcmp(name, kMovieCommands[i].name) == 0) {
            *command = static_cast<MovieCommand>(i);
            return true;
        }
    }
    return false;
}

inline bool FindMovieCommand(const std::wstring& name, MovieCommand* command) {
    for (size_t i = 0; i < kMovieCommandCount; ++i) {
        if (name == kMovieCommands[i].wide_name) {
            *command = static_cast<MovieCommand>(i);
            return true;
        }
    }
    return false;
}

inline bool FindMovieFunction(const std::wstring& name, MovieFunction* function) {
    for (size_t i = 0; i < kMovieFunctionCount; ++i) {
        if (name == kMovieFunctions[i].wide_name) {
            *function = static_cast<MovieFunction>(i);
            return true;
        }
    }
    return false;
}

}  // namespace zephra
