#include "app/quiet_install.h"

#include <windows.h>

#include <cstring>
#include <set>
#include <string>

#include "app/command_line.h"
#include "app/installer_guard.h"
#include "app/installer_guard_win.h"
#include "app/quiet_log.h"
#include "app/self_check_win.h"
#include "base/ansi_chars_win.h"
#include "base/ansi_text_win.h"
#include "base/environment_win.h"
#include "bridge/movie_variables.h"
#include "game/font_choice.h"
#include "game/held_files_win.h"
#include "game/install_dir.h"
#include "install/host_state_win.h"
#include "install/install_worker.h"
#include "install/worker_notify.h"

namespace zephra {

const char kQuietInstallField[] = "install-quiet";

namespace {

const char kWindowClass[] = "ZephraQuietInstall";

// The worker's notifications, which the face would show, go to the log instead: the steps, every file, and the
// overall progress in tenths.
struct QuietRun {
    QuietLog log{"Zephra unattended installation"};
    bool close_programs = false;   // /CLOSEAPPLICATIONS
    std::set<std::wstring> asked;  // the files whose programs were asked to close
};

// A file that the run must replace is held by a program (the game runs): the log and the script's standard error
// name it, and the program where the Restart Manager knows it. With /CLOSEAPPLICATIONS that program is asked to
// close, once for each file, as Inno Setup does; true when it closed, and the run looks again.
bool FileHeld(QuietRun& run, const std::wstring& path) {
    run.log.TellInUse(path, ProgramHoldingFile(path));
    if (!run.close_programs || !run.asked.insert(path).second)
        return false;
    const DWORD closed = CloseProgramsHoldingFile(path);
    const std::string file = WideToUtf8(path);
    run.log.Tell(closed == ERROR_SUCCESS ? "closed: the programs that held " + file
                 : closed == ERROR_NOT_FOUND
                     ? "not closed: the Restart Manager knows no program that holds " + file
                     : "not closed: the programs that hold " + file + " (error " + std::to_string(closed) + ")");
    return closed == ERROR_SUCCESS;
}

LRESULT CALLBACK QuietWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* run = reinterpret_cast<QuietRun*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!run)
        return DefWindowProcA(window, message, wparam, lparam);
    try {
        if (run->log.Note(message, wparam, lparam))
            return 0;
    } catch (...) {
        // Nothing may leave a window procedure; a line that could not be written is lost, the run goes on.
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// A message-only window of this thread: the worker runs on this thread too, so each notification is a direct
// call of the window procedure.
HWND CreateQuietWindow(QuietRun* run) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = QuietWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    if (window)
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(run));
    return window;
}

}  // namespace

bool RunQuietInstallIfAsked(const char* command_line, int* exit_code) {
    std::string line = command_line;
    CommandLineFields fields;
    if (!SplitCommandLine(&line[0], ActiveCodePage(), &fields) || std::strcmp(fields.rest, kQuietInstallField) != 0)
        return false;
    QuietRun run;
    if (run.log.Refused()) {
        *exit_code = kExitLogRefused;
        return true;
    }
    *exit_code = 1;
    if (!FitsAnsiPath(fields.package) || !OwnFilePassesSelfCheck()) {
        run.log.Line("refused: the installer's own file failed its self-check");
        return true;
    }
    *exit_code = kExitFailed;
    HostState state;
    state.package.Open(fields.package);
    if (FitsAnsiPath(fields.movie))
        state.movie_path = fields.movie;
    state.keys = RecordKeysOf(state.package);
    std::string refusal;
    if (!TakeInstallerGuard(state.keys, false, &refusal)) {
        run.log.Line("refused: " + refusal);
        *exit_code = kExitAlreadyRunning;
        return true;
    }

    const std::string language = AnsiEnvironment(L"ZEPHRA_QUIET_LANG");
    const bool traditional = language.empty() ? GetACP() != 936 : language == "traditional";
    std::wstring folder = WideEnvironment(L"ZEPHRA_QUIET_DIR");
    if (folder.empty())
        folder = ReinstallFolder(state.package, state.keys);
    // Read back as the form's directory would be: the folder itself, whatever the code page holds of it.
    const std::string directory = NoteSentFolder(state, folder);
    const std::string font = DefaultFontName(GetACP(), traditional);
    run.log.Line("package " + state.package.Path());
    run.log.Utf8Line("folder " + WideToUtf8(folder));
    run.log.Line(std::string("language ") + (traditional ? "traditional" : "simplified"));
    run.log.Line("font " + font);

    run.close_programs = WideEnvironment(L"ZEPHRA_QUIET_CLOSE") == L"1";
    state.file_held = [&run](const std::wstring& path) { return FileHeld(run, path); };
    state.host_window = CreateQuietWindow(&run);
    if (!state.host_window) {
        run.log.Line("failed: no window for the installation's notifications");
        return true;
    }
    // The values the face's install form would hold.
    const ChoiceReader read = [&](const char* variable) -> std::string {
        if (std::strcmp(variable, kMovieVarInstallDir) == 0)
            return directory;
        if (std::strcmp(variable, kMovieVarFont) == 0)
            return font;
        if (std::strcmp(variable, kMovieVarLanguage) == 0)
            return traditional ? "zh-tw" : "zh-cn";
        return std::string();
    };
    RunInstallationNow(state, read);
    DestroyWindow(state.host_window);
    *exit_code = InstallExitCode();
    return true;
}

}  // namespace zephra
