// setup.exe: starts the installer host with its one accepted command line, "package|movie|number".
//
//   setup.exe [--host FILE] [--package FILE] [--movie FILE] [--number N] [--remove | --remove-quiet]
//             [/S [/LANG=traditional|simplified] [/LOG=FILE] [/D=FOLDER]]
//
// --remove opens the face on its removal screen (ZEPHRA_FACE_SCREEN=remove in the host's environment), for the
// uninstall entry's UninstallString. --remove-quiet asks the host for a removal without any window (the third
// field "remove-quiet"), keeping saved games, and shows no message box either: the exit code tells the result.
// /S installs without any window, as Windows installers do unattended: the third field "install-quiet", the
// folder (/D=, the rest of the command line, spaces and all, as NSIS reads it), the language variant (/LANG=) and a
// plain-text log (/LOG=) in the host's environment. --remove /S is --remove-quiet, with its log.
// By default the host (zephra.exe), the package (game.pkg) and the movie (zephra.movie) lie beside setup.exe.
// The paths are made absolute, so the host finds them whatever its working folder. setup.exe waits for the host
// and ends with its exit code, so that scripts can wait for an installation run to end.
#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/ansi_chars.h"
#include "base/ansi_chars_win.h"
#include "base/environment_win.h"
#include "base/own_path_win.h"

namespace {

using zephra::ActiveCodePage;
using zephra::FindCharOf;
using zephra::FindLastCharOf;
using zephra::OwnPath;
using zephra::SetAnsiEnvironment;

const char kCaption[] = "Setup";
const char kUsage[] =
    "Usage: setup.exe [--host FILE] [--package FILE] [--movie FILE] [--number N] [--remove | --remove-quiet]\n"
    "                 [/S [/LANG=traditional|simplified] [/LOG=FILE] [/D=FOLDER]]\n\n"
    "Without options, zephra.exe, game.pkg and zephra.movie beside setup.exe are used. /S installs (or, with\n"
    "--remove, removes) without any window; /D= must come last.";

bool g_quiet = false;  // --remove-quiet or /S: no window of any kind

// `option` begins with `prefix`, letters in either case ("/lang=" is "/LANG=").
bool StartsWith(const std::string& option, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return option.size() >= n && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, option.c_str(), static_cast<int>(n),
                                                prefix, static_cast<int>(n)) == CSTR_EQUAL;
}

bool Is(const std::string& option, const char* name) {
    return option.size() == std::strlen(name) && StartsWith(option, name);
}

int Fail(const std::string& text, int status) {
    if (!g_quiet)
        MessageBoxA(nullptr, text.c_str(), kCaption, MB_OK | MB_ICONERROR);
    return status;
}

std::string OwnFolder() {
    const std::string own = OwnPath();
    const size_t cut = FindLastCharOf(ActiveCodePage(), own, "\\/");
    return cut == std::string::npos ? std::string() : own.substr(0, cut + 1);
}

// The arguments, split by the system from the wide command line and converted to the ANSI code page. The C
// runtime's own split reads the narrow line byte by byte, where the second byte of a double-byte character
// (功 is A5 5C in Big5) before a quote would escape it. False when an argument has a character that the code
// page cannot hold: the host works with ANSI paths and could not open it.
bool AnsiArguments(std::vector<std::string>* arguments, std::string* unwritable) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return false;
    bool ok = true;
    for (int i = 1; i < count && ok; ++i) {
        BOOL defaulted = FALSE;
        int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide[i], -1, nullptr, 0, nullptr, &defaulted);
        std::string text(bytes > 0 ? static_cast<size_t>(bytes) : 0, '\0');
        if (bytes > 0)
            WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide[i], -1, &text[0], bytes, nullptr, nullptr);
        if (!text.empty())
            text.pop_back();  // the terminator
        if (bytes <= 0 || defaulted) {
            *unwritable = text;
            ok = false;
        }
        arguments->push_back(text);
    }
    LocalFree(wide);
    return ok;
}

// The result ends at its terminator: Wine's GetFullPathNameA counts a double-byte character as one.
std::string FullPath(const std::string& path) {
    char full[MAX_PATH + 1] = {};
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return (n == 0 || n >= MAX_PATH) ? path : std::string(full);
}

