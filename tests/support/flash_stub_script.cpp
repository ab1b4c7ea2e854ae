#include "tests/support/flash_stub_script.h"

#include <tuple>

namespace flash_stub {

std::string Utf8(const std::wstring& wide) {
    if (wide.empty())
        return std::string();
    // The first call, with no buffer, only measures the length; the second writes into a string of
    // exactly that size.
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty())
        return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
    return out;
}

std::wstring FunctionOf(const std::wstring& request) {
    const std::wstring head = L"<invoke name=\"";
    if (request.compare(0, head.size(), head) != 0)
        return std::wstring();
    // The name runs to the next quote; a request without the head or a closing quote yields an
    // empty name.
    size_t end = request.find(L'"', head.size());
    return end == std::wstring::npos ? std::wstring() : request.substr(head.size(), end - head.size());
}

namespace {

std::pair<std::wstring, std::wstring> CommandAndArgs(const std::wstring& text) {
    // Splits at the first tab only, so later tabs stay in the args.
    size_t tab = text.find(L'\t');
    if (tab == std::wstring::npos)
        return {text, std::wstring()};
    return {text.substr(0, tab), text.substr(tab + 1)};
}

}  // namespace

Script ParseScript(const std::string& bytes) {
    Script script;
    // `at` always sits on a newline and each pass reads the line after it, so bytes with no
    // newline give an empty script.
    size_t at = bytes.find('\n');  // the first line is the signature's
    while (at != std::string::npos && at < bytes.size()) {
        size_t end = bytes.find('\n', at + 1);
        std::string line = bytes.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        at = end;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::wstring text = Wide(line);
        size_t space = text.find(L' ');
        // An empty line has no space and is skipped here.
        if (space == std::wstring::npos)
            continue;
        const std::wstring verb = text.substr(0, space), rest = text.substr(space + 1);
        if (verb == L"set") {
            size_t equals = rest.find(L" = ");
            // "set a.b = 7" stores "7" under "a.b"; a later set of the same path overwrites it.
            if (equals != std::wstring::npos)
                script.variables[rest.substr(0, equals)] = rest.substr(equals + 3);
        } else if (verb == L"throw") {
            script.throwing.push_back(rest);
        } else if (verb == L"raise") {
            size_t blank = rest.find(L' ');
            if (blank != std::wstring::npos)
                script.raising[rest.substr(0, blank)] = CommandAndArgs(rest.substr(blank + 1));
        } else if (verb == L"command") {
            Step step;
            std::tie(step.name, step.args) = CommandAndArgs(rest);
            script.steps.push_back(step);
        } else if (verb == L"wait") {
            Step step;
            step.wait = true;
            size_t blank = rest.find(L' ');
            step.name = rest.substr(0, blank);
            if (blank != std::wstring::npos)
                step.timeout_ms = static_cast<DWORD>(_wtoi(rest.c_str() + blank + 1)) * 1000;
            script.steps.push_back(step);
        }
    }
    return script;
}

}  // namespace flash_stub
