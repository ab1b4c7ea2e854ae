// What setup.exe tells a player in its boxes, in the language of the system's code page, and an administrator in a
// quiet run's log, in English always (logs are searched for their words).
#pragma once

#include <string>
#include <vector>

namespace zephra {

enum class LauncherText {
    kCaption,
    kUsage,
    kUnwritablePath,        // %1 the path
    kNotWindowsInstaller,   //
    kLogIsFolder,           // %1 the folder
    kLogIsLink,             // %1 the log
    kPathTooLong,           // %1 the path, %2 its length, %3 the most
    kInstallFolderTooLong,  // %1 the folder, %2 its length, %3 the most
    kCannotFind,            // %1 the file
    kBarInFileName,         // %1 the file
    kCannotStartHost,       // %1 the host, %2 the error
    kUnknownSwitch,         // %1 the switch
    kBadSwitchValue,        // %1 the switch with its value
    kLogFolderMissing,      // %1 the log
    kLogCannotBeMade,       // %1 the log, %2 the error
    kCount
};

enum class LauncherLanguage { kEnglish, kTraditional, kSimplified };

// Traditional Chinese under code page 950, Simplified under 936, English under every other: the language the face
// shows under the same code page, so that one installer speaks one language.
LauncherLanguage LanguageOfCodePage(unsigned code_page);

// The text in `language` with %1, %2, ... replaced by `values`.
std::wstring SayInLanguage(LauncherLanguage language, LauncherText text, const std::vector<std::wstring>& values = {});

}  // namespace zephra
