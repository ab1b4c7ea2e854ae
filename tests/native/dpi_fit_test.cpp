#include "base/dpi_fit.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using zephra::FittingDpi;
using zephra::ScaleLogical;

bool Fits(unsigned scale, int width, int height) {
    return ScaleLogical(800, scale) <= width && ScaleLogical(600, scale) <= height;
}

// The movie's 800 x 600 units in the room that a work area leaves beside the window's frame.
TEST(DpiFit, TheLargestScaleThatFitsAndNeverMoreThanTheDpi) {
    const struct {
        int width, height;
        unsigned dpi;
        unsigned expected;  // 0: only the properties are checked
    } cases[] = {
        {1274, 992, 144, 144},  // 1280 x 1024 at 150 %: 1200 x 900 fits
        {800, 600, 96, 96},     // exactly
        {799, 600, 96, 0},      // one pixel short
        {1018, 736, 144, 0},    // 1024 x 768 at 150 %, less a frame and a caption: the height decides
        {1018, 736, 120, 117},  // at 125 % as well
        {1018, 736, 96, 96},    // 100 % fits
        {640, 2000, 192, 76},   // a tall, narrow screen: the width decides
        {1, 1, 96, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " at " << c.dpi);
        const unsigned scale = FittingDpi(800, 600, c.width, c.height, c.dpi);
        if (c.expected) {
            EXPECT_EQ(c.expected, scale);
        }
        EXPECT_LE(scale, c.dpi);
        if (scale > 1) {
            EXPECT_TRUE(Fits(scale, c.width, c.height));
        }
        if (scale < c.dpi) {
            EXPECT_FALSE(Fits(scale + 1, c.width, c.height)) << "a larger scale fits";
        }
        // The proportions stay 4:3, up to the rounding of each side.
        EXPECT_LE(std::abs(ScaleLogical(800, scale) * 3 - ScaleLogical(600, scale) * 4), 4);
    }
}

TEST(DpiFit, NoRoomStillGivesAScale) {
    for (int room : {0, -5})
        EXPECT_EQ(1u, FittingDpi(800, 600, room, 500, 144));
    EXPECT_EQ(1u, FittingDpi(0, 600, 800, 600, 96));
}

// A rounding that lands on the room exactly counts as fitting.
TEST(DpiFit, ScalesRoundToTheNearestPixelAsMulDivDoes) {
    EXPECT_EQ(1200, ScaleLogical(800, 144));
    EXPECT_EQ(833, ScaleLogical(800, 100));  // 833.33
    EXPECT_EQ(21, ScaleLogical(14, 144));    // 21.0
    EXPECT_EQ(2, ScaleLogical(1, 144));      // 1.5 rounds up
    EXPECT_EQ(100u, FittingDpi(800, 600, 833, 625, 144));
}

}  // namespace
