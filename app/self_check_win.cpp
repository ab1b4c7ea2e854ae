/*
 * Runs the self-check over an open file. The first 4096 bytes locate the stamp, and the stamp must
 * lie at or behind the image end. It must also name exactly its own offset as the covered length.
 * The bytes in front of it are then hashed in 64 KiB reads and compared with the stamped digest.
 * Any failed read fails the check.
 */
#include "app/self_check_win.h"

#include <string>
#include <vector>

#include "app/self_check.h"
#include "app/sha256.h"
#include "base/file_read_win.h"
#include "base/own_path_win.h"
#include "base/owners_win.h"
#include "package/image_end_win.h"

namespace zephra {

bool SelfCheckPasses(HANDLE file, uint32_t image_end) {
    LARGE_INTEGER size;
    if (image_end == 0 || !GetFileSizeEx(file, &size))
        return false;
    const uint64_t file_size = static_cast<uint64_t>(size.QuadPart);

    std::vector<unsigned char> head(kSelfCheckHeaderScan);
    // A file shorter than the scan window is read whole, and LocateStamp rejects one under 0x40
    // bytes.
    const DWORD head_size = static_cast<DWORD>(file_size < head.size() ? file_size : head.size());
    StampLayout layout;
    if (!ReadFileAt(file, 0, head.data(), head_size) || !LocateStamp(head.data(), head_size, file_size, &layout))
        return false;
    // The stamp lies behind the image, never inside what the loader maps.
    const uint64_t covered = layout.stamp_at;
    if (covered < image_end)
        return false;

    char stamp[kSelfCheckStampSize];
    uint64_t stamped_length = 0;
    std::string expected;
    // A stamp claiming any length other than its own offset fails, so nothing can be inserted in
    // front of it or cut out.
    if (!ReadFileAt(file, covered, stamp, sizeof stamp) || !ParseSelfCheckStamp(stamp, &stamped_length, &expected) ||
        stamped_length != covered)
        return false;

    Sha256 hash;
    std::vector<unsigned char> chunk(64 * 1024);
    for (uint64_t done = 0; done < covered;) {
        // Every read is a full chunk except the last, which takes only what remains before the
        // stamp.
        DWORD want = static_cast<DWORD>(covered - done < chunk.size() ? covered - done : chunk.size());
        if (!ReadFileAt(file, done, chunk.data(), want))
            return false;
        HashCoveredBytes(hash, chunk.data(), want, done, layout);
        done += want;
    }
    return hash.FinishHex() == expected;
}

bool OwnFilePassesSelfCheck() {
    const std::wstring own = OwnPathW();
    if (own.empty())
        return false;
    FileHandle file(CreateFileW(own.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // An image end of 0 from ImageEndOffsetOfFile makes SelfCheckPasses fail.
    return file && SelfCheckPasses(file.Get(), ImageEndOffsetOfFile(file.Get()));
}

}  // namespace zephra
