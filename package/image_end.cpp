#include "base/le_bytes.h"
#include "package/image_end.h"

#include <cstring>

namespace zephra {

uint32_t ImageEndOffset(const unsigned char* data, size_t size) {
    static const unsigned char kName[6] = {'.', 'r', 's', 'r', 'c', 0};
    if (size > kImageHeaderScan)
        size = kImageHeaderScan;
    for (size_t p = 0; p + sizeof kName <= size; ++p) {
        if (std::memcmp(data + p, kName, sizeof kName) != 0)
            continue;
        // The first match decides, even when its header is cut off by the end of the bytes read.
        if (p + 24 > size)
            return 0;
        return ReadLe32(data + p + 20) + ReadLe32(data + p + 16);
    }
    return 0;
}

}  // namespace zephra
