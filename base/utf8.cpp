/*
 * Converts between UTF-8, the platform's wide text and UTF-16 by hand. Decoding is strict and
 * fails the whole string at the first bad sequence, while encoding never fails and turns unpaired
 * surrogates into U+FFFD. Both UTF-16 routes pass through wide text: Utf8ToUtf16 decodes into it
 * and splits values above U+FFFF itself, and Utf16ToUtf8 joins pairs into it before EncodeUtf8.
 */
#include "base/utf8.h"

namespace zephra {

namespace {

const char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

}  // namespace

// The length follows the value's range with no check of it, e.g. U+20AC is below 0x10000 and gives
// E2 82 AC.
void AppendUtf8(std::string* out, char32_t c) {
    if (c < 0x80) {
        *out += static_cast<char>(c);
    } else if (c < 0x800) {
        *out += static_cast<char>(0xC0 | (c >> 6));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out += static_cast<char>(0xE0 | (c >> 12));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (c >> 18));
        *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendCodePoint(std::wstring* wide, char32_t c) {
    // Example: U+1F600 less 0x10000 is 0xF600, whose top ten bits 0x3D and low ten 0x200 give D83D
    // DE00.
    if (sizeof(wchar_t) == 2 && c >= 0x10000) {
        c -= 0x10000;
        *wide += static_cast<wchar_t>(0xD800 + (c >> 10));
        *wide += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    } else {
        *wide += static_cast<wchar_t>(c);
    }
}

bool DecodeUtf8(const std::string& utf8, std::wstring* wide) {
    wide->clear();
    // Each code point takes at least one byte and at most two wide units from four bytes, so the
    // wide text never outgrows the input.
    wide->reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        int extra;
        char32_t c;
        char32_t least;  // the smallest value that needs this many bytes; anything below is overlong
        // Stray continuation bytes 0x80 to 0xBF and leads from 0xF8 up fall to the last branch.
        if (lead < 0x80) {
            extra = 0, c = lead, least = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, c = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, c = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, c = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // Cut sequences: a three-byte lead with only two bytes left gives size - i equal to 2, not
        // above extra, so false.
        if (utf8.size() - i <= static_cast<size_t>(extra))
            return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        // C0 80 decodes to 0, below least 0x80, so it is overlong; F4 90 80 80 gives 0x110000 and
        // fails the range test.
        if (c < least || c > 0x10FFFF || IsSurrogate(c))
            return false;
        AppendCodePoint(wide, c);
        i += extra + 1;
    }
    return true;
}

std::string EncodeUtf8(const std::wstring& wide) {
    std::string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = static_cast<char32_t>(wide[i]);
        // Only a high unit followed by a low one is joined; either alone stays a surrogate and is
        // replaced below.
        if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
            char32_t low = static_cast<char32_t>(wide[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (IsSurrogate(c) || c > 0x10FFFF)
            c = kReplacement;
        AppendUtf8(&out, c);
    }
    return out;
}

// Through wide text, which already is UTF-16 on Windows and is not where wchar_t has 32 bits.
bool Utf8ToUtf16(std::string_view utf8, std::u16string* out) {
    out->clear();
    std::wstring wide;
    if (!DecodeUtf8(std::string(utf8), &wide))
        return false;
    for (wchar_t w : wide) {
        const uint32_t c = static_cast<uint32_t>(w);
        // With 16-bit wchar_t the wide text already holds pairs and every unit is copied; with 32
        // bits, values above U+FFFF are split here.
        if (c >= 0x10000) {
            out->push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(c));
        }
    }
    return true;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::wstring wide;
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char32_t c = utf16[i];
        const bool pair =
            c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF;
        if (pair) {
            AppendCodePoint(&wide, 0x10000 + ((c - 0xD800) << 10) + (utf16[++i] - 0xDC00));
        } else {
            AppendCodePoint(&wide, c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);  // an unpaired surrogate
        }
    }
    return EncodeUtf8(wide);
}

}  // namespace zephra
