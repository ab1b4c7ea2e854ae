/*
 * Sorts the 32 bytes of a font field into three kinds: the marker followed only by zero bytes, a
 * listed font name padded with zero bytes, or anything else. It also prints bytes as hex.
 * KindOfFontField tests for the marker first. Otherwise it measures the name up to its first zero
 * byte and requires zeros after it. The name must then read wholly as Big5 or wholly as GBK text,
 * which IsTextIn checks pair by pair using IsTrailByte.
 */
#include "rules/font_field.h"

#include <cstring>

namespace zephra {

namespace {

// Second bytes 0x40-0x7E count in both code pages; above them, 950 takes 0xA1-0xFE and 936 takes
// 0x80-0xFE.
bool IsTrailByte(unsigned codepage, unsigned char byte) {
    if (byte >= 0x40 && byte <= 0x7E)
        return true;
    return codepage == 950 ? byte >= 0xA1 && byte <= 0xFE : byte >= 0x80 && byte <= 0xFE;
}

// Whether `name` is printable text in `codepage` (950 or 936): ASCII from the blank to '~', or a lead byte
// 0x81-0xFE followed by a second byte of that code page.
bool IsTextIn(unsigned codepage, const unsigned char* name, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const unsigned char byte = name[i];
        if (byte >= 0x20 && byte <= 0x7E)
            continue;
        // A lead byte in the last position has no second byte, so a name ending in 0xA4 is
        // refused.
        if (byte < 0x81 || byte == 0xFF || i + 1 == size || !IsTrailByte(codepage, name[i + 1]))
            return false;
        ++i;
    }
    return true;
}

bool ZeroFrom(const unsigned char* field, size_t from) {
    for (size_t i = from; i < kFontFieldSize; ++i) {
        if (field[i] != 0)
            return false;
    }
    return true;
}

}  // namespace

FontFieldKind KindOfFontField(const unsigned char* field) {
    // The compare covers 16 bytes, including the marker's own zero byte, so ZeroFrom checks the
    // other 16.
    if (std::memcmp(field, kFontFieldMarker, kFontFieldMarkerSize) == 0 && ZeroFrom(field, kFontFieldMarkerSize))
        return FontFieldKind::kMarker;
    size_t length = 0;
    while (length < kFontFieldSize && field[length] != 0)
        ++length;
    // A name with no zero byte has length 32 and is already refused by the 14-byte limit.
    if (length == 0 || length >= kListedFontNameLimit || field[0] == '@' || field[0] == ' ' || !ZeroFrom(field, length))
        return FontFieldKind::kNone;
    return IsTextIn(950, field, length) || IsTextIn(936, field, length) ? FontFieldKind::kName : FontFieldKind::kNone;
}

std::string HexBytes(const unsigned char* bytes, size_t size) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        if (i > 0)
            text += ' ';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

}  // namespace zephra
