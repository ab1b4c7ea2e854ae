// Extraction's file system on POSIX systems: '\' and '/' both separate (archives made on Windows use
// '\'), names are written as their bytes, MS-DOS names are converted from code page 437 to UTF-8.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "base/ansi_chars.h"
#include "base/utf8.h"
#include "zip/zip_platform.h"

namespace zephra {
namespace zipfs {

const char kReplacementSuffix[] = ".zephra-new";

bool OutputFile::Create(const std::string& path, int* error) {
    replaced_.clear();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        // Windows refuses to replace a read-only file, whoever asks; here root would not be refused.
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            *error = kLinkRefused;
            return false;
        }
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) {
            *error = EACCES;
            return false;
        }
        replaced_ = path;
        fd = open((path + kReplacementSuffix).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    if (fd < 0) {
        *error = errno;
        replaced_.clear();
        return false;
    }
    handle_ = fd;
    return true;
}

bool OutputFile::Write(const void* data, size_t size, int* error) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(static_cast<int>(handle_), p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n < 0 ? errno : ENOSPC;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

namespace {

bool SetDosTime(int fd, uint16_t dosDate, uint16_t dosTime) {
    struct tm t = {};
    t.tm_year = 80 + (dosDate >> 9);
    t.tm_mon = ((dosDate >> 5) & 15) - 1;
    t.tm_mday = dosDate & 31;
    t.tm_hour = dosTime >> 11;
    t.tm_min = (dosTime >> 5) & 63;
    t.tm_sec = (dosTime & 31) * 2;
    t.tm_isdst = -1;
    if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_hour > 23 || t.tm_min > 59 || t.tm_sec > 59)
        return false;
    time_t when = mktime(&t);
    if (when == static_cast<time_t>(-1))
        return false;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_NOW;
    times[1].tv_sec = when;
    times[1].tv_nsec = 0;
    return futimens(fd, times) == 0;
}

bool ApplyAttributes(int fd, const FileAttributes& attributes) {
    if (attributes.hasMode)
        return fchmod(fd, attributes.mode & 0777) == 0;
    if ((attributes.dos & 0x1) == 0)  // not read-only: the mode of a new file is right as it is
        return true;
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    return fchmod(fd, st.st_mode & 0555) == 0;
}

}  // namespace

bool OutputFile::SetTimeAndAttributes(uint16_t dosDate, uint16_t dosTime, const FileAttributes& attributes) {
    const int fd = static_cast<int>(handle_);
    const bool timed = SetDosTime(fd, dosDate, dosTime);
    return ApplyAttributes(fd, attributes) && timed;
}

bool OutputFile::Close(int* error) {
    int fd = static_cast<int>(handle_);
    handle_ = kNoHandle;
    const std::string replaced = replaced_, replacement = replaced_ + kReplacementSuffix;
    replaced_.clear();
    if (close(fd) != 0 || (!replaced.empty() && rename(replacement.c_str(), replaced.c_str()) != 0)) {
        *error = errno;
        if (!replaced.empty())
            unlink(replacement.c_str());
        return false;
    }
    return true;
}

void OutputFile::Abandon() {
    if (!IsOpen())
        return;
    close(static_cast<int>(handle_));
    handle_ = kNoHandle;
    if (!replaced_.empty())
        unlink((replaced_ + kReplacementSuffix).c_str());
    replaced_.clear();
}

unsigned SystemCodePage() {
    return kBytesCodePage;
}

bool MakeDirectory(const std::string& path, int* error) {
    if (mkdir(path.c_str(), 0777) == 0)
        return true;
    *error = errno;
    return DirectoryExists(path);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

PathKind LookAtPath(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return PathKind::kNothing;
    if (S_ISLNK(st.st_mode))
        return PathKind::kLink;
    return S_ISDIR(st.st_mode) ? PathKind::kDirectory : PathKind::kOther;
}

std::string ConvertOemName(const std::string& oem) {
    // The upper half of code page 437, as Unicode code points.
    static const uint16_t kUpper[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
        0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
        0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
        0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
        0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
        0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
        0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
        0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
        0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
        0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
    };
    std::string utf8;
    utf8.reserve(oem.size());
    for (unsigned char c : oem)
        AppendUtf8(&utf8, c < 0x80 ? c : kUpper[c - 0x80]);
    return utf8;
}

}  // namespace zipfs
}  // namespace zephra
