// The face's fonts: one family that draws Chinese well, in the sizes and weights the panel asks for.
#include <windows.h>

#include "movie/face_internal.h"

namespace zephra {

namespace {

int CALLBACK NoteFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool FamilyInstalled(HDC dc, const wchar_t* family) {
    LOGFONTW query = {};
    query.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(query.lfFaceName, family, LF_FACESIZE);
    bool found = false;
    EnumFontFamiliesExW(dc, &query, NoteFamily, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

}  // namespace

// The first installed family that draws Chinese well; "MS Shell Dlg 2" is a name every system maps to its
// dialog font, which links a CJK font on systems with an East Asian code page.
std::wstring ChooseFaceFamily() {
    static const wchar_t* const kFamilies[] = {
        L"Microsoft YaHei",  L"Microsoft JhengHei", L"SimSun", L"PMingLiU", L"WenQuanYi Micro Hei",
        L"Noto Sans CJK SC", L"Source Han Sans SC",
    };
    HDC dc = GetDC(nullptr);
    std::wstring chosen = L"MS Shell Dlg 2";
    for (const wchar_t* family : kFamilies) {
        if (FamilyInstalled(dc, family)) {
            chosen = family;
            break;
        }
    }
    ReleaseDC(nullptr, dc);
    return chosen;
}

HFONT MakeFaceFont(const std::wstring& family, int pixels, int weight) {
    return CreateFontW(-pixels, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, family.c_str());
}

}  // namespace zephra
