// The host window's initialisation: the program's start-up, run once at WM_INITDIALOG on the UI thread, before
// the window is first shown and before any other thread exists.
#include <string>

#include "app/command_line.h"
#include "app/host_dlg.h"
#include "app/installer_guard_win.h"
#include "app/self_check_win.h"
#include "base/ansi_chars.h"
#include "base/ansi_chars_win.h"
#include "base/ansi_text_win.h"
#include "base/dpi_win.h"
#include "base/environment_win.h"
#include "base/own_path_win.h"
#include "bridge/requests.h"
#include "install/install_record.h"
#include "install/installed_game_win.h"
#include "install/package_strings_win.h"
#include "install/worker_notify.h"
#include "package/image_end_win.h"
#include "package/package_format.h"
#include "res/resource.h"

namespace zephra {

namespace {

// Texts loaded from string tables: at most 259 characters and a terminator.
constexpr int kTextSize = MAX_PATH;

const char kUsage[] =
    "This program is the installer's user interface and is started by the game's setup program.\n\n"
    "Please start setup.exe instead.";

// The program's executable file name without its extension: the caption of its own message boxes.
std::string ApplicationName() {
    const std::string name = LastComponent(ActiveCodePage(), OwnPath());
    size_t dot = FindLastCharOf(ActiveCodePage(), name, ".");
    return dot == std::string::npos ? name : name.substr(0, dot);
}

void DebugLine(const char* text) {
    OutputDebugStringA((std::string(text) + "\n").c_str());
}

// LoadStringA into a buffer of kTextSize bytes; the buffer holds the empty text when the string is missing.
bool LoadText(HINSTANCE module, UINT id, char* buffer) {
    buffer[0] = '\0';
    return module && LoadStringA(module, id, buffer, kTextSize) > 0;
}

}  // namespace

BOOL CZephraDlg::OnInitDialog() {
    m_movie.Attach(GetDlgItem(m_hWnd, IDC_MOVIE));  // created from the template with its settings
    AddAboutMenuItem();
    SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    m_state.host_window = m_hWnd;

    CommandLineFields fields;
    if (!SplitCommandLine(m_pszCommandLine, ActiveCodePage(), &fields) || !FitsAnsiPath(fields.package))
        return RefuseCommandLine();
    if (FitsAnsiPath(fields.movie))
        m_state.movie_path = fields.movie;

    if (!RunSelfCheck())
        return FailSelfCheck();
    m_startupFile.Reset();
    m_state.package.Open(fields.package);

    m_movie.SetMovie(fields.movie);
    FitToMovie();
    LoadPackage();
    MarkInstallerWindow(m_hWnd, m_state.keys);  // where a second start of this game's installer finds it
    // The language version that setup.exe was given (/LANG=), else the system's.
    const std::string language = AnsiEnvironment(L"ZEPHRA_QUIET_LANG");
    m_movie.CallFunction(requests::SetLanguage(language == "simplified"    ? 936
                                               : language == "traditional" ? 950
                                                                           : GetACP()));
    // An account that has no record of its own, of a game that the machine's entry names, takes that folder as its
    // own: Play and Remove then go where the game lies.
    AdoptMachineInstallation(m_state.keys);
    ReportInstalledState(m_movie, m_state.keys);
    // Where the installed game lies, for a reinstallation into the same folder: an addition a movie may ignore. A
    // DataDir that names a folder without the game's list is no such folder.
    std::wstring installed;
    if (FindRecordedFolder(m_state.keys, &installed))
        m_movie.CallFunction(requests::SetInstalledFolder(WideToAnsi(installed)));
    // Voice files the player may leave out: an addition a movie may ignore (it then installs them).
    const std::string voice = m_state.package.String(IDS_VOICE_FOLDER);
    if (!voice.empty())
        m_movie.CallFunction(requests::SetVoiceFolder(voice));
    MessageBoxA(m_hWnd, ZEPHRA_NOTICE_TEXT, "Notice", MB_OK | MB_ICONINFORMATION);

    CentreOnWorkArea();
    return TRUE;  // the focus goes to the first tab stop: the movie control
}

// A separator and the About item at the end of the system menu, unless the own string is missing or empty.
void CZephraDlg::AddAboutMenuItem() {
    char text[kTextSize];
    if (!LoadText(m_hInstance, IDS_ABOUT_MENU, text))
        return;
    HMENU menu = GetSystemMenu(m_hWnd, FALSE);
    if (!menu)
        return;
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, ID_SYSMENU_ABOUT, text);
}

// The program only runs with the launcher's "package|movie|number". Anything else (no fields, or a package path
// longer than the system's ANSI file functions take) is refused with a word on how to start it; nothing is read or
// written, and the program ends.
BOOL CZephraDlg::RefuseCommandLine() {
    MessageBoxA(m_hWnd, kUsage, ApplicationName().c_str(), MB_OK | MB_ICONEXCLAMATION);
    m_bStartupFailed = true;
    EndDialog(m_hWnd, IDCANCEL);
    return FALSE;
}

