// setup.exe: starts the installer host with its one accepted command line, "package|movie|number".
//
//   setup.exe [--host FILE] [--package FILE] [--movie FILE] [--number N] [--remove | --remove-quiet]
//             [/S [/LANG=traditional|simplified] [/LOG=FILE] [/D=FOLDER]]
//
// --remove opens the face on its removal screen (ZEPHRA_FACE_SCREEN=remove in the host's environment), for the
// uninstall entry's UninstallString. --remove-quiet asks the host for a removal without any window (the third
// field "remove-quiet"), keeping saved games, and shows no message box either: the exit code tells the result.
// /S installs without any window, as Windows installers do unattended: the third field "install-quiet", the
// folder (/D=, the rest of the command line as it was typed, spaces and all, as NSIS reads it), the language
// variant (/LANG=) and a plain-text log (/LOG=) in the host's environment. --remove /S is --remove-quiet, with its
// log. The switches that administrators type for other installers mean what they mean there: /SILENT,
// /VERYSILENT and /SUPPRESSMSGBOXES are /S, /DIR=FOLDER is /D= (one argument, quotes allowed), /LANG= takes Inno
// Setup's names of the two Chinese languages too, /LOG alone is a log in the temporary folder named as Inno Setup
// names it, /CLOSEAPPLICATIONS lets an unattended installation close a program that holds a file it must replace,
// and the switches that change nothing here (kNotedSwitches) are taken, each with a line in the log that says so
// (ZEPHRA_QUIET_NOTES in the host's environment); Windows Installer's /q, /qn, /quiet, /passive are refused, and so is
// any other switch, by its name in one line. /? and /HELP show the usage as information and end with 0. An interactive
// installation takes /D=, /DIR=, /LANG= and /LOG= too, for the face's form and the host's log. A quiet switch anywhere
// on the line, after /D= too, makes the whole run quiet: nothing it refuses shows a box. A quiet run's log is /LOG=,
// else "Zephra Setup.log" in the temporary folder; a refusal says why there (and on a standard error that a script
// kept), and ends with 2. A log whose name is a link, or a file with other names (a hard link), is never written: the
// run is refused, on standard error; so is one that cannot be made (its folder missing), as the run would leave no
// record. The run's last line on standard error names its exit code and its log. By default the host (zephra.exe), the
// package (game.pkg) and the movie (zephra.movie) lie beside setup.exe. The paths are made absolute, so the host finds
// them whatever its working folder. They may be of any length in bytes; what the system cannot use (the host's files
// beyond the ANSI functions' 259 UTF-16 units, a folder beyond what the installation can make) is refused with its
// length, never replaced by another path. setup.exe waits for the host and ends with its exit code, so that scripts can
// wait for an installation run to end. What it refuses it tells a player in a box in the system's language (Traditional
// Chinese under code page 950, Simplified under 936, English otherwise, as the face chooses), and a quiet run's log in
// English.
#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/ansi_chars.h"
#include "base/ansi_chars_win.h"
#include "base/ansi_text_win.h"
#include "base/environment_win.h"
#include "base/held_folders_win.h"
#include "base/long_path_win.h"
#include "base/own_path_win.h"
#include "install/directory_tree.h"
#include "launcher/launcher_texts.h"

namespace {

using zephra::ActiveCodePage;
using zephra::AnsiToWide;
using zephra::FindCharOf;
using zephra::FindLastCharOf;
using zephra::FitsAnsiPath;
using zephra::LauncherText;
using zephra::OwnPath;
using zephra::SetAnsiEnvironment;
using zephra::Utf16Length;
using zephra::WideToAnsi;

const wchar_t kTempLogName[] = L"Zephra Setup.log";

bool g_quiet = false;  // --remove-quiet or /S: no window of any kind
std::wstring g_log;    // the run's log (/LOG=, made absolute), where a quiet refusal says why

// The log, once opened: held until the host starts, which opens it anew itself and shares no writing, so that a
// second run given the same log leaves the first one's alone.
zephra::FileHandle g_log_file;
std::wstring g_log_opened;  // the path it was opened by
DWORD g_log_error = ERROR_SUCCESS;

// Opens the run's log anew, never through a link at its name: with the log in a folder that others can write, a link
// planted there (or a hard link to a file elsewhere) would have this elevated run write over that file.
// ERROR_SUCCESS, zephra::kErrorLinkInTheWay for such a name, or the system's error (the run goes on without a log).
DWORD OpenLog() {
    if (g_log != g_log_opened) {
        g_log_opened = g_log;
        g_log_file.Reset();
        g_log_error = zephra::OpenFileAnew(g_log, FILE_SHARE_READ, &g_log_file);
    }
    return g_log_error;
}

// Lets the log go for the host; a refusal after that opens it anew.
void LetLogGo() {
    g_log_file.Reset();
    g_log_opened.clear();
}

// `option` begins with `prefix`, letters in either case ("/lang=" is "/LANG=").
bool StartsWith(const std::string& option, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return option.size() >= n && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, option.c_str(), static_cast<int>(n),
                                                prefix, static_cast<int>(n)) == CSTR_EQUAL;
}

