/*
 * Builds invoke request texts from the movie contract. Compose wraps one argument in the invoke
 * and arguments elements. The typed helpers turn program values into the argument text each
 * function expects, which is then escaped or written as a number.
 */
#include "bridge/requests.h"

namespace zephra {
namespace requests {

namespace {

std::string Compose(MovieFunction function, const char* element, const std::string& text) {
    return std::string("<invoke name=\"") + Info(function).name + "\" returntype=\"xml\"><arguments><" + element + ">" +
           text + "</" + element + "></arguments></invoke>";
}

}  // namespace

std::string EscapeXml(const std::string& text) {
    std::string out;
    // The output is at least as long as the input, so this avoids most regrowth; each escape adds
    // 3 or 4 bytes.
    out.reserve(text.size());
    for (char c : text) {
        // Quotes are left as they are because the text only ever lands in element content, never
        // inside an attribute.
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string ComposeString(MovieFunction function, const std::string& text) {
    return Compose(function, "string", EscapeXml(text));
}

std::string ComposeNumber(MovieFunction function, int value) {
    return Compose(function, "number", std::to_string(value));
}

std::string SetLanguage(unsigned ansi_code_page) {
    // Any code page other than 936, including 0, selects 1.
    return Call<MovieFunction::setLanguage>(ansi_code_page == 936 ? 0 : 1);
}

std::string SetSpaceNeeded(uint64_t traditional_bytes, uint64_t simplified_bytes) {
    // For example, 1024 and 2048 bytes give the string argument "1024 2048".
    return Call<MovieFunction::setSpaceNeeded>(std::to_string(traditional_bytes) + " " +
                                               std::to_string(simplified_bytes));
}

std::string SetSpaceWithoutVoice(uint64_t traditional_bytes, uint64_t simplified_bytes) {
    return Call<MovieFunction::setSpaceWithoutVoice>(std::to_string(traditional_bytes) + " " +
                                                     std::to_string(simplified_bytes));
}

std::string SetInstalled(bool installed) {
    return Call<MovieFunction::setInstalled>(installed ? "1" : "0");
}

}  // namespace requests
}  // namespace zephra
