// The package module's string table reader and the image end offset over arbitrary bytes: both read outside
// input (a package file named on the command line).
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/utf8.h"
#include "package/image_end.h"
#include "package/package_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zephra::StringTable strings;
    std::string error;
    if (zephra::ReadStringTable(data, size, &strings, &error)) {
        for (const auto& s : strings)
            zephra::Utf16ToUtf8(s.second);
    }
    zephra::ImageEndOffset(data, size);
    return 0;
}
