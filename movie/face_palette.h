// The colours the face draws with: its own, or the system's under a high-contrast scheme, where a player has asked
// every program for the colours they can read. Portable: the system's colours come from the caller.
#pragma once

#include <cstdint>
#include <functional>

namespace zephra {

// A colour as Windows keeps it (COLORREF): 0x00BBGGRR.
using FaceColour = uint32_t;

// The system colours the face uses, by their role (GetSysColor's COLOR_WINDOW, ...).
enum class SystemColour { kWindow, kWindowText, kHighlight, kHighlightText, kGrayText };

struct FacePalette {
    FaceColour page, body_text, heading_text, disabled_text;
    FaceColour band, band_text, accent, divider;
    FaceColour bar, bar_back;
};

// Under a high-contrast scheme the page is the window's colours, the title band the selection's (highlight and its
// text), lines are in the window's text colour (the scheme's own greys may not stand out), the progress bars the
// highlight on the window, disabled text the gray text; the buttons, fields and lists draw themselves in the
// system's colours anyway. Otherwise the face's own colours, and `system` is not asked.
FacePalette ChooseFacePalette(bool high_contrast, const std::function<FaceColour(SystemColour)>& system);

}  // namespace zephra
