// Invoke requests: the calls of movie functions in the Flash player's ExternalInterface XML form.
// Portable; composed in std::string, so no name or path is ever cut.
#pragma once

#include <string>

namespace zephra {
namespace requests {

// The six requests without an argument, sent as they stand.
extern const char kRemoveComplete[];
extern const char kShowInstallDialog[];
extern const char kInstallComplete[];
extern const char kInstallFailMkdir[];
extern const char kInstallFailBad[];
extern const char kInstallFailCancel[];

// Text written between <string> and </string>: '&', '<' and '>' become character references, so that
// a path with '&' reaches the movie as the text itself and no argument can leave its element.
std::string EscapeXml(const std::string& text);

// setLanguage: 0 for the ANSI code page 936, 1 for every other.
std::string SetLanguage(unsigned ansi_code_page);
// setInstalled: the stored request with its one digit set.
std::string SetInstalled(bool installed);
std::string AddFont(const std::string& full_name);
std::string SetDefaultFont(const std::string& name);
std::string SetDirectory(const std::string& path);
std::string SetInstallFile(const std::string& entry_name);
std::string SetInstallSinglePb(int percent);
std::string SetInstallTotalPb(int percent);

}  // namespace requests
}  // namespace zephra
