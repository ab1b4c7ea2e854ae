// The font patch, written through the handle that the extraction wrote the executable with, like every other write
// of a run to a file that the run made itself: a link or a second name put at the executable's name meanwhile
// cannot send the bytes into another file.
#include "install/font_patch_win.h"

#include <cstdint>

#include "base/ansi_text_win.h"
#include "base/held_folders_win.h"
#include "rules/install_rules.h"
#include "zip/zip_archive.h"

namespace zephra {

std::wstring ExecutableKey(const std::wstring& game_exe) {
    if (game_exe.size() < 2 || game_exe[0] != L'\\')
        return std::wstring();
    std::wstring key;
    size_t start = 1;
    while (start <= game_exe.size()) {
        size_t end = game_exe.find_first_of(L"\\/", start);
        if (end == std::wstring::npos)
            end = game_exe.size();
        // Each part as its entry's file was created: without trailing dots and blanks.
        const std::wstring part =
            Utf8ToWide(CZipArchive::WindowsNamePart(WideToUtf8(game_exe.substr(start, end - start))));
        if (!part.empty() && part != L".")
            key += (key.empty() ? L"" : L"\\") + part;
        start = end + 1;
    }
    return ComparableName(key);
}

bool PatchFontName(HANDLE file, const char* offset_text, const std::string& font) {
    uint32_t offset = 0;
    LARGE_INTEGER size;
    if (!ParseFontPatchOffset(offset_text, &offset) || font.size() > kFontNameMax || !GetFileSizeEx(file, &size) ||
        !FontPatchFits(offset, font.size(), static_cast<uint64_t>(size.QuadPart)))
        return false;
    LARGE_INTEGER at;
    at.QuadPart = offset;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN))
        return false;
    DWORD written = 0;
    const DWORD length = static_cast<DWORD>(font.size() + 1);  // the name and its terminator
    return WriteFile(file, font.c_str(), length, &written, nullptr) && written == length;
}

}  // namespace zephra
