// The self-check over the program's own open file (Win32).
#pragma once

#include <windows.h>

#include <cstdint>

namespace zephra {

// `file` is the program's own file opened for reading, `image_end` its image end offset. Reads the file (the
// file position moves). Passes only for the file exactly as stamped; fails when the file cannot be read or has
// no image (image_end 0) or its stamp does not lie behind the image. A signed file passes when only what signing
// changes has changed (app/self_check.h).
bool SelfCheckPasses(HANDLE file, uint32_t image_end);

// The check over the running program's own file, opened for reading beside other readers (the runs without a
// window, which keep nothing open).
bool OwnFilePassesSelfCheck();

}  // namespace zephra
