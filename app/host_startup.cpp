// The host window's initialisation: the program's start-up, run once at WM_INITDIALOG on the UI thread, before
// the window is first shown and before any other thread exists.
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/host_dlg.h"
#include "app/image_end_win.h"
#include "app/process_state.h"
#include "app/self_check_win.h"
#include "base/ansi_chars.h"
#include "base/ansi_chars_win.h"
#include "base/dpi_win.h"
#include "bridge/requests.h"
#include "game/install_record.h"
#include "install/package_format.h"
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
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string name(path, n < sizeof path ? n : 0);
    name = name.substr(FindLastCharOf(ActiveCodePage(), name, "\\/") + 1);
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
    g_process.host_window = m_hWnd;

    CommandLineFields fields;
    if (!SplitCommandLine(m_pszCommandLine, ActiveCodePage(), &fields) ||
        std::strlen(fields.package) >= sizeof g_process.package_path)
        return RefuseCommandLine();
    std::strcpy(g_process.package_path, fields.package);
    if (std::strlen(fields.movie) < sizeof g_process.movie_path)
        std::strcpy(g_process.movie_path, fields.movie);

    if (!RunSelfCheck())
        return FailSelfCheck();
    ReadArchiveBase(fields.package);

    m_movie.SetMovie(fields.movie);
    FitToMovie();
    LoadPackage();
    m_movie.CallFunction(requests::SetLanguage(GetACP()));
    ReportInstalledState(m_movie);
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
// that does not fit the package path buffer) is refused with a word on how to start it; nothing is read or
// written, and the program ends.
BOOL CZephraDlg::RefuseCommandLine() {
    MessageBoxA(m_hWnd, kUsage, ApplicationName().c_str(), MB_OK | MB_ICONEXCLAMATION);
    m_bStartupFailed = true;
    EndDialog(m_hWnd, IDCANCEL);
    return FALSE;
}

// The own file, opened without sharing, stays in m_startupFile. A file that cannot be opened fails the check.
bool CZephraDlg::RunSelfCheck() {
    char own[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, own, sizeof own);
    if (n == 0 || n >= sizeof own)
        return false;
    m_startupFile.Reset(CreateFileA(own, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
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

// The archive base offset: 4 bytes at the package's image end + 12, in its 16-byte trailer. A package that cannot be
// opened or ends before its 16-byte trailer leaves the offset unsettled (an installation then reports installFailBad).
void CZephraDlg::ReadArchiveBase(const char* package) {
    m_startupFile.Reset();  // the own file
    m_startupFile.Reset(CreateFileA(package, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    g_process.archive_base_offset = 0;
    g_process.archive_base_settled = false;
    LARGE_INTEGER size;
    if (m_startupFile && GetFileSizeEx(m_startupFile.Get(), &size)) {
        const uint64_t end = ImageEndOffsetOfFile(m_startupFile.Get());
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(end + kTrailerBaseOffsetAt);
        unsigned char offset[4];
        DWORD read = 0;
        if (static_cast<uint64_t>(size.QuadPart) >= end + kTrailerSize &&
            SetFilePointerEx(m_startupFile.Get(), at, nullptr, FILE_BEGIN) &&
            ReadFile(m_startupFile.Get(), offset, sizeof offset, &read, nullptr) && read == sizeof offset) {
            g_process.archive_base_offset = ReadLe32(offset);
            g_process.archive_base_settled = true;
        }
    }
    m_startupFile.Reset();
}

// The movie fills an 800 x 600 client area at the client's origin, in logical units: the program is per-monitor DPI
// aware, so at 144 DPI that is 1200 x 900 pixels. The window grows by its frame and caption, whatever their sizes
// on this system. At start-up the window's corner stays at the screen origin for now.
void CZephraDlg::FitToMovie(int left, int top) {
    const UINT dpi = WindowDpi(m_hWnd);
    const int kWidth = ScaleToDpi(800, dpi), kHeight = ScaleToDpi(600, dpi);
    MoveWindow(m_movie.GetSafeHwnd(), 0, 0, kWidth, kHeight, TRUE);
    RECT client, window;
    GetClientRect(m_hWnd, &client);
    GetWindowRect(m_hWnd, &window);
    int width = kWidth + (window.right - window.left) - (client.right - client.left);
    int height = kHeight + (window.bottom - window.top) - (client.bottom - client.top);
    MoveWindow(m_hWnd, left, top, width, height, TRUE);
}

// The package is mapped as an image resource, never loaded as a program: no code of it runs, and its strings
// still load with LoadStringA. A package whose trailer could not be read is not mapped at all.
void CZephraDlg::LoadPackage() {
    g_process.package_module = nullptr;
    if (g_process.archive_base_settled)
        g_process.package_module =
            LoadLibraryExA(g_process.package_path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    DebugLine(g_process.package_module ? "handle valid" : "handle invalid");

    char title[kTextSize];
    if (!LoadText(g_process.package_module, IDS_WINDOW_TITLE, title))
        DebugLine("g_restext failed");
    if (!LoadText(g_process.package_module, IDS_USER_KEY, g_process.user_key_path))
        DebugLine("RegKeyCU failed");
    if (!LoadText(g_process.package_module, IDS_MACHINE_KEY, g_process.machine_key_path))
        DebugLine("RegKeyLM failed");
    ForgetUnsafeKeyPaths();  // a record outside Software is never written nor deleted
    SetWindowTextA(m_hWnd, title);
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