// The own file, opened without sharing, stays in m_startupFile. A file that cannot be opened fails the check.
bool CZephraDlg::RunSelfCheck() {
    const std::wstring own = OwnPathW();
    if (own.empty())
        return false;
    m_startupFile.Reset(CreateFileW(own.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!m_startupFile)
        return false;
    return SelfCheckPasses(m_startupFile.Get(), ImageEndOffsetOfFile(m_startupFile.Get()));
}

// The failure box (own string 200, the application name as caption, an error icon), then the end. The own file
// stays open until the dialog object goes; no movie is loaded and the title is not set.
BOOL CZephraDlg::FailSelfCheck() {
    char text[kTextSize];
    LoadText(m_hInstance, IDS_SELFCHECK_FAILED, text);
    MessageBoxA(m_hWnd, text, ApplicationName().c_str(), MB_OK | MB_ICONERROR);
    m_bStartupFailed = true;
    EndDialog(m_hWnd, IDOK);
    return FALSE;
}

// The movie fills an 800 x 600 client area at the client's origin, in logical units: the program is per-monitor DPI
// aware, so at 144 DPI that is 1200 x 900 pixels. The window grows by its frame and caption, whatever their sizes
// on this system. Where that is more than the work area of the monitor the window goes to (150 % on a 1024 x 768
// screen), the movie takes the largest scale that fits instead, in the same proportions: the face lays itself out
// at the scale of the area it is given, and a Flash movie shows all of itself in it. A window that does not fit
// where it was put is moved into the work area. At start-up the corner stays at the screen origin for now.
void CZephraDlg::FitToMovie(int left, int top) {
    const UINT dpi = WindowDpi(m_hWnd);
    RECT client, window;
    GetClientRect(m_hWnd, &client);
    GetWindowRect(m_hWnd, &window);
    const int frame_width = (window.right - window.left) - (client.right - client.left);
    const int frame_height = (window.bottom - window.top) - (client.bottom - client.top);
    RECT wanted = {left, top, left + ScaleToDpi(800, dpi) + frame_width, top + ScaleToDpi(600, dpi) + frame_height};
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    UINT scale = dpi;
    if (GetMonitorInfoW(MonitorFromRect(&wanted, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        scale = FittingDpi(800, 600, work.right - work.left - frame_width, work.bottom - work.top - frame_height, dpi);
        const int width = ScaleToDpi(800, scale) + frame_width, height = ScaleToDpi(600, scale) + frame_height;
        if (left + width > work.right)
            left = work.right - width > work.left ? work.right - width : work.left;
        if (top + height > work.bottom)
            top = work.bottom - height > work.top ? work.bottom - height : work.top;
    }
    const int movie_width = ScaleToDpi(800, scale), movie_height = ScaleToDpi(600, scale);
    MoveWindow(m_movie.GetSafeHwnd(), 0, 0, movie_width, movie_height, TRUE);
    MoveWindow(m_hWnd, left, top, movie_width + frame_width, movie_height + frame_height, TRUE);
}

// The package's title and the record's keys. A package whose trailer could not be read is not mapped at all, and
// every string of it reads empty.
void CZephraDlg::LoadPackage() {
    const PackageFile& package = m_state.package;
    DebugLine(package.Mapped() ? "handle valid" : "handle invalid");
    // The title in the form of this system's script, as the table holds it: the title bar shows characters that
    // the ANSI code page lacks, and the face's banner, which reads it from here, follows.
    const std::wstring title = package.WideString(ShownFormId(package, IDS_WINDOW_TITLE));
    if (title.empty())
        DebugLine("g_restext failed");
    if (package.String(IDS_USER_KEY).empty())
        DebugLine("RegKeyCU failed");
    if (package.String(IDS_MACHINE_KEY).empty())
        DebugLine("RegKeyLM failed");
    // A key path that names no key below its hive stays empty: no record is written, read or deleted there.
    m_state.keys = RecordKeysOf(package);
    SetWindowTextW(m_hWnd, title.c_str());
}

// Centred on the primary monitor's work area before it is first shown; on an axis where the window is larger,
// it keeps to the work area's left or top edge.
void CZephraDlg::CentreOnWorkArea() {
    RECT area, window;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    GetWindowRect(m_hWnd, &window);
    int width = window.right - window.left, height = window.bottom - window.top;
    int x = width < area.right - area.left ? area.left + (area.right - area.left - width) / 2 : area.left;
    int y = height < area.bottom - area.top ? area.top + (area.bottom - area.top - height) / 2 : area.top;
    SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace zephra
