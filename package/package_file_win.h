// The open package: where its archive begins and its string table, read once at start-up and then by every step
// that needs a package string or the archive. The file is mapped as an image resource, never loaded as a program:
// no code of it runs, and its strings still load with LoadStringA.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace zephra {

class PackageFile {
  public:
    PackageFile() = default;
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;

    // Reads where the archive begins, then maps the file. A file that cannot be opened, or whose trailer cannot be
    // read, leaves the archive's place unsettled (an installation then fails as a bad package); its strings are
    // still read where the system can map it as a module, and read empty where it cannot. The module stays mapped
    // for the process's life, for a worker that outlives the window.
    void Open(const std::string& path);

    const std::string& Path() const { return path_; }
    bool ArchiveSettled() const { return settled_; }
    uint32_t ArchiveBaseOffset() const { return base_; }
    bool Mapped() const { return module_ != nullptr; }

    // Package string `id` as LoadStringA gives it in a 260-byte buffer: converted to the ANSI code page, at most
    // 259 bytes; empty when the package or the string is missing (and never this program's own string).
    std::string String(unsigned id) const;
    // The same as the table holds it, unconverted; and in UTF-8, for checks that must see the characters
    // themselves whatever the code page.
    std::wstring WideString(unsigned id) const;
    std::string Utf8String(unsigned id) const;

  private:
    std::string path_;
    bool settled_ = false;
    uint32_t base_ = 0;
    HMODULE module_ = nullptr;
};

}  // namespace zephra
