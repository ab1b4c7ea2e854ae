#include "tools/packer/source_tree.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "tools/packer/code_page.h"
#include "tools/packer/output_file.h"

namespace zephra {

namespace {

namespace fs = std::filesystem;

// Checks the name of `e` and stores it as the installer will read it.
bool SetName(PackEntry& e, unsigned codepage, std::string* error) {
    const std::string utf8 = e.name;
    for (unsigned char c : utf8) {
        if (c < 0x20 || c == 0x7F || std::strchr("\\<>:\"|?*", c)) {
            *error = utf8 + ": names must not hold control characters or \\ < > : \" | ? * (Windows refuses them)";
            return false;
        }
        if (c >= 0x80 && codepage == 0) {
            *error = utf8 +
                     ": names must be printable ASCII unless --codepage 950 or 936 says in which code page the "
                     "installing systems read them";
            return false;
        }
    }
    if (codepage != 0) {
        if (!EncodeInCodePage(utf8, codepage, &e.name)) {
            *error = utf8 + ": code page " + std::to_string(codepage) + " cannot hold this name";
            return false;
        }
        e.source_name = utf8;
    }
    if (e.name.size() > kMaxEntryName) {
        *error = utf8 + ": the name is longer than " + std::to_string(kMaxEntryName) + " bytes" +
                 (codepage ? " in code page " + std::to_string(codepage) : "");
        return false;
    }
    return true;
}

std::string NameOf(const fs::path& dir, const fs::path& item) {
    return item.lexically_relative(dir).generic_u8string();
}

}  // namespace

bool ListSourceTree(const fs::path& dir, unsigned codepage, std::vector<PackEntry>* entries, std::string* error) {
    entries->clear();
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        *error = dir.string() + ": not a directory";
        return false;
    }
    fs::recursive_directory_iterator it(dir, fs::directory_options::follow_directory_symlink, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& item = it->path();
        const fs::file_status status = fs::status(item, ec);
        if (ec)
            break;
        if (fs::is_directory(status)) {
            const bool empty = fs::is_empty(item, ec);
            if (ec)
                break;
            if (!empty)
                continue;
            PackEntry e = DirectoryEntry(NameOf(dir, item));
            if (!SetName(e, codepage, error))
                return false;
            entries->push_back(std::move(e));
            continue;
        }
        if (!fs::is_regular_file(status)) {
            *error = item.string() + ": not a regular file";
            return false;
        }
        uint64_t size;
        std::time_t mtime;
        if (!StatFile(item, &size, &mtime)) {
            *error = "cannot read " + PathError(item);
            return false;
        }
        PackEntry e = FileEntry(NameOf(dir, item), item, DosDateTimeOf(mtime));
        if (!SetName(e, codepage, error))
            return false;
        entries->push_back(std::move(e));
    }
    if (ec) {
        *error = "cannot list " + dir.string() + ": " + ec.message();
        return false;
    }
    std::sort(entries->begin(), entries->end(), [](const PackEntry& a, const PackEntry& b) { return a.name < b.name; });
    return true;
}

}  // namespace zephra
