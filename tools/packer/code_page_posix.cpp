// Code page conversion by the C library's iconv, whose CP950 and CP936 tables are Windows' own.
#include <iconv.h>

#include <cerrno>

#include "tools/packer/code_page.h"

namespace zephra {

namespace {

const char* IconvName(unsigned codepage) {
    return codepage == 950 ? "CP950" : codepage == 936 ? "CP936" : nullptr;
}

bool Convert(const char* to, const char* from, const std::string& in, std::string* out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    out->assign(in.size() * 4 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = out->data();
    size_t dst_left = out->size();
    const size_t done = iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1) || src_left != 0)
        return false;
    out->resize(out->size() - dst_left);
    return true;
}

}  // namespace

bool IsNameCodePage(unsigned codepage) {
    return IconvName(codepage) != nullptr;
}

bool EncodeInCodePage(const std::string& utf8, unsigned codepage, std::string* out) {
    const char* name = IconvName(codepage);
    std::string back;
    // iconv refuses a character that the table lacks (EILSEQ); the way back catches a mapping that is not exact.
    return name && Convert(name, "UTF-8", utf8, out) && Convert("UTF-8", name, *out, &back) && back == utf8;
}

}  // namespace zephra
