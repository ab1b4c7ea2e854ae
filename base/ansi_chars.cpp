/*
 * Walks 8-bit text character by character, using IsLeadByte to know where a two-byte character
 * starts. Every search begins at the text's start and steps with NextCharIndex, even when it looks
 * for the last match. A trail byte cannot be told apart from a lead byte by looking backward. Only
 * single-byte characters ever match a separator set.
 */
#include "base/ansi_chars.h"

#include <cstring>

namespace zephra {

// Code pages outside this switch, including kBytesCodePage and kUtf8CodePage, treat every byte as
// a character.
bool IsLeadByte(unsigned codepage, unsigned char byte) {
    switch (codepage) {
        case 932:  // Shift JIS
            return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        case 936:  // GBK
        case 949:  // Unified Hangul Code
        case 950:  // Big5
            return byte >= 0x81 && byte <= 0xFE;
        case 1361:  // Johab
            return (byte >= 0x84 && byte <= 0xD3) || (byte >= 0xD8 && byte <= 0xDE) || (byte >= 0xE0 && byte <= 0xF9);
        default:
            return false;
    }
}

const char* NextChar(unsigned codepage, const char* at) {
    if (*at == '\0')
        return at;
    // A lead byte at the very end is a character of its own: the terminator is never stepped over.
    if (IsLeadByte(codepage, static_cast<unsigned char>(*at)) && at[1] != '\0')
        return at + 2;
    return at + 1;
}

size_t NextCharIndex(unsigned codepage, const std::string& text, size_t i) {
    if (i >= text.size())
        return text.size();
    // A lead byte in the last position counts as one character, so the result never passes
    // text.size().
    if (IsLeadByte(codepage, static_cast<unsigned char>(text[i])) && i + 1 < text.size())
        return i + 2;
    return i + 1;
}

namespace {

bool IsOneOf(const std::string& text, size_t i, size_t next, const char* set) {
    // Requiring next == i + 1 skips trail bytes of two-byte characters. Under 950, in A5 5C 5C the
    // first 5C belongs to the character and only the second matches '\\'. The zero check is there
    // because strchr finds the set's terminator.
    return next == i + 1 && text[i] != '\0' && std::strchr(set, text[i]) != nullptr;
}

}  // namespace

size_t FindCharOf(unsigned codepage, const std::string& text, const char* set, size_t from) {
    for (size_t i = from; i < text.size();) {
        const size_t next = NextCharIndex(codepage, text, i);
        if (IsOneOf(text, i, next, set))
            return i;
        i = next;
    }
    return std::string::npos;
}

size_t FindLastCharOf(unsigned codepage, const std::string& text, const char* set) {
    size_t found = std::string::npos;
    for (size_t i = 0; i < text.size();) {
        const size_t next = NextCharIndex(codepage, text, i);
        if (IsOneOf(text, i, next, set))
            found = i;
        i = next;
    }
    return found;
}

size_t LastCharIndex(unsigned codepage, const std::string& text) {
    size_t last = std::string::npos;
    for (size_t i = 0; i < text.size(); i = NextCharIndex(codepage, text, i))
        last = i;
    return last;
}

bool EndsWithCharOf(unsigned codepage, const std::string& text, const char* set) {
    const size_t last = LastCharIndex(codepage, text);
    return last != std::string::npos && IsOneOf(text, last, text.size(), set);
}

std::vector<std::string> SplitAtChars(unsigned codepage, const std::string& text, const char* separators) {
    // Starting with one empty part makes empty text give one empty part, and each separator opens
    // a new part.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < text.size();) {
        const size_t next = NextCharIndex(codepage, text, i);
        if (IsOneOf(text, i, next, separators))
            parts.emplace_back();
        else
            parts.back().append(text, i, next - i);
        i = next;
    }
    return parts;
}

std::string ParentFolder(unsigned codepage, const std::string& path) {
    const size_t cut = FindLastCharOf(codepage, path, "\\/");
    // A separator only at index 0 gives an empty folder.
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string LastComponent(unsigned codepage, const std::string& path) {
    const size_t cut = FindLastCharOf(codepage, path, "\\/");
    // A path ending in a separator gives an empty component.
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace zephra
