// Where an entry goes: the target path of ExtractFile, and the names it refuses.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "zip/zip_archive.h"
#include "zip/zip_platform.h"

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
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

}  // namespace

std::string CZipArchive::TargetPath(const char* szPath, const std::string& name) {
    // The name loses its trailing separators, a drive prefix, and then its leading separators.
    size_t end = name.size();
    while (end > 0 && IsSeparator(name[end - 1]))
        --end;
    size_t begin = 0;
    if (end >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        begin = 2;
    std::vector<std::string> components;
    for (size_t i = begin; i < end;) {
        size_t next = i;
        while (next < end && !IsSeparator(name[next]))
            ++next;
        if (next > i)
            components.push_back(name.substr(i, next - i));
        i = next + 1;
    }
    if (components.empty())
        throw CZipException(CZipException::unsafePath, name);
    for (const std::string& component : components) {
        if (!IsSafeComponent(component))
            throw CZipException(CZipException::unsafePath, name);
    }

    std::string target = szPath ? szPath : "";
    while (!target.empty() && IsSeparator(target.back()))
        target.pop_back();
    for (const std::string& component : components) {
        if (!target.empty() || (szPath && IsSeparator(szPath[0])))
            target += zephra::zipfs::kSeparator;
        target += component;
    }
    if (zephra::zipfs::kSeparator != '\\') {
        for (char& c : target) {
            if (c == '\\')
                c = zephra::zipfs::kSeparator;
        }
    }
    return target;
}
