// The product's answer: the system's (SPI_GETHIGHCONTRAST). A test links its own (tests/support/contrast_hook.cpp),
// which the linker then takes instead of this file.
#include "movie/face_contrast_win.h"

#include <windows.h>

namespace zephra {

bool HighContrastSchemeOn() {
    HIGHCONTRASTW contrast = {};
    contrast.cbSize = sizeof contrast;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

}  // namespace zephra
