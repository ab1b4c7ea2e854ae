#include "tools/packer/package_check.h"

#include <map>

#include "base/ansi_chars.h"
#include "base/utf8.h"
#include "package/package_format.h"
#include "rules/install_rules.h"
#include "rules/package_rules.h"
#include "rules/voice_files.h"
#include "tools/packer/font_field_check.h"
#include "tools/packer/output_file.h"
#include "zip/zip_archive.h"
#include "zip/zip_platform.h"

namespace zephra {

namespace {

// Characters that Windows refuses in a file name; ':' and the separators have rules of their own.
const char kForbiddenInNames[] = "<>\"|?*";

std::string Quoted(unsigned id, const std::string& text) {
    return std::to_string(id) + " " + PackageStringName(id) + " = " + text;
}

// The parts of a path between its separators, empty ones kept; UTF-8 and ASCII texts step byte by byte.
std::vector<std::string> SplitPath(const std::string& path, unsigned codepage = kBytesCodePage) {
    return SplitAtChars(codepage, path, "\\/");
}

// Whether the installer's reader takes `path` (relative, '\\' or '/' separators, in `codepage`) and writes it
// where it says, each part as Windows names it (without trailing dots and blanks, as every Windows program opens
// it): empty when it does, else why not, naming the part at fault as `shown` (the same path in UTF-8) spells it.
// The reader's own rule decides; the parts are tried one by one only to find the one at fault.
std::string RefusalOf(const std::string& path, unsigned codepage, const std::string& shown) {
    const std::vector<std::string> parts = SplitPath(path, codepage);
    std::string expected;
    for (const std::string& part : parts)
        expected += (expected.empty() ? "" : std::string(1, zipfs::kSeparator)) + CZipArchive::WindowsNamePart(part);
    try {
        if (CZipArchive::TargetPath("", path, codepage) == expected)
            return "";
    } catch (const CZipException&) {
    }
    const std::vector<std::string> shown_parts = SplitPath(shown.empty() ? path : shown);
    for (size_t i = 0; i < parts.size(); ++i) {
        try {
            CZipArchive::TargetPath("", parts[i].empty() ? "x" : parts[i], codepage);
        } catch (const CZipException&) {
            return "the installer refuses its part \"" + (i < shown_parts.size() ? shown_parts[i] : parts[i]) +
                   "\" (\"..\" and other names of only dots and blanks, ':' of a drive or a stream, and the device "
                   "names con, prn, aux, nul, com1-9, lpt1-9 are never installed)";
        }
    }
    return "the installer would not write it under this name (empty parts, a drive or a leading separator)";
}

// Windows' view of a name, for telling which names are the same file: each part without its trailing dots and
// blanks (which the system drops), then upper-cased as the file system compares names. Besides ASCII this
// covers the letters with case that the Chinese code pages hold: Latin-1, Greek, Cyrillic and the full-width
// Latin letters.
std::u16string FoldForWindows(const std::string& name) {
    std::string trimmed;
    for (const std::string& part : SplitPath(name)) {
        size_t end = part.size();
        while (end > 0 && (part[end - 1] == '.' || part[end - 1] == ' '))
            --end;
        if (!trimmed.empty())
            trimmed += '/';
        trimmed.append(part, 0, end);
    }
    std::u16string wide;
    if (!Utf8ToUtf16(trimmed, &wide))
        wide.assign(trimmed.begin(), trimmed.end());
    for (char16_t& c : wide) {
        if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) ||
            (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) || (c >= 0x430 && c <= 0x44F))
            c = static_cast<char16_t>(c - 0x20);
        else if (c == 0x3C2)
            c = 0x3A3;  // final sigma
        else if (c >= 0x450 && c <= 0x45F)
            c = static_cast<char16_t>(c - 0x50);
        else if (c >= 0xFF41 && c <= 0xFF5A)
            c = static_cast<char16_t>(c - 0x20);
    }
    return wide;
}

const char* ChoiceName(bool traditional) {
    return traditional ? "traditional" : "simplified";
}

