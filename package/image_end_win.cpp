/*
 * Reads up to kImageHeaderScan bytes through a Windows file handle and locates the image end.
 */
#include "package/image_end_win.h"

namespace zephra {

uint32_t ImageEndOffsetOfFile(HANDLE file) {
    unsigned char head[kImageHeaderScan];
    DWORD read = 0;
    if (!ReadFile(file, head, sizeof head, &read, nullptr))
        return 0;
    return ImageEndOffset(head, read);
}

}  // namespace zephra
