// The install worker's decisions that need no system: the language choice, the variant rule for entry names,
// the limits an entry name must keep, and where the font patch may write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zephra {

// Longest entry name, as the archive gives it, that the worker installs; longer names end the run as a
// failed extraction instead of being cut into another name.
constexpr size_t kEntryNameMax = 259;
// Longest font name that the font patch writes: the game keeps a face name of 32 bytes with its terminator.
constexpr size_t kFontNameMax = 31;

// The movie's language choice: traditional when its fourth character is 't', simplified otherwise (also for a
// text of fewer than four characters).
bool IsTraditionalChoice(const std::string& language);

// Which form of a name that a package may give in both scripts (the title, 102 or 113; the game's name, 107 or 114)
// the installer shows on a system of ANSI code page `codepage`: the Simplified form on 936 (Simplified Chinese), the
// other one on 950 (Traditional Chinese), and on any other system the first the package gives. True for the
// Simplified form; a form that the package leaves out (empty) is never chosen while the other is given.
bool ShowsSimplifiedForm(unsigned codepage, bool first_given, bool simplified_given);

// The variant rule. The text from the name's last '.' (the directory part included) to its end decides: exactly
// ".cht" is the traditional variant, exactly ".chs" the simplified one (byte for byte, case-sensitive). Returns
// false when the entry belongs to the other variant and is skipped; for the chosen variant cuts the suffix off
// `name`. Every other name stays whole and is installed with either choice. A byte search serves here: '.' (0x2E)
// is never the second byte of a double-byte character, whose second bytes start at 0x40 in every code page.
bool KeepForLanguage(std::string& name, bool traditional);

// An entry name the worker can install: at most kEntryNameMax bytes in a code page, or characters (UTF-16 units,
// as the system's paths count them) in UTF-8 (kUtf8CodePage), and, after the variant suffix is cut, a file name
// left at its end (a cut that leaves "dir\" or nothing would write a file under another name). The last character
// is read in `codepage`: 成功 ends in the byte 0x5C in Big5 and is a file name all the same.
bool EntryNameFits(const std::string& stored_name, const std::string& install_name, unsigned codepage);

// The font patch offset: the decimal number at the start of package string 109, leading white space skipped,
// ending at the first character that is not a digit. False when the text is empty, holds no digit there (a sign
// included, so a negative number is refused), or the number does not fit 32 bits.
bool ParseFontPatchOffset(const char* text, uint32_t* offset);

// Whether the font name and its zero byte may go at `offset` of an executable of `file_size` bytes: the name
// holds at most kFontNameMax bytes and everything written lies inside the file.
bool FontPatchFits(uint32_t offset, size_t font_length, uint64_t file_size);

}  // namespace zephra