// What each required string is for, in the message that refuses a package without it.
const char* WhyRequired(unsigned id) {
    switch (id) {
        case IDS_USER_KEY:
        case IDS_MACHINE_KEY:
            return "the installation record and the removal use this key";
        case IDS_DEFAULT_FOLDER:
            return "without it the default folder is the Program Files folder itself";
        case IDS_GAME_EXE:
            return "the font patch, the shortcut and Play need the game executable";
        case IDS_SHORTCUT_NAME:
            return "the Start-menu shortcut and the uninstall entry are named by it";
        case IDS_FONT_PATCH_OFFSET:
            return "the font patch writes the chosen font at this offset of the game executable";
        default:
            return "";
    }
}

bool Fail(std::string* error, const std::string& message) {
    *error = message;
    return false;
}

// 103 to 107, the strings that place things: refused by the installer's own rule, so that whatever this accepts
// installs. Beyond it, what would not stop an installation but may not be what the publisher meant is a warning.
bool CheckPlacingString(unsigned id, const std::string& text, std::vector<std::string>* warnings, std::string* error) {
    const std::string fault = PackageStringFault(id, text);
    if (!fault.empty())
        return Fail(error, Quoted(id, text) + ": " + fault);
    if (id == IDS_DEFAULT_FOLDER && text.find_first_of(kForbiddenInNames) != std::string::npos)
        return Fail(error, Quoted(id, text) +
                               ": Windows refuses < > \" | ? * in names: the default folder "
                               "could not be made");
    if ((id == IDS_USER_KEY || id == IDS_MACHINE_KEY) && text.find('/') != std::string::npos)
        warnings->push_back(Quoted(id, text) + ": '/' is part of a key's name in the registry, not a separator");
    if ((id == IDS_SHORTCUT_NAME || id == IDS_SHORTCUT_NAME_SIMPLIFIED) && ShortcutFileName(text) != text)
        warnings->push_back(Quoted(id, text) + ": the Start-menu shortcut is named \"" + ShortcutFileName(text) +
                            ".lnk\" (no file name holds \\ / : * ? \" < > |, a device name or only dots and "
                            "blanks); the display name keeps the text");
    return true;
}

// 109: the whole text one decimal number that fits 32 bits, read by the installer's own rule.
bool ParseOffset(const std::string& text, uint32_t* offset) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos &&
           ParseFontPatchOffset(text.c_str(), offset);
}

// The names the installer installs under one language choice: folded name -> the entry that goes there.
struct Installed {
    std::map<std::u16string, const PackEntry*> files;
    std::map<std::u16string, const PackEntry*> folders;  // every parent folder, by the first entry below it
};

// The name in UTF-8, as the publisher's tree spells it.
const std::string& SourceName(const PackEntry& e) {
    return e.source_name.empty() ? e.name : e.source_name;
}

// The name that the installer installs the entry under with one choice (the variant suffix cut), in `form`: the
// stored bytes or the UTF-8 source name; the suffix is ASCII, so both forms agree on it.
std::string InstallName(const std::string& form, bool traditional, bool* kept) {
    std::string name = form;
    *kept = KeepForLanguage(name, traditional);
    return name;
}

}  // namespace

bool MayBeLeftOut(unsigned id) {
    return id == IDS_WINDOW_TITLE || id == IDS_GAME_EXE || id == IDS_WEBSITE_URL || id == IDS_FONT_PATCH_OFFSET;
}

bool CheckStrings(const PackageStrings& strings,
                  const CheckOptions& options,
                  std::vector<std::string>* warnings,
                  std::string* error) {
    for (const PackageStringInfo& s : kPackageStrings) {
        auto it = strings.find(s.id);
        if (it == strings.end() || it->second.empty()) {
            if (options.allow_missing.count(s.id) || (s.id == IDS_FONT_PATCH_OFFSET && options.find_font_field))
                continue;
            const std::string missing = "no " + std::to_string(s.id) + " " + s.name;
            if (s.id == IDS_WINDOW_TITLE || s.id == IDS_WEBSITE_URL) {
                warnings->push_back(missing);  // an empty title bar, a website button that opens nothing
                continue;
            }
            std::string message = missing + ": " + WhyRequired(s.id);
            if (MayBeLeftOut(s.id))
                message += " (--allow-missing " + std::to_string(s.id) + " to leave it out on purpose)";
            return Fail(error, message);
        }
        const std::string& text = it->second;
        bool ok = true;
        switch (s.id) {
            case IDS_USER_KEY:
            case IDS_MACHINE_KEY:
            case IDS_DEFAULT_FOLDER:
            case IDS_GAME_EXE:
            case IDS_SHORTCUT_NAME:
                ok = CheckPlacingString(s.id, text, warnings, error);
                break;
            case IDS_FONT_PATCH_OFFSET: {
                uint32_t offset = 0;
                if (!ParseOffset(text, &offset))
                    ok = Fail(error, Quoted(s.id, text) + ": not a decimal number of at most 4294967295");
                break;
            }
            default:
                break;
        }
        if (!ok)
            return false;
    }
    // The game's name in Simplified characters names the shortcut where it is shown, as 107 does.
    auto simplified_name = strings.find(IDS_SHORTCUT_NAME_SIMPLIFIED);
    if (simplified_name != strings.end() && !simplified_name->second.empty() &&
        !CheckPlacingString(IDS_SHORTCUT_NAME_SIMPLIFIED, simplified_name->second, warnings, error))
        return false;
    return true;
}

