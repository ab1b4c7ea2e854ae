#include "app/host_dlg.h"

#include "app/about_dlg.h"
#include "app/command_table.h"
#include "app/installer_guard_win.h"
#include "base/dpi_win.h"
#include "install/worker_notify.h"
#include "res/resource.h"

namespace zephra {

CZephraDlg::CZephraDlg(HINSTANCE instance, char* command_line, HostState& state)
    : m_hInstance(instance),
      m_pszCommandLine(command_line),
      m_state(state),
      m_hIcon(LoadIconA(instance, MAKEINTRESOURCEA(IDR_MAINFRAME))) {}

// m_startupFile closes the handle if it is still open; one that start-up closed is not closed again.
CZephraDlg::~CZephraDlg() = default;

// A Unicode dialog, so that the template's texts show whole under every ANSI code page; the program's own
// texts still go in as ANSI (SetWindowTextA, MessageBoxA) and are converted by the system.
INT_PTR CZephraDlg::DoModal() {
    return DialogBoxParamW(m_hInstance, MAKEINTRESOURCEW(IDD_HOST), nullptr, DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

// Recovers the object at WM_INITDIALOG and hands every later message to it. Messages before that one
// (WM_SETFONT) take the defaults.
INT_PTR CALLBACK CZephraDlg::DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    CZephraDlg* dialog = nullptr;
    if (message == WM_INITDIALOG) {
        dialog = reinterpret_cast<CZephraDlg*>(lparam);
        dialog->m_hWnd = window;
        SetWindowLongPtrA(window, DWLP_USER, lparam);
    } else {
        dialog = reinterpret_cast<CZephraDlg*>(GetWindowLongPtrA(window, DWLP_USER));
    }
    if (!dialog)
        return FALSE;
    try {
        return dialog->HandleMessage(message, wparam, lparam);
    } catch (...) {
        // Nothing may leave a dialog procedure; a message that failed takes the defaults.
        return FALSE;
    }
}

INT_PTR CZephraDlg::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    if (IsInstallerActivation(message))  // a second start of this game's installer
        return ComeForward(m_hWnd);
    m_log.Note(message, wparam, lparam);  // the worker's notifications, also handled below
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog();
        case WM_SYSCOMMAND:
            return OnSysCommand(wparam);
        case WM_PAINT:
            return OnPaint();
        case WM_QUERYDRAGICON:
            return reinterpret_cast<INT_PTR>(m_hIcon);  // returned directly, as this message's result
        case WM_COMMAND:
            return OnCommand(wparam);
        case WMU_SHOW_INSTALL:
            return Result(OnShowInstall(m_movie));
        case WMU_FILE_PROGRESS:
            return Result(OnFileProgress(m_movie, wparam, lparam));
        case WMU_TOTAL_PROGRESS:
            return Result(OnTotalProgress(m_movie, wparam));
        case WMU_INSTALL_RESULT:
            return Result(OnInstallResult(m_movie, m_state.keys, wparam, lparam));
        case WM_NOTIFY:
            return OnNotify(reinterpret_cast<const NMHDR*>(lparam));
        case WM_DPICHANGED:
            return OnDpiChanged(reinterpret_cast<const RECT*>(lparam));
        case WM_SYSCOLORCHANGE:
        case WM_SETTINGCHANGE:
            // A high-contrast scheme turned on or off, new system colours: only top-level windows are told, so
            // the movie hears of them through its control.
            SendMessageW(m_movie.GetSafeHwnd(), message, wparam, lparam);
            return FALSE;
    }
    return FALSE;
}

INT_PTR CZephraDlg::Result(LRESULT value) {
    SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, value);
    return TRUE;
}

// The About item; the system keeps the low four bits of the command, so 16 to 31 all mean it. Every other
// command (move, close, ...) takes the default processing.
BOOL CZephraDlg::OnSysCommand(WPARAM command) {
    if ((command & 0xFFF0) != ID_SYSMENU_ABOUT)
        return FALSE;
    CAboutDlg about;
    about.DoModal(m_hWnd, m_state.package);
    return TRUE;
}

// Minimised, the window shows its icon centred in the client area; otherwise the dialog paints as usual.
BOOL CZephraDlg::OnPaint() {
    if (!IsIconic(m_hWnd))
        return FALSE;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    SendMessageA(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    int icon_width = GetSystemMetrics(SM_CXICON);
    int icon_height = GetSystemMetrics(SM_CYICON);
    RECT client;
    GetClientRect(m_hWnd, &client);
    int x = (client.right - client.left - icon_width + 1) / 2;
    int y = (client.bottom - client.top - icon_height + 1) / 2;
    DrawIcon(dc, x, y, m_hIcon);
    EndPaint(m_hWnd, &paint);
    return TRUE;
}

// Enter arrives as IDOK and is swallowed, so it never closes the window. IDCANCEL (the close box, Alt+F4,
// WM_CLOSE, Esc) ends the modal run.
BOOL CZephraDlg::OnCommand(WPARAM command) {
    switch (LOWORD(command)) {
        case IDOK:
            return TRUE;
        case IDCANCEL:
            EndDialog(m_hWnd, IDCANCEL);
            return TRUE;
    }
    return FALSE;
}

// Moved to a monitor of another DPI: the window stays where the system suggests and sizes its client area to the
// movie's logical size at the new DPI, exactly (the suggestion is the old size scaled, which may be a pixel off).
BOOL CZephraDlg::OnDpiChanged(const RECT* suggested) {
    FitToMovie(suggested->left, suggested->top);
    return TRUE;
}

// The event map: one entry, FSCommand of the movie control, bound to the dispatch.
BOOL CZephraDlg::OnNotify(const NMHDR* header) {
    if (header->idFrom != IDC_MOVIE || header->code != kMovieNotifyFSCommand)
        return FALSE;
    const auto* event = reinterpret_cast<const MovieCommandNotify*>(header);
    DispatchMovieCommand(m_state, m_movie, event->command, event->args);
    return Result(0);
}

}  // namespace zephra