bool Is(const std::string& option, const char* name) {
    return option.size() == std::strlen(name) && StartsWith(option, name);
}

// The switches that ask for a run without any window: ours (/S) and Inno Setup's.
bool IsQuietSwitch(const std::string& option) {
    return Is(option, "/S") || Is(option, "/SILENT") || Is(option, "/VERYSILENT") || Is(option, "/SUPPRESSMSGBOXES");
}

// Other installers' switches that an administrator's line carries and that change nothing here, each with the line
// that the run's log gets for it: no restart is ever asked for, there is no "continue?" prompt, the package has no
// tasks or components, the installation is always every account's, the quiet run has no Cancel to take away, the
// Start menu's shortcut is made all the same. NSIS's /NCRC would skip the installer's check of its own file: an
// elevated run is not talked out of that check by its command line, and it costs next to nothing, so it runs all
// the same. /NOCLOSEAPPLICATIONS is what a run does unless told otherwise.
struct NotedSwitch {
    const char* name;
    bool takes_value;  // the name ends with '=' and a value follows
    const char* note;
};

constexpr NotedSwitch kNotedSwitches[] = {
    {"/NORESTART", false, "nothing here needs a restart"},
    {"/SP-", false, "there is no \"continue?\" prompt to skip"},
    {"/NOCANCEL", false, "ignored: an unattended run has no Cancel, and the face keeps its own"},
    {"/NOICONS", false, "ignored: the Start menu's shortcut is made all the same"},
    {"/ALLUSERS", false, "the installation is every account's in any case"},
    {"/CURRENTUSER", false, "ignored: the installation is every account's in any case"},
    {"/TASKS=", true, "ignored: a game package has no tasks"},
    {"/COMPONENTS=", true, "ignored: a game package has no components"},
    {"/NCRC", false, "ignored: the installer's check of its own file runs all the same"},
    {"/NOCLOSEAPPLICATIONS", false, "no program is closed: a file in use stops the run, named in this log"},
    {"/RESTARTEXITCODE=", true, "nothing here needs a restart: this exit code is never given"},
};

const NotedSwitch* NotedSwitchOf(const std::string& option) {
    for (const NotedSwitch& noted : kNotedSwitches) {
        if (noted.takes_value ? StartsWith(option, noted.name) : Is(option, noted.name))
            return &noted;
    }
    return nullptr;
}

// A restart's exit code: a decimal number that an exit code can hold.
bool IsExitCode(const std::string& text) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return std::stoull(text) <= 0xFFFFFFFFull;
}

// The switches that may stand anywhere on the line, after /D= too, and what the run makes of them.
struct AnywhereSwitches {
    std::vector<std::wstring> notes;  // a line each for the log: the switch as typed, and what it changes here
    bool close_applications = false;  // /CLOSEAPPLICATIONS
    bool no_close_applications = false;
};

enum class Taken { kNotOne, kTaken, kBadValue };

// Takes `option` when it is a quiet switch, a noted one or /CLOSEAPPLICATIONS; kBadValue for a /RESTARTEXITCODE=
// that is no exit code.
Taken TakeAnywhereSwitch(const std::string& option, AnywhereSwitches* into) {
    if (IsQuietSwitch(option))
        return Taken::kTaken;
    if (Is(option, "/CLOSEAPPLICATIONS")) {
        into->close_applications = true;
        return Taken::kTaken;
    }
    const NotedSwitch* noted = NotedSwitchOf(option);
    if (!noted)
        return Taken::kNotOne;
    if (StartsWith(option, "/RESTARTEXITCODE=") && !IsExitCode(option.substr(std::strlen(noted->name))))
        return Taken::kBadValue;
    into->no_close_applications = into->no_close_applications || Is(option, "/NOCLOSEAPPLICATIONS");
    into->notes.push_back(AnsiToWide(option) + L": " + AnsiToWide(noted->note));
    return Taken::kTaken;
}