bool CheckEntryNames(const std::vector<PackEntry>& entries, unsigned codepage, std::string* error) {
    // Names not stored in a code page are UTF-8, which the installer reads as such.
    if (codepage == 0)
        codepage = kUtf8CodePage;
    InstallerSlots taken;  // the installer's own names that the package's files use, which it then leaves to them
    for (bool traditional : {true, false}) {
        Installed installed;
        for (const PackEntry& e : entries) {
            if (e.directory)
                continue;  // never extracted: directories come into being as parents of files only
            bool kept = false;
            // The installer's rules run on the bytes it gets; Windows' comparison of names on the characters.
            const std::string stored = InstallName(e.name, traditional, &kept);
            if (!kept)
                continue;
            const std::string source = InstallName(SourceName(e), traditional, &kept);
            if (!EntryNameFits(e.name, stored, codepage))
                return Fail(error, SourceName(e) + ": " +
                                       (stored.empty() || EndsWithCharOf(codepage, stored, "\\/")
                                            ? std::string("the language suffix leaves no file name")
                                            : "longer than " + std::to_string(kEntryNameMax) +
                                                  (codepage == kUtf8CodePage ? " characters" : " bytes")));
            const std::string refusal = RefusalOf(stored, codepage, source);
            if (!refusal.empty())
                return Fail(error, SourceName(e) + ": " + refusal);
            taken.set(InstallerSlotOf(source));

            const std::u16string key = FoldForWindows(source);
            const PackEntry* other = nullptr;
            if (auto f = installed.files.find(key); f != installed.files.end())
                other = f->second;
            else if (auto d = installed.folders.find(key); d != installed.folders.end())
                other = d->second;
            for (size_t slash = key.find(u'/'); !other && slash != std::u16string::npos;
                 slash = key.find(u'/', slash + 1)) {
                const std::u16string folder = key.substr(0, slash);
                if (auto f = installed.files.find(folder); f != installed.files.end())
                    other = f->second;
                else
                    installed.folders.emplace(folder, &e);
            }
            if (other)
                return Fail(error, SourceName(*other) + " and " + SourceName(e) +
                                       " are the same file on Windows with the " + ChoiceName(traditional) +
                                       " choice (names that differ only in case, in trailing dots or blanks, or "
                                       "by a language suffix): one would overwrite the other");
            installed.files.emplace(key, &e);
        }
    }
    if (FreeInstallerSlot(taken) == 0)
        return Fail(error,
                    "the package's files take every name that the installer keeps for its list and its "
                    "uninstaller (" +
                        ReservedInstallerNames() + "); rename one of them");
    return true;
}

namespace {

// The file that the installer leaves at 106's name (`wanted`, folded) with one choice: the last entry there, as on
// disk; none where the choice installs no such file.
const PackEntry* ExecutableOf(const std::vector<PackEntry>& entries, const std::u16string& wanted, bool traditional) {
    const PackEntry* found = nullptr;
    for (const PackEntry& e : entries) {
        bool kept = false;
        const std::string name = InstallName(SourceName(e), traditional, &kept);
        if (kept && !e.directory && FoldForWindows(name) == wanted)
            found = &e;
    }
    return found;
}

}  // namespace

