// The launcher's command line: package path | movie path | number.
#pragma once

namespace zephra {

struct CommandLineFields {
    char* package = nullptr;  // field 1, terminated inside the split buffer
    char* movie = nullptr;    // field 2, terminated inside the split buffer
    char* rest = nullptr;     // field 3: everything behind the second '|', further '|' included
    int number = 0;           // field 3 parsed as a decimal integer
};

// Splits `line` in place at its first two '|' characters, overwriting each with a zero byte. The line is walked
// by the characters of `codepage`, so the second byte of a double-byte character (會 is B7 7C in Big5) never
// splits it. Fields are taken verbatim (quotes and blanks stay). Returns false, leaving `line` untouched, when it
// has fewer than two '|'.
bool SplitCommandLine(char* line, unsigned codepage, CommandLineFields* fields);

// Leading white space, an optional sign, then decimal digits up to the first other character;
// no digits gives 0. Values beyond the int range are clamped instead of overflowing.
int ParseDecimal(const char* text);

}  // namespace zephra
