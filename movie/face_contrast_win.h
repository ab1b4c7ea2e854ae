// Whether the player has a high-contrast scheme on, which the face then draws with. Its own file, so that a test can
// link one that says what it needs: Wine has no high-contrast scheme to turn on.
#pragma once

namespace zephra {

bool HighContrastSchemeOn();

}  // namespace zephra
