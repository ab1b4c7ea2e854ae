/*
 * Decides, without any system call, the language choice, the variant suffix rule, entry-name
 * limits and font-patch bounds.
 */
#include "rules/install_rules.h"

#include <cstring>

#include "base/ansi_chars.h"
#include "base/utf8.h"

namespace zephra {

bool IsTraditionalChoice(const std::string& language) {
    return language.size() >= 4 && language[3] == 't';
}

bool ShowsSimplifiedForm(unsigned codepage, bool first_given, bool simplified_given) {
    if (!simplified_given)
        return false;
    // When both forms are given, the Simplified one wins only on code page 936.
    return !first_given || codepage == 936;
}

bool KeepForLanguage(std::string& name, bool traditional) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return true;
    const char* suffix = name.c_str() + dot;
    const bool is_traditional = std::strcmp(suffix, ".cht") == 0;
    const bool is_simplified = std::strcmp(suffix, ".chs") == 0;
    if (!is_traditional && !is_simplified)
        return true;
    if (is_traditional != traditional)
        return false;
    // Cutting at the dot drops the suffix, so "a.txt.cht" installs as "a.txt".
    name.erase(dot);
    return true;
}

bool EntryNameFits(const std::string& stored_name, const std::string& install_name, unsigned codepage) {
    size_t length = stored_name.size();
    std::u16string units;
    // UTF-8 that fails to decode is measured in bytes instead.
    if (codepage == kUtf8CodePage && Utf8ToUtf16(stored_name, &units))
        length = units.size();
    if (length > kEntryNameMax || install_name.empty())
        return false;
    return !EndsWithCharOf(codepage, install_name, "\\/");
}

bool ParseFontPatchOffset(const char* text, uint32_t* offset) {
    if (!text)
        return false;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    uint64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        // Checking after each digit keeps value at most 0xFFFFFFFF*10+9, far inside 64 bits.
        if (value > 0xFFFFFFFFu)
            return false;
    }
    *offset = static_cast<uint32_t>(value);
    return true;
}

bool FontPatchFits(uint32_t offset, size_t font_length, uint64_t file_size) {
    if (font_length > kFontNameMax)
        return false;
    // The +1 is the zero byte. For example, offset 100 with 31 bytes needs at least 132 bytes of
    // file. The sum is widened to 64 bits so an offset near 2^32 cannot wrap.
    return static_cast<uint64_t>(offset) + font_length + 1 <= file_size;
}

}  // namespace zephra
