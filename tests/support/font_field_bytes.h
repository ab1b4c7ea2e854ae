// A game executable's bytes with a font field laid in, for the tests of zpack and of the font patch.
#pragma once

#include <string>

#include "rules/font_field.h"

namespace zephra {
namespace test {

// `bytes` with `text` (by default the marker a game's build leaves) padded with zero bytes to the field's 32, at `at`.
inline std::string WithFontField(std::string bytes, size_t at, const std::string& text = kFontFieldMarker) {
    std::string field = text;
    field.resize(kFontFieldSize, '\0');
    bytes.replace(at, field.size(), field);
    return bytes;
}

}  // namespace test
}  // namespace zephra
