// Control identifiers of the built-in movie face. They never change, so that a test driver or any automation
// tool can find a control with GetDlgItem on the face's panel (IDC_FACE_PANEL, the one child window of the
// movie control) and press it with BM_CLICK. Every control is a direct child of the panel; a control that its
// screen does not use is hidden.
#pragma once

// The panel that fills the movie control.
#define IDC_FACE_PANEL 3000

// On every screen.
#define IDC_FACE_TITLE 3001    // title band text
#define IDC_FACE_HEADING 3002  // heading of the screen
#define IDC_FACE_MESSAGE 3003  // explanation or result text of the screen

// Start screen.
#define IDC_FACE_INSTALL 3010       // opens the install form: setdefaultdir, enumfonts (shown when not installed)
#define IDC_FACE_PLAY 3011          // startgame (shown when installed)
#define IDC_FACE_REMOVE 3012        // removegame with IDC_FACE_REMOVE_SAVES as "1"/"0" (shown when installed)
#define IDC_FACE_REMOVE_SAVES 3013  // check box: also remove saved games
#define IDC_FACE_WEBSITE 3014       // website
#define IDC_FACE_ABOUT 3015         // about
#define IDC_FACE_EXIT 3016          // exit
#define IDC_FACE_REINSTALL 3017     // the install form on the recorded folder (shown when installed)

// Install form.
#define IDC_FACE_DIR_LABEL 3020
#define IDC_FACE_DIR_EDIT 3021     // _root.my_win.content.m_txtInstallDir.text
#define IDC_FACE_BROWSE 3022       // browsefolder
#define IDC_FACE_DEFAULT_DIR 3023  // setdefaultdir
#define IDC_FACE_LANG_LABEL 3024
#define IDC_FACE_LANG_LIST 3025  // drop-down list; _root.my_win.content.m_cboLang.selectedItem.data
#define IDC_FACE_FONT_LABEL 3026
#define IDC_FACE_FONT_LIST 3027      // drop-down list; _root.my_win.content.m_cboFont.selectedItem.label
#define IDC_FACE_DEFAULT_FONT 3028   // resetdefaultfont with the language choice's flag
#define IDC_FACE_STD_CHECK 3029      // _root.my_win.content.m_chkStd.selected; never shown (changes nothing)
#define IDC_FACE_VOICE_CHECK 3030    // _root.my_win.content.m_chkVoice.selected; shown with voice files
#define IDC_FACE_START_INSTALL 3031  // startinstall
#define IDC_FACE_FORM_BACK 3032      // back to the start screen
#define IDC_FACE_SPACE 3033          // the space the chosen language variant needs and the drive has

// Progress screen.
#define IDC_FACE_FILE_LABEL 3040
#define IDC_FACE_FILE_NAME 3041  // setInstallFile
#define IDC_FACE_SINGLE_LABEL 3042
#define IDC_FACE_SINGLE_BAR 3043  // msctls_progress32, setInstallSinglePb
#define IDC_FACE_SINGLE_PERCENT 3044
#define IDC_FACE_TOTAL_LABEL 3045
#define IDC_FACE_TOTAL_BAR 3046  // msctls_progress32, setInstallTotalPb
#define IDC_FACE_TOTAL_PERCENT 3047
#define IDC_FACE_CANCEL 3048  // terminstall

// Result screens (installComplete, installFailMkdir, installFailBad, installFailCancel, removeComplete).
#define IDC_FACE_RESULT_BACK 3050  // back to the start screen
// After a complete installation: the box, checked each time, and Finish, which raises startgame when the box is
// checked (the game starts, the installer closes, as Play does) and exit when it is not.
#define IDC_FACE_RESULT_PLAY 3051  // check box: start the game on Finish
#define IDC_FACE_FINISH 3052       // startgame or exit
