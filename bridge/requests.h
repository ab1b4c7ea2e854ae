// Invoke requests: the calls of movie functions in the Flash player's ExternalInterface XML form, made from the
// movie contract's list of functions: calling a function the contract lacks, or with an argument of another kind,
// does not compile. Portable; composed in std::string, so no name or path is ever cut.
#pragma once

#include <cstdint>
#include <string>

#include "bridge/movie_contract.h"

namespace zephra {
namespace requests {

// Text written between <string> and </string>: '&', '<' and '>' become character references, so that
// a path with '&' reaches the movie as the text itself and no argument can leave its element.
std::string EscapeXml(const std::string& text);

// The request for `function` with its string or number argument, escaped and written as its kind asks.
std::string ComposeString(MovieFunction function, const std::string& text);
std::string ComposeNumber(MovieFunction function, int value);

template <MovieFunction F>
std::string Call(const std::string& text) {
    static_assert(Info(F).argument == ArgumentKind::String, "this movie function does not take a string");
    return ComposeString(F, text);
}

template <MovieFunction F>
std::string Call(int value) {
    static_assert(Info(F).argument == ArgumentKind::Number, "this movie function does not take a number");
    return ComposeNumber(F, value);
}

// The requests without an argument, sent as they stand.
#define ZEPHRA_PLAIN_REQUEST(constant, function)                                                                 \
    static_assert(Info(MovieFunction::function).argument == ArgumentKind::None, #function " takes an argument"); \
    inline constexpr char constant[] =                                                                           \
        "<invoke name=\"" #function "\" returntype=\"xml\"><arguments></arguments></invoke>";
ZEPHRA_PLAIN_REQUEST(kRemoveComplete, removeComplete)
ZEPHRA_PLAIN_REQUEST(kShowInstallDialog, showInstallDialog)
ZEPHRA_PLAIN_REQUEST(kInstallComplete, installComplete)
ZEPHRA_PLAIN_REQUEST(kInstallFailMkdir, installFailMkdir)
ZEPHRA_PLAIN_REQUEST(kInstallFailBad, installFailBad)
ZEPHRA_PLAIN_REQUEST(kInstallFailCancel, installFailCancel)
#undef ZEPHRA_PLAIN_REQUEST

// setLanguage: 0 for the ANSI code page 936, 1 for every other.
std::string SetLanguage(unsigned ansi_code_page);
// setInstalled: the digit 1 or 0, as a string.
std::string SetInstalled(bool installed);
inline std::string AddFont(const std::string& full_name) {
    return Call<MovieFunction::addFont>(full_name);
}
inline std::string SetDefaultFont(const std::string& name) {
    return Call<MovieFunction::setDefaultFont>(name);
}
inline std::string SetDirectory(const std::string& path) {
    return Call<MovieFunction::setDirectory>(path);
}
inline std::string SetInstallFile(const std::string& entry_name) {
    return Call<MovieFunction::setInstallFile>(entry_name);
}
inline std::string SetInstallSinglePb(int percent) {
    return Call<MovieFunction::setInstallSinglePb>(percent);
}
inline std::string SetInstallTotalPb(int percent) {
    return Call<MovieFunction::setInstallTotalPb>(percent);
}
// setFailReason: "diskFull", "accessDenied", "pathTooLong", "damaged" or "wrongPassword".
inline std::string SetFailReason(const std::string& reason) {
    return Call<MovieFunction::setFailReason>(reason);
}
// setInstalledFolder: the recorded install directory.
inline std::string SetInstalledFolder(const std::string& directory) {
    return Call<MovieFunction::setInstalledFolder>(directory);
}
// setVoiceFolder: the package's folder of voice files (string 112).
inline std::string SetVoiceFolder(const std::string& folder) {
    return Call<MovieFunction::setVoiceFolder>(folder);
}
// setSpaceNeeded: the two byte counts in decimal, traditional first, one space between.
std::string SetSpaceNeeded(uint64_t traditional_bytes, uint64_t simplified_bytes);
// setSpaceWithoutVoice: the same for an installation that leaves the voice files out.
std::string SetSpaceWithoutVoice(uint64_t traditional_bytes, uint64_t simplified_bytes);

}  // namespace requests
}  // namespace zephra
