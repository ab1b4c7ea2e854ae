// The font list of the movie's font chooser and its default font.
#pragma once

#include "bridge/command_handler.h"

namespace zephra {

// Both: the flag selects traditional Chinese. enumfonts borrows the host window's device context.
void OnEnumFonts(HWND host, CShockwaveflash1& movie, bool flag);         // addFont per font, then setDefaultFont
void OnResetDefaultFont(HWND host, CShockwaveflash1& movie, bool flag);  // setDefaultFont

}  // namespace zephra
