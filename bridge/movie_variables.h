// The movie variables that the program reads with GetVariable, by their full paths (ANSI texts). The movie face
// builds its wide names from the same macros (movie/face_variables.h).
#pragma once

#define ZEPHRA_VAR_INSTALL_DIR "_root.my_win.content.m_txtInstallDir.text"
#define ZEPHRA_VAR_FONT "_root.my_win.content.m_cboFont.selectedItem.label"
#define ZEPHRA_VAR_LANGUAGE "_root.my_win.content.m_cboLang.selectedItem.data"
#define ZEPHRA_VAR_STD_CHECK "_root.my_win.content.m_chkStd.selected"
#define ZEPHRA_VAR_VOICE_CHECK "_root.my_win.content.m_chkVoice.selected"

namespace zephra {

inline constexpr char kMovieVarInstallDir[] = ZEPHRA_VAR_INSTALL_DIR;  // the install form's directory
inline constexpr char kMovieVarFont[] = ZEPHRA_VAR_FONT;               // the chosen font's name
inline constexpr char kMovieVarLanguage[] = ZEPHRA_VAR_LANGUAGE;       // the language choice's data value
inline constexpr char kMovieVarVoice[] = ZEPHRA_VAR_VOICE_CHECK;       // "false": leave the voice files out

}  // namespace zephra
