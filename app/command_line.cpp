#include "app/command_line.h"

#include <climits>

#include "base/ansi_chars.h"

namespace zephra {

namespace {

// The first '|' that starts a character: '|' is never a lead byte, only a second one.
char* FindBar(unsigned codepage, char* at) {
    for (; *at; at = const_cast<char*>(NextChar(codepage, at))) {
        if (*at == '|')
            return at;
    }
    return nullptr;
}

}  // namespace

bool SplitCommandLine(char* line, unsigned codepage, CommandLineFields* fields) {
    char* first = FindBar(codepage, line);
    if (!first)
        return false;
    char* second = FindBar(codepage, first + 1);
    if (!second)
        return false;
    *first = '\0';
    *second = '\0';
    fields->package = line;
    fields->movie = first + 1;
    fields->rest = second + 1;
    fields->number = ParseDecimal(fields->rest);
    return true;
}

int ParseDecimal(const char* text) {
    const char* p = text;
    // The C locale's white space, as the runtime's decimal parsers skip it.
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (value <= INT_MAX)
            value = value * 10 + (*p - '0');
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace zephra