bool IsTakenAnywhere(const std::string& option) {
    AnywhereSwitches ignored;
    return TakeAnywhereSwitch(option, &ignored) == Taken::kTaken;
}

// The language version that /LANG= names: ours ("traditional", "simplified") or Inno Setup's names of the same
// languages. Empty for any other.
std::string LanguageOf(const std::string& value) {
    if (Is(value, "traditional") || Is(value, "chinesetraditional"))
        return "traditional";
    if (Is(value, "simplified") || Is(value, "chinesesimplified"))
        return "simplified";
    return std::string();
}

// Windows Installer's switches for a run without its interface: meant quiet, but not ours to read.
bool IsInstallerUiSwitch(const std::string& option) {
    return (option.size() >= 2 && option.size() <= 3 && StartsWith(option, "/Q")) || Is(option, "/quiet") ||
           Is(option, "/passive");
}

// The folder of /D=, as the command line holds it: everything behind the last "/D=" that begins an argument, its
// spaces as typed, without the switches taken anywhere (IsTakenAnywhere) that a script put behind it and without quotes
// around it. Empty when the line has no /D=.
std::wstring RawFolderOption() {
    const std::wstring line = GetCommandLineW();
    size_t found = std::wstring::npos;
    for (size_t at = 1; at + 3 <= line.size(); ++at) {
        if ((line[at - 1] == L' ' || line[at - 1] == L'\t') && line[at] == L'/' &&
            (line[at + 1] == L'D' || line[at + 1] == L'd') && line[at + 2] == L'=')
            found = at + 3;
    }
    if (found == std::wstring::npos)
        return std::wstring();
    std::wstring value = line.substr(found);
    for (bool cut = true; cut;) {
        while (!value.empty() && (value.back() == L' ' || value.back() == L'\t'))
            value.pop_back();
        const size_t space = value.find_last_of(L" \t");
        const std::string behind = space == std::wstring::npos ? std::string() : WideToAnsi(value.substr(space + 1));
        cut = space != std::wstring::npos && IsTakenAnywhere(behind);
        if (cut)
            value.erase(space);
    }
    if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"')
        value = value.substr(1, value.size() - 2);
    return value;
}

// `wide` in the system's code page, or false when it holds a character that the code page cannot.
bool ToAnsi(const std::wstring& wide, std::string* text) {
    BOOL defaulted = FALSE;
    const int bytes =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr, &defaulted);
    text->assign(bytes > 0 ? static_cast<size_t>(bytes) : 0, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, &(*text)[0], bytes, nullptr, nullptr);
    if (!text->empty())
        text->pop_back();  // the terminator
    return bytes > 0 && !defaulted;
}

// The temporary folder, with its separator at the end; empty when the system cannot say.
std::wstring TempFolder() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    return length > 0 && length <= MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

// The temporary folder's log of a quiet run that was given none.
std::wstring TempLog() {
    const std::wstring folder = TempFolder();
    return folder.empty() ? folder : folder + kTempLogName;
}

// The log of a bare /LOG, named as Inno Setup names it: "Setup Log yyyy-mm-dd #001.txt" in the temporary folder, the
// first number that no file has yet. Empty when there is no such name.
std::wstring NumberedTempLog() {
    const std::wstring folder = TempFolder();
    SYSTEMTIME today;
    GetLocalTime(&today);
    for (int number = 1; !folder.empty() && number <= 999; ++number) {
        wchar_t name[64];
        wsprintfW(name, L"Setup Log %04u-%02u-%02u #%03d.txt", today.wYear, today.wMonth, today.wDay, number);
        const std::wstring path = folder + name;
        if (GetFileAttributesW(zephra::LongPathForm(path).c_str()) == INVALID_FILE_ATTRIBUTES &&
            GetLastError() == ERROR_FILE_NOT_FOUND)
            return path;
    }
    return std::wstring();
}

