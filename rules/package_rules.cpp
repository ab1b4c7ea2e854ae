#include "rules/package_rules.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "package/package_format.h"
#include "rules/reserved_names.h"
#include "zip/zip_archive.h"

namespace zephra {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool HasControlCharacter(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20)
            return true;
    }
    return false;
}

// Splits at `separators`, empty parts kept. In UTF-8 no byte of a longer character is an ASCII one.
std::vector<std::string> Split(std::string_view text, std::string_view separators) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (separators.find(c) != std::string_view::npos)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The registry takes any name below the hive, and a path that ends in '\'; what breaks is a path that names no key
// (an empty name, a leading '\') or one that reads as a step up, and a line break in the manifest's header line.
std::string KeyPathFault(std::string_view text) {
    const std::string_view key = KeyPathWithoutTrailingSeparators(text);
    if (key.empty() || key[0] == '\\')
        return "a key path below the root key begins without '\\'";
    for (const std::string& name : Split(key, "\\")) {
        if (name.empty())
            return "key names are separated by one '\\' each";
        if (name == "." || name == "..")
            return "\"" + name + "\" names no key below the root key";
    }
    if (HasControlCharacter(text))
        return "no control characters (the installation's list of files names the key on one line)";
    return "";
}

// Joined to a folder without a separator in between: the game executable to the install folder, the default
// folder to Program Files.
std::string AppendedPathFault(unsigned id, std::string_view text) {
    const char* folder = id == IDS_GAME_EXE ? "the install folder" : "the Program Files folder";
    if (text[0] != '\\')
        return std::string("must begin with '\\' (the installer appends it to ") + folder + " as it is)";
    if (text.size() > 1 && IsSeparator(text[1]))
        return std::string("begins with one '\\' only (\"\\\\\" would begin a network or device path)");
    bool named = false;
    for (const std::string& part : Split(text.substr(1), "\\/")) {
        if (part.empty())
            continue;  // the system reads "a\\b" as "a\b"
        if (!CZipArchive::IsSafeNamePart(part))
            return "its part \"" + part + "\" leads out of " + folder +
                   " (\"..\" and other names of only dots and blanks, ':' of a drive or a stream, the device names "
                   "con, prn, aux, nul, com1-9, lpt1-9)";
        named = true;
    }
    if (!named)
        return std::string("must name something below ") + folder + " after its leading '\\'";
    return "";
}

// Trailing dots and blanks go, as the system drops them; ASCII letters to lower case, which is all that the
// reserved names hold.
std::string FoldedForWindows(std::string part) {
    while (!part.empty() && (part.back() == '.' || part.back() == ' '))
        part.pop_back();
    for (char& c : part) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return part;
}

// The ASCII character that Windows' best fit, converting to an ANSI code page, makes of `c` where it is one of the
// characters that matter to the rules: the fullwidth forms of ASCII (U+FF01 to U+FF5E, and the ideographic space)
// and the look-alikes of the separators, the dot and the colon. 0 for any other.
char32_t BestFitAscii(char32_t c) {
    if (c >= 0xFF01 && c <= 0xFF5E)
        return c - 0xFF01 + 0x21;
    switch (c) {
        case 0x3000:
            return ' ';
        case 0x2216:  // set minus
        case 0x29F5:  // reverse solidus operator
        case 0x29F9:  // big reverse solidus
        case 0xFE68:  // small reverse solidus
            return '\\';
        case 0x2044:  // fraction slash
        case 0x2215:  // division slash
        case 0x29F8:  // big solidus
            return '/';
        case 0x2024:  // one dot leader
        case 0xFE52:  // small full stop
            return '.';
        case 0x02D0:  // modifier letter triangular colon
        case 0x0589:  // armenian full stop
        case 0x2236:  // ratio
        case 0xFE13:  // presentation form for vertical colon
        case 0xFE55:  // small colon
        case 0xA789:  // modifier letter colon
            return ':';
        default:
            return 0;
    }
}

