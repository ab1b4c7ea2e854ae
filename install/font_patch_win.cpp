// The font patch, written through the handle that the extraction wrote the executable with, like every other write
// of a run to a file that the run made itself: a link or a second name put at the executable's name meanwhile
// cannot send the bytes into another file.
#include "install/font_patch_win.h"

#include <cstdint>

#include "base/ansi_text_win.h"
#include "base/held_folders_win.h"
#include "rules/font_field.h"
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

namespace {

bool Skip(std::string* skipped, const std::string& why) {
    if (skipped)
        *skipped = why;
    return false;
}

// The same for a call that failed: its error, taken before anything else can change it.
bool SkipFailed(std::string* skipped, const std::string& what) {
    const DWORD error = GetLastError();
    return Skip(skipped, what + " (error " + std::to_string(error) + ")");
}

bool ReadAt(HANDLE file, uint32_t offset, unsigned char* bytes, DWORD size) {
    LARGE_INTEGER at;
    at.QuadPart = offset;
    DWORD got = 0;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ReadFile(file, bytes, size, &got, nullptr) && got == size;
}

}  // namespace

bool PatchFontName(HANDLE file, const char* offset_text, const std::string& font, std::string* skipped) {
    uint32_t offset = 0;
    if (!ParseFontPatchOffset(offset_text, &offset))
        return Skip(skipped, "the package gives no font field offset");
    if (font.size() > kFontNameMax)
        return Skip(skipped, "the font name is longer than " + std::to_string(kFontNameMax) + " bytes");
    const std::string at = std::to_string(offset);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return SkipFailed(skipped, "its size cannot be read");
    if (!FontPatchFits(offset, kFontNameMax, static_cast<uint64_t>(size.QuadPart)))
        return Skip(skipped, "the 32 bytes at " + at + " pass its end (" + std::to_string(size.QuadPart) + " bytes)");
    // The field as this handle reads it: the bytes that the write would replace.
    unsigned char field[kFontFieldSize];
    if (!ReadAt(file, offset, field, sizeof field))
        return SkipFailed(skipped, "the 32 bytes at " + at + " cannot be read");
    if (KindOfFontField(field) == FontFieldKind::kNone)
        return Skip(skipped, "the 32 bytes at " + at + " are not a font field (found " + HexBytes(field, 16) + " ...)");
    LARGE_INTEGER to;
    to.QuadPart = offset;
    if (!SetFilePointerEx(file, to, nullptr, FILE_BEGIN))
        return SkipFailed(skipped, "the seek to " + at + " failed");
    DWORD written = 0;
    const DWORD length = static_cast<DWORD>(font.size() + 1);  // the name and its terminator
    if (!WriteFile(file, font.c_str(), length, &written, nullptr) || written != length)
        return SkipFailed(skipped, "the write at " + at + " failed");
    return true;
}

}  // namespace zephra
