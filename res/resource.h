// Resource ids of the program, shared by zephra.rc and the code.
#pragma once

#define IDD_ABOUT 100
#define IDS_ABOUT_MENU 101
#define IDD_HOST 102
#define IDR_MAINFRAME 128
#define IDS_SELFCHECK_FAILED 200
#define IDC_MOVIE 1000
// The About box's lines: the game, its publisher, the installer and its maker (set in the player's language).
#define IDC_ABOUT_GAME 1010
#define IDC_ABOUT_PUBLISHER 1011
#define IDC_ABOUT_INSTALLER 1012
#define IDC_ABOUT_MAKER 1013

// System-menu command of the About item. WM_SYSCOMMAND keeps the low four bits for the system, so 16 to 31 all
// mean this item.
#define ID_SYSMENU_ABOUT 16

// Resource type of a dialog's control initialisation data: records of (control id, kind, length, bytes).
#define RT_DLGINIT_DATA 240
// Kind of a record that the control loads from its own property stream.
#define DLGINIT_LOAD_STREAM 0x0376

// Window class of the movie control, registered before the host window is created.
#define ZEPHRA_MOVIE_CLASS "ZephraMovie"

// The notice at every start, also the last line of the About box.
#define ZEPHRA_NOTICE_TEXT                                                                              \
    "This application serves as demonstration only. For more information, please contact Ada Quill at " \
    "ada.quill@zephra.example."