std::string StringFault(unsigned id, std::string_view text) {
    switch (id) {
        case IDS_USER_KEY:
        case IDS_MACHINE_KEY:
            return KeyPathFault(text);
        case IDS_DEFAULT_FOLDER:
        case IDS_GAME_EXE:
            return AppendedPathFault(id, text);
        default:
            return "";
    }
}

}  // namespace

std::string BestFitFolded(std::string_view text) {
    std::u16string utf16;
    if (!Utf8ToUtf16(text, &utf16))
        return std::string(text);
    std::string folded;
    for (size_t at = 0; at < utf16.size(); ++at) {
        char32_t c = utf16[at];
        if (c >= 0xD800 && c < 0xDC00 && at + 1 < utf16.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[++at] - 0xDC00);
        }
        const char32_t ascii = BestFitAscii(c);
        AppendUtf8(&folded, ascii ? ascii : c);
    }
    return folded;
}

std::string PackageStringFault(unsigned id, std::string_view text) {
    if (text.empty())
        return "";
    const std::string fault = StringFault(id, text);
    if (!fault.empty())
        return fault;
    // Loaded as ANSI text, the string may come out as another one: judged as that too.
    const std::string folded = BestFitFolded(text);
    const std::string folded_fault = folded == text ? std::string() : StringFault(id, folded);
    return folded_fault.empty()
               ? ""
               : folded_fault + " (as \"" + folded + "\", which the ANSI text of a Windows code page may read)";
}

std::string_view KeyPathWithoutTrailingSeparators(std::string_view key) {
    while (!key.empty() && key.back() == '\\')
        key.remove_suffix(1);
    return key;
}

namespace {

// The shortcut's file name, each character that no file name may hold in its fullwidth form or as '_'.
std::wstring LinkFileName(std::wstring_view name, bool fullwidth) {
    const std::wstring_view forbidden = L"\\/:*?\"<>|";
    std::wstring file;
    for (wchar_t c : name) {
        if (forbidden.find(c) != std::wstring_view::npos)
            file += fullwidth ? static_cast<wchar_t>(c - 0x21 + 0xFF01) : L'_';  // U+FF01 to U+FF5E: '!' to '~'
        else
            file += c < 0x20 ? L'_' : c;
    }
    // A name of dots and blanks only ("..", ". .") is no name of its own to the system: each of them becomes '_'.
    if (file.find_first_not_of(L". ") == std::wstring::npos)
        file.replace(0, file.size(), file.size(), L'_');
    // "con.lnk" is the console whatever its extension: the device part gets a '_', before its trailing blanks.
    if (!CZipArchive::IsSafeNamePart(EncodeUtf8(file) + ".lnk")) {
        size_t end = std::min(file.find(L'.'), file.size());
        while (end > 0 && file[end - 1] == L' ')
            --end;
        file.insert(end, 1, L'_');
    }
    return file;
}

}  // namespace

std::wstring ShortcutFileName(std::wstring_view name) {
    return LinkFileName(name, true);
}

std::wstring EarlierShortcutFileName(std::wstring_view name) {
    return LinkFileName(name, false);
}

std::string ShortcutFileName(std::string_view name) {
    std::wstring wide;
    if (!DecodeUtf8(std::string(name), &wide))
        return std::string(name);  // no UTF-8: no name a package may give (PackageStringFault)
    return EncodeUtf8(ShortcutFileName(wide));
}

int InstallerSlotOf(std::string_view name) {
    const std::string first = FoldedForWindows(Split(name, "\\/").front());
    for (int slot = 1; slot <= kManifestSlots; ++slot) {
        if (first == ManifestFileName(slot) || first == UninstallerFolderName(slot))
            return slot;
    }
    return 0;
}

int FreeInstallerSlot(const InstallerSlots& used) {
    for (int slot = 1; slot <= kManifestSlots; ++slot) {
        if (!used[slot])
            return slot;
    }
    return 0;
}

std::string ReservedInstallerNames() {
    const std::string last = std::to_string(kManifestSlots);
    return "uninstall.dat, uninstall-2.dat to uninstall-" + last +
           ".dat and the folders uninstall, uninstall-2 to "
           "uninstall-" +
           last + " (in any case)";
}

}  // namespace zephra
