#include "app/installer_guard.h"

#include <cstdint>

namespace zephra {

std::string InstallerGuardName(const std::string& machine_key, const std::string& user_key) {
    const std::string& key = machine_key.empty() ? user_key : machine_key;
    if (key.empty())
        return std::string();
    // FNV-1a over the key in upper case (ASCII letters only: a double-byte character's second byte is no letter
    // that the registry folds).
    uint64_t hash = 14695981039346656037ull;
    for (char c : key) {
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        hash = (hash ^ static_cast<unsigned char>(upper)) * 1099511628211ull;
    }
    static const char kDigits[] = "0123456789ABCDEF";
    std::string name = "Global\\Zephra.Installer.";
    for (int shift = 60; shift >= 0; shift -= 4)
        name += kDigits[(hash >> shift) & 0xF];
    return name;
}

}  // namespace zephra
