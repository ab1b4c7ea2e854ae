/*
 * Reads the strings file one line at a time. Each key, given as a number or a name, is mapped to a
 * package string id, and each text must be valid UTF-8. Each id may appear only once; a repeat is
 * reported together with the line where that id first appeared.
 */
#include "tools/packer/strings_file.h"

#include <map>

#include "base/utf8.h"
#include "package/package_format.h"

namespace zephra {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

unsigned PackageStringKey(std::string_view key) {
    // Keys of more than five characters, or with any non-digit, are looked up by name, which also
    // keeps std::stoul from overflowing.
    if (key.empty() || key.size() > 5 || key.find_first_not_of("0123456789") != std::string_view::npos)
        return PackageStringId(key);
    const unsigned id = static_cast<unsigned>(std::stoul(std::string(key)));
    // A number counts only if it names a known string, so "999" with no name gives 0.
    return PackageStringName(id) ? id : 0;
}

bool ParseStringsFile(std::string_view text, PackageStrings* strings, int* line, std::string* error) {
    strings->clear();
    // A UTF-8 byte order mark at the start is dropped.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::map<unsigned, int> first_line;
    *line = 0;
    while (!text.empty()) {
        // The line is counted before blank lines and comments are skipped, so `line` matches the
        // file's own numbering.
        ++*line;
        const size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        const std::string_view s = Trim(raw);
        if (s.empty() || s.front() == '#')
            continue;
        // The split is at the first '=', so the text itself may contain '='.
        const size_t eq = s.find('=');
        if (eq == std::string_view::npos) {
            *error = "expected ID = text";
            return false;
        }
        const std::string_view key = Trim(s.substr(0, eq));
        const std::string_view value = Trim(s.substr(eq + 1));
        const unsigned id = PackageStringKey(key);
        if (id == 0) {
            *error = key.empty() ? "expected ID = text" : "unknown string id " + std::string(key);
            return false;
        }
        if (auto it = first_line.find(id); it != first_line.end()) {
            *error = "string " + std::to_string(id) + " " + PackageStringName(id) + " given twice (first on line " +
                     std::to_string(it->second) + ")";
            return false;
        }
        std::u16string utf16;
        if (!Utf8ToUtf16(value, &utf16)) {
            *error = "the text is not valid UTF-8";
            return false;
        }
        // The line is recorded only once the entry is accepted.
        first_line[id] = *line;
        (*strings)[id] = std::string(value);
    }
    return true;
}

}  // namespace zephra
