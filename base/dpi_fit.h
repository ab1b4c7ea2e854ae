// Sizes laid out in logical units (96 to the inch) and scaled to a DPI, and the scale at which they still fit a
// screen that is smaller than they are at its DPI. Portable.
#pragma once

namespace zephra {

const unsigned kLogicalDpi = 96;

// `logical` units (not negative) in pixels at `dpi`, rounded to the nearest, as MulDiv rounds.
inline int ScaleLogical(int logical, unsigned dpi) {
    return static_cast<int>((static_cast<unsigned long long>(logical) * dpi + kLogicalDpi / 2) / kLogicalDpi);
}

// The largest scale, given as a DPI and at most `dpi`, at which `logical_width` x `logical_height` units take at
// most `width` x `height` pixels; both sides scale alike, so the proportions stay. At least 1, however small the
// room: a window must still have a size.
unsigned FittingDpi(int logical_width, int logical_height, int width, int height, unsigned dpi);

}  // namespace zephra
