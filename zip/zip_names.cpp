// What an entry is called, and where it goes: the name it is handed out under, the target path of ExtractFile,
// and the names it refuses.
#include <zlib.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "base/ansi_chars.h"
#include "base/utf8.h"
#include "zip/zip_archive.h"
#include "zip/zip_bytes.h"
#include "zip/zip_platform.h"

namespace {

using namespace zephra::zipformat;

// UTF-8 that names a file: valid, and free of control characters (U+0000 would cut the name short, and no system
// takes the others in a file name).
bool IsNameUtf8(const std::string& text) {
    std::u16string units;
    if (!zephra::Utf8ToUtf16(text, &units))
        return false;
    for (char16_t c : units) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return false;
    }
    return true;
}

// The bytes of a name for a message: printable ASCII as it is, every other byte as \xNN, so that the message says
// exactly what is stored whatever the reader's code page.
std::string Escaped(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The UTF-8 name of a valid Unicode Path extra field for the stored name `raw`, if the field is there.
bool UnicodePathField(const unsigned char* extra, size_t length, const std::string& raw, std::string* utf8) {
    size_t at = 0;
    while (length - at >= kExtraHeaderSize) {
        const uint16_t id = zephra::ReadLe16(extra + at), size = zephra::ReadLe16(extra + at + 2);
        at += kExtraHeaderSize;
        if (size > length - at)
            return false;  // a field that runs past the end: the rest is no field
        const unsigned char* data = extra + at;
        at += size;
        if (id != kUnicodePathExtraId || size < 5 || data[0] != kUnicodePathVersion)
            continue;
        const uint32_t crc =
            static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size())));
        if (zephra::ReadLe32(data + 1) != crc)
            return false;  // stale: the name was changed by a tool that did not know of the field
        utf8->assign(reinterpret_cast<const char*>(data + 5), size - 5u);
        return IsNameUtf8(*utf8);
    }
    return false;
}

// Windows opens these devices whatever the directory and extension: "x\nul.txt" is the null device.
bool IsDeviceName(const std::string& component) {
    std::string base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;
    if (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0)
        return false;
    // Windows takes the superscript digits 1, 2 and 3 for ports too; a UTF-8 name can spell them (C2 B9, B2, B3).
    const std::string number = base.substr(3);
    return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

// Windows drops trailing dots and spaces from a path's parts, so ".. " and "..." would climb like "..".
bool IsOnlyDotsAndSpaces(const std::string& component) {
    return component.find_first_not_of(". ") == std::string::npos;
}

bool IsSafeComponent(const std::string& component) {
    if (component != "." && IsOnlyDotsAndSpaces(component))
        return false;
    // ':' would name a drive or an alternate data stream; a zero byte would cut the name short.
    if (component.find(':') != std::string::npos || component.find('\0') != std::string::npos)
        return false;
    return !IsDeviceName(component);
}

const char kSeparators[] = "\\/";

// `text` without its trailing separator characters; a second byte 0x5C of the last character (成功 ends in A5 5C
// in Big5) is part of the name.
std::string WithoutTrailingSeparators(unsigned codepage, std::string text) {
    while (zephra::EndsWithCharOf(codepage, text, kSeparators))
        text.pop_back();
    return text;
}

}  // namespace

std::string CZipArchive::TargetPath(const char* szPath, const std::string& name, unsigned codepage) {
    // The name loses its trailing separators, a drive prefix, and then its leading separators.
    std::string trimmed = WithoutTrailingSeparators(codepage, name);
    if (trimmed.size() >= 2 && std::isalpha(static_cast<unsigned char>(trimmed[0])) && trimmed[1] == ':')
        trimmed.erase(0, 2);
    std::vector<std::string> components;
    for (std::string& part : zephra::SplitAtChars(codepage, trimmed, kSeparators)) {
        if (!part.empty())
            components.push_back(std::move(part));
    }
    if (components.empty())
        throw CZipException(CZipException::unsafePath, name);
    for (const std::string& component : components) {
        if (!IsSafeComponent(component))
            throw CZipException(CZipException::unsafePath, name);
    }

    std::string target = WithoutTrailingSeparators(codepage, szPath ? szPath : "");
    const bool rooted = szPath && (szPath[0] == '\\' || szPath[0] == '/');
    if (zephra::zipfs::kSeparator != '\\') {
        for (size_t at = zephra::FindCharOf(codepage, target, "\\"); at != std::string::npos;
             at = zephra::FindCharOf(codepage, target, "\\", at + 1))
            target[at] = zephra::zipfs::kSeparator;
    }
    for (const std::string& component : components) {
        if (!target.empty() || rooted)
            target += zephra::zipfs::kSeparator;
        target += WindowsNamePart(component);
    }
    return target;
}

std::string CZipArchive::DecodeName(const CZipFileHeader& h, const unsigned char* extra, size_t extraLength) const {
    const std::string& raw = h.m_szRawName;
    std::string unicode;
    bool isUnicode = false;
    if (h.m_uFlag & kFlagUtf8) {
        // A writer that sets the flag promises UTF-8: anything else is a damaged name, not one to guess at.
        if (!IsNameUtf8(raw))
            throw CZipException(
                CZipException::badZipFile, m_szArchiveName, 0,
                "the entry name \"" + Escaped(raw) + "\" is marked as UTF-8 but is no valid UTF-8 file name");
        unicode = raw;
        isUnicode = true;
    } else {
        isUnicode = UnicodePathField(extra, extraLength, raw, &unicode);
    }
    const bool oem = h.GetSystemCompatibility() == CZipFileHeader::hostMsDos;
    if (oem && !isUnicode) {
        if (m_uOemCodePage == zephra::zipfs::kOemCodePage && !m_bUtf8Names)
            return zephra::zipfs::ConvertOemName(raw);
        unicode = zephra::zipfs::StoredNameToUtf8(raw, m_uOemCodePage);
        isUnicode = true;
    }
    if (m_bUtf8Names)
        return isUnicode ? unicode : zephra::zipfs::StoredNameToUtf8(raw, m_uNameCodePage);
    return isUnicode ? zephra::zipfs::Utf8ToCodePage(unicode, m_uNameCodePage) : raw;
}

bool CZipArchive::IsSafeNamePart(const std::string& part) {
    return IsSafeComponent(part);
}

std::string CZipArchive::WindowsNamePart(std::string part) {
    // No second byte of a double-byte character is a dot or a blank: the bytes cut are characters of their own.
    if (part == ".")
        return part;
    while (!part.empty() && (part.back() == '.' || part.back() == ' '))
        part.pop_back();
    return part;
}
