/*
 * Checks ImageEndOffset, which looks for a section header named ".rsrc" within the first 1024
 * bytes of an executable. It returns where that section's raw data end, its raw pointer plus its
 * raw size, or 0 when no whole header is found there. Each file is a zero-filled buffer with
 * section headers written at chosen offsets.
 */
#include "package/image_end.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using zephra::ImageEndOffset;

namespace {

// Writes v little-endian, low byte first, the byte order the header's fields are read in.
void PutLe32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A section header named `name` (up to 8 bytes) at `at`, with the given raw size and pointer.
void PutSection(std::vector<unsigned char>& b, size_t at, const char* name, uint32_t raw_size, uint32_t raw_ptr) {
    // Zeroing all 40 bytes first means a shorter name is followed by zero bytes. Offsets 16 and 20
    // are where a PE section header keeps its raw size and raw pointer.
    std::memset(&b[at], 0, 40);
    std::memcpy(&b[at], name, std::strlen(name));
    PutLe32(b, at + 16, raw_size);
    PutLe32(b, at + 20, raw_ptr);
}

TEST(ImageEndOffset, Cases) {
    struct Case {
        const char* what;
        size_t size;
        std::vector<std::pair<size_t, const char*>> sections;
        uint32_t expected;
    };
    // The header at 1000 is found and the one at 1004 is not. Its size and pointer end 24 bytes
    // into the header, and 1000 + 24 = 1024 is the last end inside the search.
    const Case cases[] = {
        {"found", 1024, {{0x178, ".text"}, {0x1a0, ".rsrc"}}, 0x1000 + 0x400},
        {"absent", 1024, {{0x178, ".text"}, {0x1a0, ".reloc"}}, 0},
        {"a sixth character does not match", 1024, {{0x1a0, ".rsrcx"}}, 0},
        {"beyond the first 1024 bytes", 2048, {{1024, ".rsrc"}}, 0},
        {"header cut by the end of the search", 1024, {{1024 - 20, ".rsrc"}}, 0},
        {"header cut by a short file", 100, {{90, ".rsrc"}}, 0},
        {"last header that fits", 1024, {{1000, ".rsrc"}}, 0x1000 + 0x400},
    };
    for (const Case& c : cases) {
        // The 40 spare bytes let a header near the end be written whole before the resize cuts the
        // file to its size, leaving a cut header with only its leading bytes.
        std::vector<unsigned char> file(c.size + 40, 0);
        for (auto& s : c.sections)
            PutSection(file, s.first, s.second, 0x400, 0x1000);
        file.resize(c.size);
        EXPECT_EQ(c.expected, ImageEndOffset(file.data(), file.size())) << c.what;
    }
}

TEST(ImageEndOffset, EarlierOccurrenceWinsAndSumWraps) {
    std::vector<unsigned char> file(1024, 0);
    // Copying 6 bytes includes the terminating zero, so this text matches like a real header. Its
    // fields sum to 0xFFFFFFF0 + 0x20, which is 0x10 modulo 2^32, and as the first match it wins
    // over the header at 0x1a0.
    std::memcpy(&file[0x40], ".rsrc", 6);  // in the DOS stub, say
    PutLe32(file, 0x40 + 16, 0xFFFFFFF0u);
    PutLe32(file, 0x40 + 20, 0x20);
    PutSection(file, 0x1a0, ".rsrc", 0x400, 0x1000);
    EXPECT_EQ(0x10u, ImageEndOffset(file.data(), file.size()));
}

TEST(ImageEndOffset, DataAppendedBehindTheImageChangesNothing) {
    std::vector<unsigned char> file(0x1400, 0);
    PutSection(file, 0x1a0, ".rsrc", 0x400, 0x1000);
    uint32_t before = ImageEndOffset(file.data(), file.size());
    // The appended bytes lie past the search, so the result still comes from the header: 0x1000 +
    // 0x400 = 0x1400, which here is also the file's length before the append.
    file.insert(file.end(), 5000, 0xAB);
    EXPECT_EQ(before, ImageEndOffset(file.data(), file.size()));
    EXPECT_EQ(0x1400u, before);
}

}  // namespace
