// What extraction needs of the file system, one implementation per platform
// (zip_platform_posix.cpp, zip_platform_win.cpp). Paths are 8-bit texts as the platform takes them: the ANSI
// code page on Windows, bytes on POSIX; or UTF-8 where the caller says so (`utf8`), which Windows takes through its
// wide calls and POSIX as the bytes they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/ansi_chars.h"

namespace zephra {
#ifdef _WIN32
class HeldFolders;
#endif
namespace zipfs {

// The separator that target paths are built with.
#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// The attributes of an entry: MS-DOS attributes (read-only, hidden, system, archive) and, from Unix hosts, the
// permission bits.
struct FileAttributes {
    uint32_t dos = 0;      // FILE_ATTRIBUTE_* bits
    bool hasMode = false;  // a Unix mode was stored
    uint32_t mode = 0;     // its permission bits (07777 masked off to 0777)
};

class TargetFolders;

// The code page of UTF-8 paths and names.
using zephra::kUtf8CodePage;

// A file being extracted, created from its held folder (TargetFolders); others may read it while it is open. A new
// file is created new, where nothing was, a link included. An existing plain file is replaced whole: the data go to
// a new file of its own beside it (kReplacementSuffix; a leftover of that name is deleted first, never followed),
// which takes the old one's place only when Close succeeds, so that a run that stops half-way leaves the old file as
// it was. A read-only file is refused, and so is a file with a second name on Windows (a hard link: someone
// else's file too). Each failing call returns false with the system's error code in *error.
extern const char kReplacementSuffix[];  // ".zephra-new"

class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile() { Abandon(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // A link at `relative` (below the folders' base), or on its way, is refused: with kLinkRefused on POSIX, with the
    // system's ERROR_STOPPED_ON_SYMLINK on Windows, where the installer tells the player of a file it cannot write.
    static constexpr int kLinkRefused = -1;
    bool Create(TargetFolders& folders, const std::string& relative, int* error);
    bool Write(const void* data, size_t size, int* error);
    // Gives the open file its last-modification time, from an MS-DOS date and time (local time), and the
    // attributes, through the open file rather than by its name again. Both are tried; false when the time is no
    // valid time or the system refuses either.
    bool SetTimeAndAttributes(uint16_t dosDate, uint16_t dosTime, const FileAttributes& attributes);
    // Closes the file and, for a replacement, puts it in the old one's place.
    bool Close(int* error);
    // Closes the file after a failure: a replacement is deleted and the old file stays; a new file stays as far
    // as it was written, for its owner to take back.
    void Abandon();
    bool IsOpen() const { return handle_ != kNoHandle; }
    // The open file as the system knows it: a HANDLE on Windows, a descriptor on POSIX.
    intptr_t Handle() const { return handle_; }

  private:
    static constexpr intptr_t kNoHandle = -1;
    intptr_t handle_ = kNoHandle;
    TargetFolders* folders_ = nullptr;
    std::string replaced_;  // the existing file (relative) that the written one replaces at Close, or empty
};

// The code page of entry names that are taken as they are stored: the system's ANSI code page on Windows, bytes
// (zephra::kBytesCodePage) on POSIX, where names are written as their bytes.
unsigned SystemCodePage();

// Creates one directory; true when it exists afterwards.
bool MakeDirectory(const std::string& path, bool utf8, int* error);
bool DirectoryExists(const std::string& path, bool utf8);

// What a name is, a link at its end not followed: nothing, a link (a junction, symbolic link or mount point), a
// directory, or anything else.
enum class PathKind { kNothing, kLink, kDirectory, kOther };

// The folders below one extraction's base, held while its entries are written: each level opened once, from the
// handle (Win32) or descriptor (POSIX) of the level above, never through a link, and kept open, so that a level
// that was checked stays the one written to, whatever is done to its path meanwhile. The base itself is the
// caller's choice. Names are relative to the base, their parts separated by kSeparator.
class TargetFolders {
  public:
    // Names (the base's too) in UTF-8 when `utf8`, else in the platform's 8-bit text.
    explicit TargetFolders(bool utf8 = false);
    ~TargetFolders();
    TargetFolders(const TargetFolders&) = delete;
    TargetFolders& operator=(const TargetFolders&) = delete;

    // Holds `base`, an existing folder; false with *error (a link refused as OutputFile::Create refuses one).
    bool Open(const std::string& base, int* error);
    bool IsOpenOn(const std::string& base) const;
    void Close();
    // What `relative` is, seen from its held folder; a link on its way makes it kLink.
    PathKind Look(const std::string& relative);
    // Makes (where missing) and holds every folder of `relative`, its last part too when `self`.
    bool MakeFolders(const std::string& relative, bool self, int* error);

#ifdef _WIN32
    // The held folders beneath, for the installer's own writes below the same base.
    HeldFolders& Held();
#endif

    struct Impl;
    Impl& Platform() {
        return *impl_;
    }

  private:
    std::unique_ptr<Impl> impl_;
};

// (Not "OemToAnsi": windows.h defines that as a macro.)
// A name stored by an MS-DOS host, in the OEM code page, converted to the platform's 8-bit text:
// OEM to ANSI on Windows, code page 437 to UTF-8 on POSIX.
std::string ConvertOemName(const std::string& oem);

// The code page that stands for the system's OEM code page (Windows' CP_OEMCP): 437 on POSIX.
constexpr unsigned kOemCodePage = 1;

// A stored name in UTF-8: its bytes read in `codepage` (kBytesCodePage: the system's code page on Windows, the bytes
// as they are on POSIX; kOemCodePage: the system's OEM code page). A byte that is no character of the code page
// becomes U+FFFD, as the system's own conversion of an 8-bit path would make it something.
std::string StoredNameToUtf8(const std::string& stored, unsigned codepage);
// A UTF-8 name in `codepage` (kBytesCodePage: the system's code page on Windows, UTF-8 as it is on POSIX); a
// character that the code page lacks becomes its default character.
std::string Utf8ToCodePage(const std::string& utf8, unsigned codepage);

}  // namespace zipfs
}  // namespace zephra
