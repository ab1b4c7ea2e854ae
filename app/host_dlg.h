// CZephraDlg: the host window (IDD_HOST), a modal dialog whose client area the movie control fills. Its
// initialisation is the program's start-up; from then on it serves the movie's commands, the install worker's
// notifications and the system menu.
#pragma once

#include <windows.h>

#include "app/quiet_log.h"
#include "base/owners_win.h"
#include "bridge/movie_control.h"
#include "bridge/shockwave_flash.h"
#include "install/host_state_win.h"

namespace zephra {

class CZephraDlg {
  public:
    // `command_line` is the launcher's "package|movie|number", split in place at start-up; it must stay valid
    // until DoModal returns. `instance` holds the templates, the icon and the own strings.
    // `state` receives what start-up learns; the handlers and the install worker read it from there, and it must
    // outlive any installation that the window starts.
    CZephraDlg(HINSTANCE instance, char* command_line, HostState& state);
    // Closes the start-up file handle if start-up left it open (after a failed self-check).
    ~CZephraDlg();
    CZephraDlg(const CZephraDlg&) = delete;
    CZephraDlg& operator=(const CZephraDlg&) = delete;

    // Creates the window from its template, runs start-up and the dialog's loop until the window closes.
    INT_PTR DoModal();

    // True when start-up refused the command line or the self-check failed and ended the dialog at once.
    bool StartupFailed() const { return m_bStartupFailed; }
    HWND GetSafeHwnd() const { return m_hWnd; }

  private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    INT_PTR HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
    // Sets the result of a message that returns a value and reports it handled.
    INT_PTR Result(LRESULT value);

    // The message map.
    BOOL OnSysCommand(WPARAM command);
    BOOL OnPaint();
    BOOL OnCommand(WPARAM command);
    BOOL OnNotify(const NMHDR* header);
    BOOL OnDpiChanged(const RECT* suggested);

    // Start-up (host_startup.cpp), run at WM_INITDIALOG.
    BOOL OnInitDialog();
    void AddAboutMenuItem();
    BOOL RefuseCommandLine();
    bool RunSelfCheck();
    BOOL FailSelfCheck();
    // Sizes the window around the movie's 800 x 600 logical units at the window's DPI, or smaller where the work
    // area is smaller, its corner at (left, top) or moved into the work area.
    void FitToMovie(int left = 0, int top = 0);
    void LoadPackage();
    void CentreOnWorkArea();

    HINSTANCE m_hInstance;
    char* m_pszCommandLine;
    HostState& m_state;
    HWND m_hWnd = nullptr;
    HICON m_hIcon = nullptr;
    CShockwaveflash1 m_movie;
    FileHandle m_startupFile;  // the own file, while start-up checks it
    QuietLog m_log;            // the run's log where setup.exe was given one (/LOG=): what the face shows, as lines
    bool m_bStartupFailed = false;
};

}  // namespace zephra
