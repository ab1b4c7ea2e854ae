// The font list of the movie's font chooser and its default font.
#pragma once

#include "install/host_state_win.h"

namespace zephra {

// Both: the flag selects traditional Chinese. enumfonts borrows the host window's device context.
void OnEnumFonts(HostState& state, CShockwaveflash1& movie, bool flag);         // addFont per font, then setDefaultFont
void OnResetDefaultFont(HostState& state, CShockwaveflash1& movie, bool flag);  // setDefaultFont

}  // namespace zephra
