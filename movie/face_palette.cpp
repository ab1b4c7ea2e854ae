/*
 * Builds the face's palette: fixed colours normally, or, under high contrast, colours asked role
 * by role from the caller's `system` function.
 */
#include "movie/face_palette.h"

namespace zephra {

namespace {

// Packs the channels low byte first, as COLORREF does: Rgb(30, 58, 95) gives 30 | 58<<8 | 95<<16 =
// 0x005F3A1E.
constexpr FaceColour Rgb(unsigned r, unsigned g, unsigned b) {
    return r | (g << 8) | (b << 16);
}

}  // namespace

FacePalette ChooseFacePalette(bool high_contrast, const std::function<FaceColour(SystemColour)>& system) {
    if (!high_contrast) {
        FacePalette own;
        own.page = Rgb(255, 255, 255);
        own.body_text = Rgb(64, 64, 64);
        own.heading_text = Rgb(30, 58, 95);
        own.disabled_text = Rgb(150, 150, 150);
        own.band = Rgb(30, 58, 95);
        own.band_text = Rgb(255, 255, 255);
        own.accent = Rgb(217, 165, 58);
        own.divider = Rgb(220, 224, 230);
        own.bar = Rgb(46, 125, 200);
        own.bar_back = Rgb(232, 236, 241);
        return own;
    }
    // Chained assignments give several roles one system colour: heading and body text match, and
    // accent and divider both take the window text.
    FacePalette scheme;
    scheme.page = system(SystemColour::kWindow);
    scheme.body_text = scheme.heading_text = system(SystemColour::kWindowText);
    scheme.disabled_text = system(SystemColour::kGrayText);
    scheme.band = system(SystemColour::kHighlight);
    scheme.band_text = system(SystemColour::kHighlightText);
    scheme.accent = scheme.divider = system(SystemColour::kWindowText);
    scheme.bar = system(SystemColour::kHighlight);
    scheme.bar_back = system(SystemColour::kWindow);
    return scheme;
}

}  // namespace zephra
