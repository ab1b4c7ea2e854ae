#include "bridge/requests.h"

namespace zephra {
namespace requests {

namespace {

const char kTailString[] = "</string></arguments></invoke>";
const char kTailNumber[] = "</number></arguments></invoke>";

std::string Head(const char* function, const char* element) {
    return std::string("<invoke name=\"") + function + "\" returntype=\"xml\"><arguments><" + element + ">";
}

std::string WithString(const char* function, const std::string& text) {
    return Head(function, "string") + EscapeXml(text) + kTailString;
}

std::string WithNumber(const char* function, int value) {
    return Head(function, "number") + std::to_string(value) + kTailNumber;
}

}  // namespace

const char kRemoveComplete[] = "<invoke name=\"removeComplete\" returntype=\"xml\"><arguments></arguments></invoke>";
const char kShowInstallDialog[] =
    "<invoke name=\"showInstallDialog\" returntype=\"xml\"><arguments></arguments></invoke>";
const char kInstallComplete[] = "<invoke name=\"installComplete\" returntype=\"xml\"><arguments></arguments></invoke>";
const char kInstallFailMkdir[] =
    "<invoke name=\"installFailMkdir\" returntype=\"xml\"><arguments></arguments></invoke>";
const char kInstallFailBad[] = "<invoke name=\"installFailBad\" returntype=\"xml\"><arguments></arguments></invoke>";
const char kInstallFailCancel[] =
    "<invoke name=\"installFailCancel\" returntype=\"xml\"><arguments></arguments></invoke>";

std::string EscapeXml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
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

std::string SetLanguage(unsigned ansi_code_page) {
    return Head("setLanguage", "number") + (ansi_code_page == 936 ? "0" : "1") + kTailNumber;
}

std::string SetInstalled(bool installed) {
    std::string request =
        "<invoke name=\"setInstalled\" returntype=\"xml\"><arguments><string>0</string></arguments></invoke>";
    if (installed)
        request[request.find('0')] = '1';
    return request;
}

std::string AddFont(const std::string& full_name) {
    return WithString("addFont", full_name);
}

std::string SetDefaultFont(const std::string& name) {
    return WithString("setDefaultFont", name);
}

std::string SetDirectory(const std::string& path) {
    return WithString("setDirectory", path);
}

std::string SetInstallFile(const std::string& entry_name) {
    return WithString("setInstallFile", entry_name);
}

std::string SetInstallSinglePb(int percent) {
    return WithNumber("setInstallSinglePb", percent);
}

std::string SetInstallTotalPb(int percent) {
    return WithNumber("setInstallTotalPb", percent);
}

}  // namespace requests
}  // namespace zephra