bool CheckGameExecutable(const PackageStrings& strings,
                         const std::vector<PackEntry>& entries,
                         const CheckOptions& options,
                         std::string* error) {
    auto exe = strings.find(IDS_GAME_EXE);
    if (exe == strings.end() || exe->second.size() < 2 || options.allow_missing.count(IDS_GAME_EXE))
        return true;
    const std::u16string wanted = FoldForWindows(exe->second.substr(1));
    uint32_t offset = 0;
    auto offset_text = strings.find(IDS_FONT_PATCH_OFFSET);
    const bool patched = offset_text != strings.end() && ParseOffset(offset_text->second, &offset);

    const PackEntry* checked = nullptr;  // a plain name is installed with both choices: its field is looked at once
    for (bool traditional : {true, false}) {
        const PackEntry* found = ExecutableOf(entries, wanted, traditional);
        if (!found)
            return Fail(error, Quoted(IDS_GAME_EXE, exe->second) + ": the " + ChoiceName(traditional) +
                                   " choice installs no such file (--allow-missing " + std::to_string(IDS_GAME_EXE) +
                                   " when it comes from elsewhere)");
        if (!patched || found == checked)
            continue;
        uint64_t size = found->data.size();
        std::time_t mtime;
        if (!found->path.empty() && !StatFile(found->path, &size, &mtime))
            return Fail(error, "cannot read " + PathError(found->path));
        if (!FontPatchFits(offset, kFontNameMax, size))
            return Fail(error, Quoted(IDS_FONT_PATCH_OFFSET, offset_text->second) + ": the font field (" +
                                   std::to_string(kFontNameMax + 1) + " bytes from there) passes the end of " +
                                   SourceName(*found) + " (" + std::to_string(size) + " bytes)");
        if (!CheckFontField(*found, offset, error))
            return false;
        checked = found;
    }
    return true;
}

bool FindFontFieldOffset(PackageStrings* strings, const std::vector<PackEntry>& entries, std::string* error) {
    auto exe = strings->find(IDS_GAME_EXE);
    if (exe == strings->end() || exe->second.size() < 2)
        return Fail(error, "--font-field auto: no 106 IDS_GAME_EXE to find the field in");
    const std::u16string wanted = FoldForWindows(exe->second.substr(1));
    const PackEntry* first = nullptr;
    uint32_t offset = 0;
    for (bool traditional : {true, false}) {
        const PackEntry* found = ExecutableOf(entries, wanted, traditional);
        if (!found || found == first)
            continue;  // the file's absence is CheckGameExecutable's to tell
        uint32_t at = 0;
        if (!FindMarkedFontField(*found, &at, error))
            return false;
        if (first && at != offset)
            return Fail(error, SourceName(*first) + " has its font field at " + std::to_string(offset) + ", " +
                                   SourceName(*found) + " at " + std::to_string(at) +
                                   ": one offset (109) serves both language choices");
        first = found;
        offset = at;
    }
    if (!first)
        return Fail(error,
                    Quoted(IDS_GAME_EXE, exe->second) + ": the tree holds no such file to find the font field in");
    std::string& text = (*strings)[IDS_FONT_PATCH_OFFSET];
    uint32_t given = 0;
    if (!text.empty() && (!ParseOffset(text, &given) || given != offset))
        return Fail(error, Quoted(IDS_FONT_PATCH_OFFSET, text) + ", but the font field of " + SourceName(*first) +
                               " lies at " + std::to_string(offset) + " (--font-field auto): leave 109 out");
    text = std::to_string(offset);
    return true;
}

void CheckVoiceFolder(const PackageStrings& strings,
                      const std::vector<PackEntry>& entries,
                      std::vector<std::string>* warnings) {
    auto voice = strings.find(IDS_VOICE_FOLDER);
    if (voice == strings.end() || voice->second.empty())
        return;
    for (const PackEntry& e : entries) {
        for (bool traditional : {true, false}) {
            bool kept = false;
            const std::string name = InstallName(SourceName(e), traditional, &kept);
            if (kept && !e.directory && LiesInFolder(name, voice->second, kBytesCodePage))
                return;
        }
    }
    warnings->push_back(Quoted(IDS_VOICE_FOLDER, voice->second) +
                        ": no file of the tree lies below it, so the install form's voice box changes nothing");
}

}  // namespace zephra
