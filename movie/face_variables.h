// The five movie variables that the program reads with GetVariable, by their full paths, and the data values
// of the language choice.
#pragma once

#include "bridge/movie_variables.h"

namespace zephra {

inline constexpr wchar_t kVarInstallDir[] = L"" ZEPHRA_VAR_INSTALL_DIR;
inline constexpr wchar_t kVarFont[] = L"" ZEPHRA_VAR_FONT;
inline constexpr wchar_t kVarLanguage[] = L"" ZEPHRA_VAR_LANGUAGE;
inline constexpr wchar_t kVarStdCheck[] = L"" ZEPHRA_VAR_STD_CHECK;
inline constexpr wchar_t kVarVoiceCheck[] = L"" ZEPHRA_VAR_VOICE_CHECK;

inline constexpr wchar_t kLangDataSimplified[] = L"zh-cn";
inline constexpr wchar_t kLangDataTraditional[] = L"zh-tw";

}  // namespace zephra
