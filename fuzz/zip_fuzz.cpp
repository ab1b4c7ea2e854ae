// libFuzzer target: open an archive from memory, list its entries, and test each one with a small buffer.
#include <cstddef>
#include <cstdint>

#include "zip/zip_archive.h"

namespace {

struct GoOn : CZipActionCallback {
    bool Callback(uint32_t) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GoOn callback;  // outlives the archive
    CZipArchive archive;
    try {
        archive.OpenFromMemory(data, size);
    } catch (const CZipException&) {
        return 0;
    }
    archive.SetPassword("quillbrook");
    archive.SetCallback(&callback);
    CZipFileHeader header;
    for (uint32_t i = 0; i < archive.GetCount(); ++i) {
        archive.GetFileInfo(header, i);
        (void)header.IsDirectory();
        try {
            (void)CZipArchive::TargetPath("install", header.GetFileName(), 950);
        } catch (const CZipException&) {
        }
        try {
            archive.TestFile(i, 4096);
        } catch (const CZipException&) {
        }
    }
    return 0;
}
