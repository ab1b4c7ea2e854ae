// The font field: the 32 bytes of the game's executable that receive the font the player chose. zpack refuses a
// package whose offset names no such field, and the installer writes only into one, by the same rule, so that no
// package can write a font name over the game's code or data.
#pragma once

#include <cstddef>
#include <string>

namespace zephra {

// The field: the longest face name a font record takes (31 bytes) and its terminator.
constexpr size_t kFontFieldSize = 32;
// What a game's build leaves in its field: a 32-byte char array initialised with these 15 characters, the rest
// zero bytes. The '@' in front is never the start of a listed font's name.
constexpr char kFontFieldMarker[] = "@ZEPHRA:FONT@@@";
constexpr size_t kFontFieldMarkerSize = sizeof kFontFieldMarker;  // with its zero byte: the 16 bytes searched for
// The font list holds names shorter than this, in bytes: what the patch writes fits the field with room to spare.
constexpr size_t kListedFontNameLimit = 14;

enum class FontFieldKind {
    kNone,    // anything else: code, data, a field of another layout
    kMarker,  // the marker and zero bytes: as the game's build left it
    kName,    // a name as the font list holds it, padded with zero bytes: a game that names its default font there
};

// What the kFontFieldSize bytes at `field` are. A name is 1 to 13 bytes, not beginning with '@' or a blank, each
// character printable ASCII or a double-byte character of Big5 (code page 950) or of GBK (936), the name wholly in
// one of them: the code pages in which the patch writes the names of the Chinese fonts.
FontFieldKind KindOfFontField(const unsigned char* field);

// `size` bytes in hexadecimal, "55 8B EC", for telling what lies where a field was expected.
std::string HexBytes(const unsigned char* bytes, size_t size);

}  // namespace zephra
