// The free space where a folder is or would be made: the folder may not exist yet, so the nearest level of it
// that does exist is asked.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace zephra {

// Bytes available to this user on the volume of `folder`; false when no level of it exists or the system cannot
// tell (a relative or malformed path).
inline bool FreeSpaceFor(std::wstring folder, uint64_t* bytes) {
    for (;;) {
        const DWORD attributes = GetFileAttributesW(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (folder.back() != L'\\' && folder.back() != L'/')
                folder += L'\\';
            ULARGE_INTEGER available;
            if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr))
                return false;
            *bytes = available.QuadPart;
            return true;
        }
        const size_t cut = folder.find_last_of(L"\\/");
        if (cut == std::wstring::npos)
            return false;
        const size_t keep = cut == 2 && folder[1] == L':' ? 3 : cut;  // "C:\" stays a root, not "C:"
        if (keep == 0 || keep >= folder.size())
            return false;  // nothing shorter left to ask
        folder.erase(keep);
    }
}

}  // namespace zephra
