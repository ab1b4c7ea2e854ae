// The five movie variables that the program reads with GetVariable, by their full paths, and the data values
// of the language choice.
#pragma once

namespace zephra {

inline constexpr wchar_t kVarInstallDir[] = L"_root.my_win.content.m_txtInstallDir.text";
inline constexpr wchar_t kVarFont[] = L"_root.my_win.content.m_cboFont.selectedItem.label";
inline constexpr wchar_t kVarLanguage[] = L"_root.my_win.content.m_cboLang.selectedItem.data";
inline constexpr wchar_t kVarStdCheck[] = L"_root.my_win.content.m_chkStd.selected";
inline constexpr wchar_t kVarVoiceCheck[] = L"_root.my_win.content.m_chkVoice.selected";

inline constexpr wchar_t kLangDataSimplified[] = L"zh-cn";
inline constexpr wchar_t kLangDataTraditional[] = L"zh-tw";

}  // namespace zephra
