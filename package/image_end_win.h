// Image end offset of an open file, read from the file's current position (its start).
#pragma once

#include <windows.h>

#include "package/image_end.h"

namespace zephra {

// Reads up to 1024 bytes, so the file position moves; callers seek explicitly afterwards.
uint32_t ImageEndOffsetOfFile(HANDLE file);

}  // namespace zephra
