#include "tests/support/contrast_hook.h"

#include <windows.h>

#include <atomic>

#include "movie/face_contrast_win.h"

namespace zephra {

namespace {

std::atomic<test::ContrastScheme> g_scheme{test::ContrastScheme::kSystem};

}  // namespace

// Linked before the product's, which then is never taken from the library.
bool HighContrastSchemeOn() {
    switch (g_scheme.load()) {
        case test::ContrastScheme::kOn:
            return true;
        case test::ContrastScheme::kOff:
            return false;
        default: {
            HIGHCONTRASTW contrast = {};
            contrast.cbSize = sizeof contrast;
            return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
                   (contrast.dwFlags & HCF_HIGHCONTRASTON);
        }
    }
}

namespace test {

void SetContrastScheme(ContrastScheme scheme) {
    g_scheme = scheme;
}

}  // namespace test
}  // namespace zephra
