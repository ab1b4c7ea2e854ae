// The link checks of extraction targets: the same walk on every platform, with the platform's look at each level.
#include "zip/zip_platform.h"

namespace zephra {
namespace zipfs {

namespace {

bool WalkForLinks(const std::string& base, const std::string& target, CheckedLevels* checked, bool with_target) {
    for (size_t at = base.size(); at <= target.size(); ++at) {
        if (at < target.size() && target[at] != kSeparator && target[at] != '/')
            continue;
        if (at == base.size() && at < target.size())
            continue;  // the base itself: the caller's own choice
        const bool directory_level = at < target.size();
        if (!directory_level && !with_target)
            break;
        std::string level = target.substr(0, at);
        if (directory_level && checked && checked->count(level))
            continue;
        const PathKind kind = LookAtPath(level);
        if (kind == PathKind::kLink)
            return true;
        if (directory_level && checked && kind == PathKind::kDirectory)
            checked->insert(std::move(level));
    }
    return false;
}

}  // namespace

bool LeadsThroughLink(const std::string& base, const std::string& target, CheckedLevels* checked) {
    return WalkForLinks(base, target, checked, true);
}

bool FoldersLeadThroughLink(const std::string& base, const std::string& target, CheckedLevels* checked) {
    return WalkForLinks(base, target, checked, false);
}

}  // namespace zipfs
}  // namespace zephra
