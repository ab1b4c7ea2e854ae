#include "package/package_file_win.h"

#include "base/ansi_text_win.h"
#include "base/file_read_win.h"
#include "base/owners_win.h"
#include "package/package_format.h"

namespace zephra {

namespace {

constexpr int kStringSize = MAX_PATH;

}  // namespace

void PackageFile::Open(const std::string& path) {
    path_ = path;
    settled_ = false;
    base_ = 0;
    {
        // Read without sharing, as start-up reads the program's own file: nobody changes it under the reading.
        FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        LARGE_INTEGER size;
        if (file && GetFileSizeEx(file.Get(), &size)) {
            const PackageReadAt read_at = [&file](uint64_t offset, unsigned char* buffer, size_t count) {
                return ReadFileAt(file.Get(), offset, buffer, static_cast<DWORD>(count));
            };
            settled_ = ReadArchiveBaseOffset(static_cast<uint64_t>(size.QuadPart), read_at, &base_);
        }
    }
    // The strings live in the module in front of the trailer: a package whose archive cannot be found still names
    // its game, its keys and its shortcut, for the removal of an installed game among others.
    module_ = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

std::string PackageFile::String(unsigned id) const {
    char text[kStringSize] = "";
    if (module_)
        LoadStringA(module_, id, text, sizeof text);
    return text;
}

std::wstring PackageFile::WideString(unsigned id) const {
    wchar_t text[kStringSize] = L"";
    if (module_)
        LoadStringW(module_, id, text, kStringSize);
    return text;
}

std::string PackageFile::Utf8String(unsigned id) const {
    return WideToUtf8(WideString(id));
}

}  // namespace zephra
