#include "base/dpi_fit.h"

#include <algorithm>

namespace zephra {

unsigned FittingDpi(int logical_width, int logical_height, int width, int height, unsigned dpi) {
    if (logical_width <= 0 || logical_height <= 0 || width <= 0 || height <= 0)
        return 1;
    // Rounding to the nearest pixel lets a scale somewhat above the plain quotient fit; none beyond
    // (room + 1) * 96 / logical can. Start there and step down.
    const auto bound = [](int logical, int room) {
        return static_cast<unsigned>((static_cast<unsigned long long>(room) + 1) * kLogicalDpi /
                                     static_cast<unsigned>(logical));
    };
    const unsigned by_width = bound(logical_width, width), by_height = bound(logical_height, height);
    unsigned scale = std::min({dpi, by_width, by_height});
    while (scale > 1 && (ScaleLogical(logical_width, scale) > width || ScaleLogical(logical_height, scale) > height))
        --scale;
    return std::max(scale, 1u);
}

}  // namespace zephra
