#include <windows.h>

#include <cstring>
#include <string_view>

#include "base/owners_win.h"
#include "bridge/requests.h"
#include "bridge/shockwave_flash.h"
#include "game/font_choice.h"
#include "game/fonts.h"

namespace zephra {

namespace {

// Once per enumerated font, on the UI thread inside EnumFontFamiliesExA: an addFont for each listed one.
// The name is the full name (elfFullName), not the logical font's face name. Returns 1 every time, so that the
// enumeration runs to its end.
int CALLBACK AddFontCallback(const LOGFONTA* font, const TEXTMETRICA*, DWORD font_type, LPARAM data) {
    try {
        const BYTE* field = reinterpret_cast<const ENUMLOGFONTEXA*>(font)->elfFullName;
        const char* name = reinterpret_cast<const char*>(field);
        const std::string_view full_name(name, strnlen(name, LF_FULLFACESIZE));
        if (IsListedFont(font_type, full_name))
            reinterpret_cast<CShockwaveflash1*>(data)->CallFunction(requests::AddFont(std::string(full_name)));
    } catch (...) {
        // Nothing may leave a callback into the system; the font is left out.
    }
    return 1;
}

// Big5 for the traditional variant, GB2312 for the simplified one.
BYTE CharsetOf(bool traditional) {
    return traditional ? CHINESEBIG5_CHARSET : GB2312_CHARSET;
}

}  // namespace

void OnEnumFonts(HostState& state, CShockwaveflash1& movie, bool flag) {
    {
        WindowDC dc(state.host_window);
        LOGFONTA all = {};  // no face name: every family of the character set
        all.lfCharSet = CharsetOf(flag);
        EnumFontFamiliesExA(dc.Get(), &all, AddFontCallback, reinterpret_cast<LPARAM>(&movie), 0);
    }
    OnResetDefaultFont(state, movie, flag);
}

void OnResetDefaultFont(HostState&, CShockwaveflash1& movie, bool flag) {
    movie.CallFunction(requests::SetDefaultFont(DefaultFontName(GetACP(), flag)));
}

}  // namespace zephra
