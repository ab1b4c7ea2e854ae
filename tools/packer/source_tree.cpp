/*
 * Walks a directory tree and turns each regular file and each empty directory into a PackEntry,
 * with its modification time as a DOS time. SetName checks every name and stores it in the form
 * the installer reads, either flagged UTF-8 or bytes in the chosen code page. Non-empty
 * directories get no entry of their own, since their files already imply them. The list is sorted
 * last, so it does not depend on the order the filesystem returns.
 */
#include "tools/packer/source_tree.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "base/utf8.h"
#include "tools/packer/code_page.h"
#include "tools/packer/output_file.h"

namespace zephra {

namespace {

namespace fs = std::filesystem;

// Checks the name of `e` and stores it as the installer will read it: in UTF-8, flagged as such where it is not
// ASCII, or in `codepage`.
bool SetName(PackEntry& e, unsigned codepage, std::string* error) {
    const std::string utf8 = e.name;
    bool ascii = true;
    for (unsigned char c : utf8) {
        // The byte test catches only ASCII controls; C1 controls are two bytes in UTF-8, so they
        // are checked after decoding.
        if (c < 0x20 || c == 0x7F || std::strchr("\\<>:\"|?*", c)) {
            *error = utf8 + ": names must not hold control characters or \\ < > : \" | ? * (Windows refuses them)";
            return false;
        }
        ascii = ascii && c < 0x80;
    }
    std::u16string units;
    if (!Utf8ToUtf16(utf8, &units)) {
        *error = utf8 + ": the name is no valid UTF-8 (name the files in UTF-8)";
        return false;
    }
    for (char16_t c : units) {
        if (c >= 0x80 && c <= 0x9F) {
            *error = utf8 + ": names must not hold control characters (Windows refuses them)";
            return false;
        }
    }
    // The length is counted in UTF-16 units for a UTF-8 name and in bytes for a code-page name,
    // matching the installer's buffers.
    size_t length = units.size();
    if (codepage != 0) {
        if (!EncodeInCodePage(utf8, codepage, &e.name)) {
            *error = utf8 + ": code page " + std::to_string(codepage) + " cannot hold this name";
            return false;
        }
        e.source_name = utf8;
        length = e.name.size();
    } else {
        // Only names with a byte of 0x80 or above get the UTF-8 flag, so "a/b.txt" stays
        // unflagged.
        e.utf8_name = !ascii;
    }
    if (length > kMaxEntryName) {
        *error = utf8 + ": the name is longer than " + std::to_string(kMaxEntryName) +
                 (codepage ? " bytes in code page " + std::to_string(codepage) : " characters");
        return false;
    }
    return true;
}

std::string NameOf(const fs::path& dir, const fs::path& item) {
    // For example, dir "/src" and item "/src/data/a.pak" give "data/a.pak".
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
        // fs::status follows links, so a link to a file is packed as that file, and a broken link
        // fails here.
        const fs::file_status status = fs::status(item, ec);
        if (ec)
            break;
        if (fs::is_directory(status)) {
            const bool empty = fs::is_empty(item, ec);
            if (ec)
                break;
            // A non-empty directory is skipped because its files already create its path.
            if (!empty)
                continue;
            PackEntry e = DirectoryEntry(NameOf(dir, item));
            if (!SetName(e, codepage, error))
                return false;
            entries->push_back(std::move(e));
            continue;
        }
        // Sockets, devices and similar items are refused rather than skipped.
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
    // Sorting runs after SetName, so with a code page the stored code-page bytes set the order,
    // not the UTF-8 form.
    std::sort(entries->begin(), entries->end(), [](const PackEntry& a, const PackEntry& b) { return a.name < b.name; });
    return true;
}

}  // namespace zephra