bool IsFile(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsNumber(const char* text) {
    if (*text == '-' || *text == '+')
        ++text;
    if (!*text)
        return false;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return false;
    }
    return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::string folder = OwnFolder();
    std::string host = folder + "zephra.exe";
    std::string package = folder + "game.pkg";
    std::string movie = folder + "zephra.movie";
    std::string number = "0";
    bool remove = false, remove_quiet = false;
    bool silent = false;
    std::string directory, language, log;

    std::vector<std::string> arguments;
    std::string unwritable;
    if (!AnsiArguments(&arguments, &unwritable))
        return Fail("This path cannot be written in the system's code page: " + unwritable, 2);
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (Is(argument, "/S")) {
            silent = g_quiet = true;
            continue;
        }
        if (StartsWith(argument, "/LANG=")) {
            language = argument.substr(6);
            continue;
        }
        if (StartsWith(argument, "/LOG=")) {
            log = argument.substr(5);
            continue;
        }
        if (StartsWith(argument, "/D=")) {  // the rest of the line, as the folder may hold spaces
            directory = argument.substr(3);
            while (++i < arguments.size())
                directory += " " + arguments[i];
            break;
        }
        const char* option = argument.c_str();
        if (!std::strcmp(option, "--remove") || !std::strcmp(option, "--remove-quiet")) {
            (option[8] ? remove_quiet : remove) = true;
            continue;
        }
        const char* value = i + 1 < arguments.size() ? arguments[i + 1].c_str() : nullptr;
        std::string* target = nullptr;
        if (!std::strcmp(option, "--host"))
            target = &host;
        else if (!std::strcmp(option, "--package"))
            target = &package;
        else if (!std::strcmp(option, "--movie"))
            target = &movie;
        else if (!std::strcmp(option, "--number"))
            target = &number;
        if (!target || !value)
            return Fail(kUsage, 2);
        *target = value;
        ++i;
    }
    if (remove_quiet)
        g_quiet = true;
    const bool quiet_removal = remove_quiet || (remove && silent);
    const bool quiet_install = silent && !remove && !remove_quiet;
    const bool traditional = Is(language, "traditional"), simplified = Is(language, "simplified");
    if (!IsNumber(number.c_str()) || (remove && remove_quiet) ||
        ((!directory.empty() || !language.empty()) && !quiet_install) ||
        (!language.empty() && !traditional && !simplified) || (!log.empty() && !quiet_install && !quiet_removal))
        return Fail(kUsage, 2);
    remove = remove && !silent;

    host = FullPath(host);
    package = FullPath(package);
    movie = FullPath(movie);
    for (const std::string* file : {&host, &package, &movie}) {
        if (!IsFile(*file))
            return Fail("Cannot find " + *file + ".", 2);
        // The host splits its command line at '|' characters; no Windows file name holds one, but a typo could.
        // A '|' byte that is the second byte of a character (會 is B7 7C in Big5) is no separator.
        if (FindCharOf(ActiveCodePage(), *file, "|") != std::string::npos)
            return Fail("A file name cannot contain '|': " + *file, 2);
    }

    // Exactly the three fields: no program name in front, no quotes around them.
    const std::string field = quiet_removal ? "remove-quiet" : quiet_install ? "install-quiet" : number;
    std::string line = package + "|" + movie + "|" + field;
    if (remove)
        SetEnvironmentVariableA("ZEPHRA_FACE_SCREEN", "remove");
    // The unattended run's options; none of them reaches the host from anywhere else.
    SetAnsiEnvironment(L"ZEPHRA_QUIET_DIR", directory.empty() ? directory : FullPath(directory));
    SetAnsiEnvironment(L"ZEPHRA_QUIET_LANG", traditional ? "traditional" : simplified ? "simplified" : "");
    SetAnsiEnvironment(L"ZEPHRA_QUIET_LOG", log.empty() ? log : FullPath(log));
    const std::string host_folder = host.substr(0, FindLastCharOf(ActiveCodePage(), host, "\\") + 1);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(host.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                        host_folder.empty() ? nullptr : host_folder.c_str(), &startup, &process))
        return Fail("Cannot start " + host + " (error " + std::to_string(GetLastError()) + ").", 1);
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
