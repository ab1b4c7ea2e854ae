// The product's test hook of held folders: nothing. A test links its own (tests/support/held_folders_hook.cpp).
#include "base/held_folders_win.h"

namespace zephra {

void HeldFolders::LevelChecked(const std::wstring&) {}

}  // namespace zephra
