#include "rules/voice_files.h"

#include <algorithm>
#include <vector>

#include "base/ansi_chars.h"

namespace zephra {

namespace {

// The parts of a relative path, each a run of whole characters between separators; empty parts are dropped.
std::vector<std::string> Parts(const std::string& path, unsigned codepage) {
    std::vector<std::string> parts = SplitAtChars(codepage, path, "\\/");
    parts.erase(std::remove(parts.begin(), parts.end(), std::string()), parts.end());
    return parts;
}

char FoldAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Two parts name one folder: character by character, a single-byte character's ASCII letter in any case, every
// byte of a double-byte character as it is (its second byte may look like a letter).
bool SamePart(const std::string& a, const std::string& b, unsigned codepage) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const size_t next_a = NextCharIndex(codepage, a, i), next_b = NextCharIndex(codepage, b, j);
        if (next_a - i != next_b - j)
            return false;
        if (next_a - i == 1) {
            if (FoldAscii(a[i]) != FoldAscii(b[j]))
                return false;
        } else if (a.compare(i, next_a - i, b, j, next_b - j) != 0) {
            return false;
        }
        i = next_a;
        j = next_b;
    }
    return i == a.size() && j == b.size();
}

}  // namespace

bool LiesInFolder(const std::string& name, const std::string& folder, unsigned codepage) {
    const std::vector<std::string> folder_parts = Parts(folder, codepage);
    const std::vector<std::string> name_parts = Parts(name, codepage);
    // Below the folder: the folder's parts, then at least the file's own name.
    if (folder_parts.empty() || name_parts.size() <= folder_parts.size())
        return false;
    for (size_t k = 0; k < folder_parts.size(); ++k) {
        if (!SamePart(name_parts[k], folder_parts[k], codepage))
            return false;
    }
    return true;
}

void LeaveOutFolder(InstallPlan* plan, const std::string& folder, unsigned codepage) {
    auto& entries = plan->entries;
    entries.erase(
        std::remove_if(entries.begin(), entries.end(),
                       [&](const PlannedEntry& entry) { return LiesInFolder(entry.install_name, folder, codepage); }),
        entries.end());
}

}  // namespace zephra
