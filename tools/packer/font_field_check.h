// zpack's look at the font field of the game's executable: the 32 bytes at the offset of package string 109 must be
// a font field (rules/font_field.h) in every executable the package installs under the name of 106, or the font
// patch would write over the game's code or data; and, with --font-field auto, the offset found by the marker that
// the game's build left there.
#pragma once

#include <cstdint>
#include <string>

#include "tools/packer/packer.h"

namespace zephra {

// Whether the 32 bytes at `offset` of `executable` are a font field. Else false with one line in `error`, naming the
// file, what lies there (the code or data of which section, when the file is a PE image) and those bytes.
bool CheckFontField(const PackEntry& executable, uint32_t offset, std::string* error);

// The offset of the one font field that the game's build marked in `executable`: its marker (rules/font_field.h)
// followed by zero bytes. False with one line in `error` where it holds no marker, more than one, or a marker with
// other bytes behind it than a field's.
bool FindMarkedFontField(const PackEntry& executable, uint32_t* offset, std::string* error);

}  // namespace zephra
