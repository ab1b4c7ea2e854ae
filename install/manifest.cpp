/*
 * Builds and reads the text of an installation manifest: a header naming the user key, then runs,
 * each opened by an "R" line, of lines made of one kind character, a space and a name, each line
 * ending in CR LF. ParseManifest walks the lines, passing one run counter through
 * ParseManifestLine, which drops malformed lines, lines before the first run and names that could
 * leave the install folder. ManifestRunBytes sizes one run with the same line builders.
 */
#include "install/manifest.h"

#include <unordered_set>
#include <utility>

namespace zephra {

namespace {

const char kHeaderStart[] = "ZEPHRA-MANIFEST 1 ";

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// A component that the system would strip to nothing or to "." / "..": it drops trailing dots and blanks.
bool IsDotsAndBlanks(std::string_view component) {
    for (char c : component) {
        if (c != '.' && c != ' ')
            return false;
    }
    return true;
}

bool HasControlCharacter(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20)
            return true;
    }
    return false;
}

// Splits at '\' and '/', empty components included.
std::vector<std::string> SplitAll(std::string_view name) {
    // Begins with one empty part, so a leading or trailing separator yields an empty component,
    // which IsSafeRelativeName refuses.
    std::vector<std::string> parts(1);
    for (char c : name) {
        if (IsSeparator(c))
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

bool IsNumber(std::string_view text) {
    // "U" lines count levels with at most three digits.
    if (text.empty() || text.size() > 3)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

}  // namespace

std::string ManifestHeader(std::string_view user_key) {
    return kHeaderStart + std::string(user_key) + "\r\n";
}

std::string ManifestRunLine() {
    return "R\r\n";
}

std::string ManifestLine(ManifestKind kind, std::string_view name) {
    return std::string(1, static_cast<char>(kind)) + " " + std::string(name) + "\r\n";
}

bool ParseManifestHeader(std::string_view line, std::string* user_key) {
    // The header's start without its terminator: 18 characters.
    const size_t start_size = sizeof kHeaderStart - 1;
    if (line.substr(0, start_size) != kHeaderStart)
        return false;
    *user_key = std::string(line.substr(start_size));
    return true;
}

bool ParseManifestLine(std::string_view line, int* run, ManifestEntry* entry) {
    if (line == "R") {
        // "R" is no entry. The count starts at -1, so the first "R" makes it run 0.
        ++*run;
        return false;
    }
    // Three characters at least: kind, space and one name character. Lines before any "R" are
    // dropped.
    if (line.size() < 3 || line[1] != ' ' || *run < 0)
        return false;
    const std::string_view name = line.substr(2);
    const char kind = line[0];
    if (kind == 'U') {
        if (!IsNumber(name))
            return false;
    } else if ((kind != 'D' && kind != 'F' && kind != 'W') || !IsSafeRelativeName(name)) {
        return false;
    }
    *entry = {static_cast<ManifestKind>(kind), std::string(name), *run};
    return true;
}

uint64_t ManifestRunBytes(const std::vector<std::string>& names, std::string_view user_key) {
    // The run line, and up to a dozen "U n" lines for the folders made above the install folder.
    uint64_t bytes =
        ManifestHeader(user_key).size() + ManifestRunLine().size() + 12 * ManifestLine(ManifestKind::kUp, "99").size();
    std::unordered_set<std::string_view> directories;
    for (const std::string& name : names) {
        // Each file costs its name plus 4 bytes: kind, space, CR LF.
        bytes += ManifestLine(ManifestKind::kNewFile, "").size() + name.size();
        const std::string_view whole(name);
        for (size_t at = whole.find_first_of("\\/"); at != std::string_view::npos;
             at = whole.find_first_of("\\/", at + 1)) {
            // Each distinct parent prefix is counted once as a directory line: "a/b/c" adds "a" (5
            // bytes) and "a/b" (7). The views point into `names`, which outlives the set.
            if (directories.insert(whole.substr(0, at)).second)
                bytes += ManifestLine(ManifestKind::kDirectory, "").size() + at;
        }
    }
    return bytes;
}

bool ParseManifest(std::string_view text, Manifest* manifest) {
    *manifest = Manifest();
    int run = -1;
    bool first = true;
    while (!text.empty()) {
        size_t end = text.find("\r\n");
        // A line without its CR LF is the torn end of a write that did not finish: it says nothing sure.
        if (end == std::string_view::npos)
            break;
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 2);
        // The first whole line must be the header, or the whole text is refused.
        if (first) {
            if (!ParseManifestHeader(line, &manifest->user_key))
                return false;
            first = false;
            continue;
        }
        ManifestEntry entry;
        if (ParseManifestLine(line, &run, &entry))
            manifest->entries.push_back(std::move(entry));
    }
    // Text with no complete line is no manifest.
    if (first)
        return false;
    // The number of "R" lines: 0 when there were none.
    manifest->runs = run + 1;
    return true;
}

bool IsSafeRelativeName(std::string_view name) {
    // A leading separator, any colon (drive letter or stream) and control characters are refused
    // outright.
    if (name.empty() || IsSeparator(name[0]) || name.find(':') != std::string_view::npos || HasControlCharacter(name))
        return false;
    for (const std::string& part : SplitAll(name)) {
        // Refuses doubled or trailing separators and components such as ".", ".." or "a. ".
        if (part.empty() || IsDotsAndBlanks(part))
            return false;
    }
    return true;
}

std::vector<std::string> NameComponents(std::string_view name) {
    return SplitAll(name);
}

}  // namespace zephra
