// Where an entry goes: the target path of ExtractFile, and the names it refuses.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "base/ansi_chars.h"
#include "zip/zip_archive.h"
#include "zip/zip_platform.h"

namespace {

// Windows opens these devices whatever the directory and extension: "x\nul.txt" is the null device.
bool IsDeviceName(const std::string& component) {
    std::string base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '1' &&
           base[3] <= '9';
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
        target += component;
    }
    return target;
}

bool CZipArchive::IsSafeNamePart(const std::string& part) {
    return IsSafeComponent(part);
}
