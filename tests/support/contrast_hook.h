// The test side of the face's high-contrast question (movie/face_contrast_win.h): Wine refuses
// SPI_SETHIGHCONTRAST, so a test says itself whether a scheme is on. Linked into a test, it answers for the whole
// process; until a test sets it, it asks the system as the product does.
#pragma once

namespace zephra {
namespace test {

enum class ContrastScheme { kSystem, kOn, kOff };
void SetContrastScheme(ContrastScheme scheme);

}  // namespace test
}  // namespace zephra