// The last line of a quiet run on the standard error that a script kept: its exit code and where its log is.
int QuietEnd(int status) {
    if (!g_quiet)
        return status;
    const std::string line = "setup.exe: exit code " + std::to_string(status) + ", log " +
                             zephra::WideToUtf8(g_log.empty() ? std::wstring(L"none") : g_log) + "\r\n";
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (error && error != INVALID_HANDLE_VALUE)
        WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    return status;
}

// A quiet run has no window to say why it was refused: the line goes to the log that the run was given, and to
// the standard error of a script that kept one.
void TellQuietly(const std::wstring& text) {
    const std::string line = "refused: " + zephra::WideToUtf8(text) + "\r\n";
    DWORD written = 0;
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error && error != INVALID_HANDLE_VALUE)
        WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    if (!g_log.empty() && OpenLog() == ERROR_SUCCESS)
        WriteFile(g_log_file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// A refusal: a box in the system's language for a player, a line in English in a quiet run's log for an
// administrator. `values` are ANSI texts (paths, numbers) that the message names.
int Fail(LauncherText text, int status, const std::vector<std::string>& values = {}) {
    std::vector<std::wstring> wide;
    for (const std::string& value : values)
        wide.push_back(AnsiToWide(value));
    if (!g_quiet) {
        const zephra::LauncherLanguage language = zephra::LanguageOfCodePage(GetACP());
        MessageBoxW(nullptr, SayInLanguage(language, text, wide).c_str(),
                    SayInLanguage(language, LauncherText::kCaption).c_str(), MB_OK | MB_ICONERROR);
        return status;
    }
    TellQuietly(SayInLanguage(zephra::LauncherLanguage::kEnglish, text, wide));
    return QuietEnd(status);
}

// The usage, as information: exit 0, as Inno Setup's /? does.
int Help() {
    if (!g_quiet) {
        const zephra::LauncherLanguage language = zephra::LanguageOfCodePage(GetACP());
        MessageBoxW(nullptr, SayInLanguage(language, LauncherText::kUsage).c_str(),
                    SayInLanguage(language, LauncherText::kCaption).c_str(), MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    const std::string text =
        zephra::WideToUtf8(SayInLanguage(zephra::LauncherLanguage::kEnglish, LauncherText::kUsage)) + "\r\n";
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (error && error != INVALID_HANDLE_VALUE)
        WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    g_log.clear();  // nothing was logged
    return QuietEnd(0);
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
        std::string text;
        if (!ToAnsi(wide[i], &text)) {
            *unwritable = text;
            ok = false;
        }
        arguments->push_back(text);
    }
    LocalFree(wide);
    return ok;
}

// The absolute form of `path`, at any length; the path itself when the system cannot make one. Asked wide: Wine's
// GetFullPathNameA counts a double-byte character as one byte.
std::string FullPath(const std::string& path) {
    const std::wstring wide = AnsiToWide(path);
    std::wstring full(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
        if (n == 0)
            return path;
        if (n < full.size()) {
            full.resize(n);
            return WideToAnsi(full);
        }
        full.assign(n, L'\0');  // the size asked for, its terminator included
    }
    return path;
}

bool IsFile(const std::string& path) {
    DWORD attributes = GetFileAttributesW(zephra::LongPathForm(AnsiToWide(path)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int FailTooLong(LauncherText text, const std::string& path, size_t most) {
    return Fail(text, 2, {path, std::to_string(Utf16Length(path)), std::to_string(most)});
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
    AnywhereSwitches anywhere;

    std::vector<std::string> arguments;
    std::string unwritable;
    const bool readable = AnsiArguments(&arguments, &unwritable);
    // Quiet or not is known before anything is refused: a quiet run never shows a box, wherever its switch stands.
    bool installer_ui_switch = false;
    for (const std::string& argument : arguments) {
        silent = silent || IsQuietSwitch(argument);
        installer_ui_switch = installer_ui_switch || IsInstallerUiSwitch(argument);
        if (Is(argument, "--remove-quiet"))
            remove_quiet = true;
    }
    g_quiet = silent || remove_quiet || installer_ui_switch;
    bool numbered_log = false;
    for (const std::string& argument : arguments) {
        if (StartsWith(argument, "/LOG=") && argument.size() > 5)
            g_log = AnsiToWide(FullPath(argument.substr(5)));  // the host writes it wide, at any length
        numbered_log = numbered_log || Is(argument, "/LOG");
    }
    if (numbered_log && g_log.empty())  // a named log wins, wherever it stands
        g_log = NumberedTempLog();
    if (g_quiet && g_log.empty())
        g_log = TempLog();
    if (!readable)
        return Fail(LauncherText::kUnwritablePath, 2, {unwritable});
    if (installer_ui_switch)
        return Fail(LauncherText::kNotWindowsInstaller, 2);
    // /? and /HELP ask what setup.exe takes: told as information, in a box or, quietly, on standard error.
    for (const std::string& argument : arguments) {
        if (Is(argument, "/?") || Is(argument, "/HELP"))
            return Help();
    }
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const Taken taken = TakeAnywhereSwitch(argument, &anywhere);
        if (taken == Taken::kBadValue)
            return Fail(LauncherText::kBadSwitchValue, 2, {argument});
        if (taken == Taken::kTaken)
            continue;
        if (StartsWith(argument, "/LANG=")) {
            language = LanguageOf(argument.substr(6));
            if (language.empty())
                return Fail(LauncherText::kBadSwitchValue, 2, {argument});
            continue;
        }
        if (StartsWith(argument, "/LOG=") || Is(argument, "/LOG")) {
            log = argument;
            continue;
        }
        if (StartsWith(argument, "/DIR=")) {
            directory = argument.substr(5);
            continue;
        }
        if (StartsWith(argument, "/D=")) {
            // The rest of the line as it was typed: the folder may hold spaces, even two in a row.
            if (!ToAnsi(RawFolderOption(), &directory))
                return Fail(LauncherText::kUnwritablePath, 2, {directory});
            // The switches that the folder's text left behind it, taken as anywhere else.
            std::vector<std::string> behind;
            for (size_t j = arguments.size(); j > i + 1 && IsTakenAnywhere(arguments[j - 1]); --j)
                behind.insert(behind.begin(), arguments[j - 1]);
            for (const std::string& taken_behind : behind)
                TakeAnywhereSwitch(taken_behind, &anywhere);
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
        if (!target)
            return Fail(LauncherText::kUnknownSwitch, 2, {argument});
        if (!value)
            return Fail(LauncherText::kBadSwitchValue, 2, {argument});
        *target = value;
        ++i;
    }
    // A log that names a folder, or a place where no file can be made, would leave the run without its record.
    if (!g_log.empty()) {
        const DWORD attributes = GetFileAttributesW(zephra::LongPathForm(g_log).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            const std::wstring folder_named = g_log;
            g_log = TempLog();
            return Fail(LauncherText::kLogIsFolder, 2, {WideToAnsi(folder_named)});
        }
    }
    // The log itself, before the host starts: a link at its name, or a file with other names, is refused and left as
    // it is, and so is the run.
    if (!g_log.empty() && (g_quiet || !remove)) {
        const DWORD opened = OpenLog();
        if (opened == zephra::kErrorLinkInTheWay)
            return Fail(LauncherText::kLogIsLink, 2, {WideToAnsi(g_log)});
        // A log that cannot be made (its folder missing, or not ours to write) would end the run with no record of
        // it: refused, said on standard error and in the temporary folder's log.
        if (opened != ERROR_SUCCESS) {
            const std::wstring unwritable_log = g_log;
            g_log = TempLog();
            if (opened == ERROR_PATH_NOT_FOUND || opened == ERROR_FILE_NOT_FOUND)  // the file itself would be made
                return Fail(LauncherText::kLogFolderMissing, 2, {WideToAnsi(unwritable_log)});
            return Fail(LauncherText::kLogCannotBeMade, 2, {WideToAnsi(unwritable_log), std::to_string(opened)});
        }
    }
    const bool quiet_removal = remove_quiet || (remove && silent);
    const bool quiet_install = silent && !remove && !remove_quiet;
    const bool traditional = language == "traditional", simplified = language == "simplified";
    if (!IsNumber(number.c_str()))
        return Fail(LauncherText::kBadSwitchValue, 2, {"--number " + number});
    // An interactive installation takes the folder, the language and the log too: the face's form offers them, and
    // the host logs what the face shows.
    if ((remove && remove_quiet) || ((!directory.empty() || !language.empty() || !log.empty()) && remove && !g_quiet) ||
        ((!directory.empty() || !language.empty()) && quiet_removal))
        return Fail(LauncherText::kUsage, 2);
    remove = remove && !silent;

    host = FullPath(host);
    package = FullPath(package);
    movie = FullPath(movie);
    for (const std::string* file : {&host, &package, &movie}) {
        // The host opens them with the ANSI file functions, which count the path in UTF-16 units.
        if (!FitsAnsiPath(*file))
            return FailTooLong(LauncherText::kPathTooLong, *file, MAX_PATH - 1);
        if (!IsFile(*file))
            return Fail(LauncherText::kCannotFind, 2, {*file});
        // The host splits its command line at '|' characters; no Windows file name holds one, but a typo could.
        // A '|' byte that is the second byte of a character (會 is B7 7C in Big5) is no separator.
        if (FindCharOf(ActiveCodePage(), *file, "|") != std::string::npos)
            return Fail(LauncherText::kBarInFileName, 2, {*file});
    }
    // The folder as the installation will make it: refused here, with its length, rather than taken for another.
    if (!directory.empty()) {
        directory = FullPath(directory);
        if (Utf16Length(directory) > static_cast<size_t>(zephra::kMakeDirectoryPathMax))
            return FailTooLong(LauncherText::kInstallFolderTooLong, directory, zephra::kMakeDirectoryPathMax);
    }

    // Exactly the three fields: no program name in front, no quotes around them.
    const std::string field = quiet_removal ? "remove-quiet" : quiet_install ? "install-quiet" : number;
    std::wstring line = AnsiToWide(package + "|" + movie + "|" + field);
    if (remove)
        SetEnvironmentVariableA("ZEPHRA_FACE_SCREEN", "remove");
    // The run's options, quiet or not (the names are the unattended run's); none reaches the host from anywhere else.
    SetAnsiEnvironment(L"ZEPHRA_QUIET_DIR", directory);
    SetAnsiEnvironment(L"ZEPHRA_QUIET_LANG", traditional ? "traditional" : simplified ? "simplified" : "");
    SetEnvironmentVariableW(L"ZEPHRA_QUIET_LOG", g_log.empty() ? nullptr : g_log.c_str());
    // /CLOSEAPPLICATIONS: an unattended installation asks the Restart Manager to close a program that holds a file it
    // must replace, as Inno Setup does; /NOCLOSEAPPLICATIONS beside it keeps every program open.
    const bool close_applications = anywhere.close_applications && !anywhere.no_close_applications && quiet_install;
    if (anywhere.close_applications && !close_applications)
        anywhere.notes.push_back(
            anywhere.no_close_applications
                ? L"/CLOSEAPPLICATIONS: not taken beside /NOCLOSEAPPLICATIONS: no program is closed"
                : L"/CLOSEAPPLICATIONS: only an unattended installation closes programs");
    SetEnvironmentVariableW(L"ZEPHRA_QUIET_CLOSE", close_applications ? L"1" : nullptr);
    // A line each in the host's log, where it keeps one.
    std::wstring notes;
    for (const std::wstring& note : anywhere.notes)
        notes += (notes.empty() ? L"" : L"\n") + note;
    SetEnvironmentVariableW(L"ZEPHRA_QUIET_NOTES", notes.empty() ? nullptr : notes.c_str());
    // Wide: the ANSI call would take the paths in bytes, which a Chinese folder of 139 characters overruns.
    const std::wstring host_path = AnsiToWide(host);
    const std::wstring host_folder = host_path.substr(0, host_path.find_last_of(L'\\') + 1);
    LetLogGo();
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // A quiet run's host says what stopped it (a file in use) on the standard error that a script kept: it gets a
    // copy of setup.exe's own to inherit.
    zephra::FileHandle error_copy;
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE copy = nullptr;
    if (g_quiet && error && error != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), error, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
        error_copy.Reset(copy);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdError = copy;
    }
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(host_path.c_str(), &line[0], nullptr, nullptr, error_copy ? TRUE : FALSE, 0, nullptr,
                        host_folder.empty() ? nullptr : host_folder.c_str(), &startup, &process)) {
        const DWORD error = GetLastError();
        return Fail(LauncherText::kCannotStartHost, 1, {host, std::to_string(error)});
    }
    CloseHandle(process.hThread);
    error_copy.Reset();
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return QuietEnd(static_cast<int>(status));
}
