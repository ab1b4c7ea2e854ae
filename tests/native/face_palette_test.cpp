/*
 * Checks how the face's palette is chosen. With a high-contrast scheme, each part of the face
 * takes the colour of one system role, fetched through the callback passed to ChooseFacePalette.
 * Without the scheme, the face keeps its own colours and the callback is never called. The tests
 * pass callbacks that either mark each role with its own colour or record whether they ran.
 */
#include "movie/face_palette.h"

#include <gtest/gtest.h>

namespace {

using zephra::ChooseFacePalette;
using zephra::FaceColour;
using zephra::FacePalette;
using zephra::SystemColour;

// Every role its own colour, so that a colour tells which role it came from.
FaceColour RoleColour(SystemColour role) {
    // Offsetting by the role's number gives each role a different colour, so an equal colour
    // proves which role a part was read from.
    return 0x100000u + static_cast<FaceColour>(role);
}

TEST(FacePalette, AHighContrastSchemeGivesTheSystemsColoursForEachPart) {
    const FacePalette p = ChooseFacePalette(true, RoleColour);
    const struct {
        const char* part;
        FaceColour got;
        SystemColour role;
    } parts[] = {
        {"page", p.page, SystemColour::kWindow},
        {"body text", p.body_text, SystemColour::kWindowText},
        {"heading", p.heading_text, SystemColour::kWindowText},
        {"disabled text", p.disabled_text, SystemColour::kGrayText},
        {"title band", p.band, SystemColour::kHighlight},
        {"title text", p.band_text, SystemColour::kHighlightText},
        {"accent strip", p.accent, SystemColour::kWindowText},
        {"divider", p.divider, SystemColour::kWindowText},
        {"progress bar", p.bar, SystemColour::kHighlight},
        {"progress back", p.bar_back, SystemColour::kWindow},
    };
    // Each failure names the part, since the colours alone would not tell which row went wrong.
    for (const auto& part : parts)
        EXPECT_EQ(RoleColour(part.role), part.got) << part.part;
}

// The scheme's black page with white text is drawn as such, not with the face's white page and grey text.
TEST(FacePalette, WithoutTheSchemeTheFacesOwnColoursAndTheSystemIsNotAsked) {
    // Set by the callback. It must stay false, since the face's own palette may not depend on the
    // system's colours.
    bool asked = false;
    const FacePalette own = ChooseFacePalette(false, [&](SystemColour) {
        asked = true;
        return FaceColour{0};
    });
    EXPECT_FALSE(asked);
    EXPECT_EQ(0xFFFFFFu, own.page);
    EXPECT_NE(own.page, own.body_text);
    EXPECT_NE(own.band, own.band_text);

    // This black-and-white scheme makes only kWindow and kHighlight black. The page therefore
    // turns black and every text role white.
    const FacePalette scheme = ChooseFacePalette(true, [](SystemColour role) {
        return role == SystemColour::kWindow || role == SystemColour::kHighlight ? FaceColour{0} : FaceColour{0xFFFFFF};
    });
    EXPECT_EQ(0u, scheme.page);
    EXPECT_EQ(0xFFFFFFu, scheme.body_text);
    EXPECT_EQ(0xFFFFFFu, scheme.band_text);
}

}  // namespace
