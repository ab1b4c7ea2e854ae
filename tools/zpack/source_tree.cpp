/*
 * Builds the sorted entry list for a package from a directory tree. A recursive walk turns each
 * regular file into a file entry and each empty directory into a directory entry, and CheckName
 * checks every name. The first error stops the walk and leaves one message in `error`.
 */
#include "tools/zpack/source_tree.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "tools/zpack/output_file.h"

namespace zephra {

namespace {

namespace fs = std::filesystem;

bool CheckName(const std::string& name, std::string* error) {
    for (unsigned char c : name) {
        // The bytes are unsigned here, so every byte of a multi-byte UTF-8 sequence (0x80 and
        // above) fails the range test.
        if (c < 0x20 || c > 0x7E || std::strchr("\\<>:\"|?*", c)) {
            *error = name +
                     ": names must be printable ASCII without \\ < > : \" | ? * (the installer reads them "
                     "in the installing system's code page)";
            return false;
        }
    }
    if (name.size() > kMaxEntryName) {
        *error = name + ": the name is longer than " + std::to_string(kMaxEntryName) + " bytes";
        return false;
    }
    return true;
}

// For dir/a/b.txt this gives "a/b.txt", with '/' separators on every platform.
std::string NameOf(const fs::path& dir, const fs::path& item) {
    return item.lexically_relative(dir).generic_u8string();
}

}  // namespace

bool ListSourceTree(const fs::path& dir, std::vector<PackEntry>* entries, std::string* error) {
    entries->clear();
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        *error = dir.string() + ": not a directory";
        return false;
    }
    // An error from the constructor or from increment sets ec, which ends the loop and is reported
    // after it.
    fs::recursive_directory_iterator it(dir, fs::directory_options::follow_directory_symlink, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& item = it->path();
        // fs::status follows links, so a link to a file counts as that file, and a dangling link
        // sets ec.
        const fs::file_status status = fs::status(item, ec);
        if (ec)
            break;
        // A directory that holds files is implied by their names, so only an empty one needs an
        // entry of its own.
        if (fs::is_directory(status)) {
            const bool empty = fs::is_empty(item, ec);
            if (ec)
                break;
            if (!empty)
                continue;
            PackEntry e = DirectoryEntry(NameOf(dir, item));
            if (!CheckName(e.name, error))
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
        if (!CheckName(e.name, error))
            return false;
        entries->push_back(std::move(e));
    }
    if (ec) {
        *error = "cannot list " + dir.string() + ": " + ec.message();
        return false;
    }
    // Compares the bytes of std::string, so "B" sorts before "a".
    std::sort(entries->begin(), entries->end(), [](const PackEntry& a, const PackEntry& b) { return a.name < b.name; });
    return true;
}

}  // namespace zephra
