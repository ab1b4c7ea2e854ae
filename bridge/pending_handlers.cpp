// Movie command handlers whose work lands with later changes. Each does nothing yet; the change that brings a
// handler removes it from this file.
#include "install/install_worker.h"

namespace zephra {

void OnStartInstall(HWND, CShockwaveflash1&, bool) {}

}  // namespace zephra
