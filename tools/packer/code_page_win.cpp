// Code page conversion by the system's own tables, the ones an installing system reads the names with.
#include <windows.h>

#include "tools/packer/code_page.h"

namespace zephra {

namespace {

bool ToWide(const std::string& text, UINT codepage, DWORD flags, std::wstring* out) {
    if (text.empty()) {
        out->clear();
        return true;
    }
    const int n = MultiByteToWideChar(codepage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0)
        return false;
    out->assign(static_cast<size_t>(n), L'\0');
    return MultiByteToWideChar(codepage, flags, text.data(), static_cast<int>(text.size()), &(*out)[0], n) == n;
}

}  // namespace

bool IsNameCodePage(unsigned codepage) {
    return codepage == 950 || codepage == 936;
}

bool EncodeInCodePage(const std::string& utf8, unsigned codepage, std::string* out) {
    std::wstring wide, back;
    if (!IsNameCodePage(codepage) || !ToWide(utf8, CP_UTF8, MB_ERR_INVALID_CHARS, &wide))
        return false;
    out->clear();
    if (wide.empty())
        return true;
    BOOL used_default = FALSE;
    const int n = WideCharToMultiByte(codepage, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, &used_default);
    if (n <= 0 || used_default)
        return false;
    out->assign(static_cast<size_t>(n), '\0');
    if (WideCharToMultiByte(codepage, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), &(*out)[0], n,
                            nullptr, &used_default) != n ||
        used_default)
        return false;
    return ToWide(*out, codepage, MB_ERR_INVALID_CHARS, &back) && back == wide;
}

}  // namespace zephra
