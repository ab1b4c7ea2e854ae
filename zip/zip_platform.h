// What extraction needs of the file system, one implementation per platform
// (zip_platform_posix.cpp, zip_platform_win.cpp). Paths are 8-bit texts as the platform takes them:
// the ANSI code page on Windows, bytes on POSIX.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

namespace zephra {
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

// A file being extracted; others may read it while it is open. A new file is written in its place. An existing
// one is replaced whole: the data go to a file of its own beside it (kReplacementSuffix), which takes the old
// one's place only when Close succeeds, so that a run that stops half-way leaves the old file as it was. A
// read-only file is refused. Each failing call returns false with the system's error code in *error.
extern const char kReplacementSuffix[];  // ".zephra-new"

class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile() { Abandon(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // A path that is a link (see LeadsThroughLink) is refused with kLinkRefused: a new file is made only where
    // nothing was, and an existing name is looked at before it is replaced.
    static constexpr int kLinkRefused = -1;
    bool Create(const std::string& path, int* error);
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

  private:
    static constexpr intptr_t kNoHandle = -1;
    intptr_t handle_ = kNoHandle;
    std::string replaced_;  // the existing file that the written one replaces at Close, or empty
};

// The code page of entry names that are taken as they are stored: the system's ANSI code page on Windows, bytes
// (zephra::kBytesCodePage) on POSIX, where names are written as their bytes.
unsigned SystemCodePage();

// Creates one directory; true when it exists afterwards.
bool MakeDirectory(const std::string& path, int* error);
bool DirectoryExists(const std::string& path);

// What a path names, a link at its end not followed: nothing, a link (a junction, symbolic link or mount point),
// a directory, or anything else.
enum class PathKind { kNothing, kLink, kDirectory, kOther };
PathKind LookAtPath(const std::string& path);

// The folders of extraction targets that a link check has passed, kept by a caller across the entries of one
// extraction: each look at a name is a walk of its path (under Wine, for a name not there yet, a read of the whole
// folder), and a folder is looked at once instead of for every file in it.
using CheckedLevels = std::unordered_set<std::string>;

// True when a level of `target` below `base` (each path that ends at a separator after base, and target itself)
// is a link: a junction, symbolic link or mount point, through which a write would land elsewhere. Levels that
// do not exist are no links. Splitting at every separator byte also tries cuts that end inside a double-byte
// character; those name nothing and are passed over, and the real levels are among the cuts. With `checked`,
// the folders in it are passed over and those found to be folders and no links are added; the target itself is
// always looked at.
bool LeadsThroughLink(const std::string& base, const std::string& target, CheckedLevels* checked = nullptr);
// Only the folders of `target` below `base`, for a caller that looks at the target itself on its own.
bool FoldersLeadThroughLink(const std::string& base, const std::string& target, CheckedLevels* checked);

// (Not "OemToAnsi": windows.h defines that as a macro.)
// A name stored by an MS-DOS host, in the OEM code page, converted to the platform's 8-bit text:
// OEM to ANSI on Windows, code page 437 to UTF-8 on POSIX.
std::string ConvertOemName(const std::string& oem);

}  // namespace zipfs
}  // namespace zephra
