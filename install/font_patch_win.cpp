// The font patch, written through the install folder's held folders like every other write of a run, so that a
// link put in the executable's place cannot send the bytes into another file.
#include "install/font_patch_win.h"

#include <windows.h>

#include <cstdint>

#include "base/held_folders_win.h"
#include "base/owners_win.h"
#include "rules/install_rules.h"

namespace zephra {

bool PatchFontName(HeldFolders& folders,
                   const std::wstring& relative,
                   const char* offset_text,
                   const std::string& font) {
    uint32_t offset = 0;
    if (!ParseFontPatchOffset(offset_text, &offset) || font.size() > kFontNameMax)
        return false;
    // The executable as the plain file it must be, from its held folder; FILE_READ_ATTRIBUTES beside write access,
    // to learn the file's size on the same handle.
    FileHandle file;
    LARGE_INTEGER size;
    if (folders.OpenFile(relative, GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, &file) != ERROR_SUCCESS ||
        !GetFileSizeEx(file.Get(), &size) || !FontPatchFits(offset, font.size(), static_cast<uint64_t>(size.QuadPart)))
        return false;
    LARGE_INTEGER at;
    at.QuadPart = offset;
    if (!SetFilePointerEx(file.Get(), at, nullptr, FILE_BEGIN))
        return false;
    DWORD written = 0;
    const DWORD length = static_cast<DWORD>(font.size() + 1);  // the name and its terminator
    return WriteFile(file.Get(), font.c_str(), length, &written, nullptr) && written == length;
}

}  // namespace zephra
