// Extraction's file system on POSIX systems: '\' and '/' both separate (archives made on Windows use
// '\'), names are written as their bytes, MS-DOS names are converted from code page 437 to UTF-8.
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <unordered_map>

#include "base/ansi_chars.h"
#include "base/utf8.h"
#include "zip/zip_platform.h"

namespace zephra {
namespace zipfs {

// Create writes an existing file's replacement under the target's own name plus this suffix, in
// the same held folder; Close renames it over the target and Abandon deletes it.
const char kReplacementSuffix[] = ".zephra-new";

// The POSIX state of TargetFolders: the base's descriptor, its path exactly as given (IsOpenOn
// compares the text), and one descriptor per folder opened below it, keyed by its relative name.
// Impl owns every descriptor, and Close releases all of them.
struct TargetFolders::Impl {
    int base = -1;
    std::string base_path;
    std::unordered_map<std::string, int> held;  // by the folder's relative name

    ~Impl() { Close(); }
    // Held folders close before the base; clearing base_path makes IsOpenOn false until the next
    // Open.
    void Close() {
        for (const auto& folder : held)
            close(folder.second);
        held.clear();
        if (base >= 0)
            close(base);
        base = -1;
        base_path.clear();
    }

    // The descriptor of the folder `relative` ("" the base), each level opened from the one above without
    // following a link, made where missing when `create`; -1 with errno (ELOOP for a link).
    int Folder(const std::string& relative, bool create) {
        // Most files go where the one before went: their folder is held already.
        const auto held_already = held.find(relative);
        if (held_already != held.end())
            return held_already->second;
        // A relative name with no parts ("" or only separators) leaves the loop at once and yields
        // the base. Before Open, base is -1, so the first openat fails with EBADF.
        int current = base;
        size_t start = 0;
        while (start < relative.size()) {
            size_t end = relative.find(kSeparator, start);
            if (end == std::string::npos)
                end = relative.size();
            // so_far is the key of the level reached so far: for "a/b/c" the parts a, b, c have
            // keys "a", "a/b" and "a/b/c".
            const std::string part = relative.substr(start, end - start), so_far = relative.substr(0, end);
            start = end + 1;
            if (part.empty() || part == ".")
                continue;  // "a/./b" is a/b, as the system reads a path
            // ".." is refused outright, so no walk climbs above the base.
            if (part == "..") {
                errno = EINVAL;
                return -1;
            }
            // An already-held level is taken as the new starting point without opening it again.
            const auto found = held.find(so_far);
            if (found != held.end()) {
                current = found->second;
                continue;
            }
            // O_NOFOLLOW keeps a link from being opened as a level; a folder made here gets 0777,
            // narrowed by the umask.
            const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
            int fd = openat(current, part.c_str(), flags);
            // EEXIST is accepted because the folder may have appeared since the first openat; if
            // what appeared is not a plain folder, the second openat fails too.
            if (fd < 0 && errno == ENOENT && create && (mkdirat(current, part.c_str(), 0777) == 0 || errno == EEXIST))
                fd = openat(current, part.c_str(), flags);
            // Some systems report a link under O_DIRECTORY as ENOTDIR; the fstatat check turns
            // that case into ELOOP so that callers see a link.
            if (fd < 0) {
                struct stat st;
                if (errno == ENOTDIR && fstatat(current, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(st.st_mode))
                    errno = ELOOP;
                return -1;
            }
            // The descriptor stays held until Close and ends the walk for later names below it.
            held.emplace(so_far, fd);
            current = fd;
        }
        return current;
    }

    // The folder of `relative` and its last part.
    int Parent(const std::string& relative, bool create, std::string* name) {
        // "a/b/f.txt" gives the folder "a/b" and the name "f.txt"; "f.txt" gives "" (the base) and
        // "f.txt".
        const size_t cut = relative.rfind(kSeparator);
        *name = cut == std::string::npos ? relative : relative.substr(cut + 1);
        return Folder(cut == std::string::npos ? std::string() : relative.substr(0, cut), create);
    }
};

TargetFolders::TargetFolders(bool) : impl_(new Impl) {}  // UTF-8 paths are bytes as any
TargetFolders::~TargetFolders() = default;

namespace {

// ELOOP is the one code that means a link was met, so it becomes kLinkRefused; other codes pass
// through.
int ReportedError(int error) {
    return error == ELOOP ? OutputFile::kLinkRefused : error;
}

}  // namespace

bool TargetFolders::Open(const std::string& base, int* error) {
    // Whatever was held for an earlier base is released first.
    impl_->Close();
    // An empty base means the working directory; a base whose last part is a link fails with ELOOP
    // and is reported as kLinkRefused.
    const int fd = open(base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *error = ReportedError(errno);
        return false;
    }
    impl_->base = fd;
    impl_->base_path = base;
    return true;
}

bool TargetFolders::IsOpenOn(const std::string& base) const {
    return impl_->base >= 0 && impl_->base_path == base;
}

void TargetFolders::Close() {
    impl_->Close();
}

// Levels are not created here, but those opened on the way stay held. A link on the way gives
// kLink; any other failure, such as a missing level, gives kNothing.
PathKind TargetFolders::Look(const std::string& relative) {
    std::string name;
    const int folder = impl_->Parent(relative, false, &name);
    if (folder < 0)
        return errno == ELOOP ? PathKind::kLink : PathKind::kNothing;
    struct stat st;
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return PathKind::kNothing;
    if (S_ISLNK(st.st_mode))
        return PathKind::kLink;
    return S_ISDIR(st.st_mode) ? PathKind::kDirectory : PathKind::kOther;
}

bool TargetFolders::MakeFolders(const std::string& relative, bool self, int* error) {
    std::string folder = relative;
    // Without `self` the last part is cut off: "a/b/f" makes and holds "a" and "a/b".
    if (!self) {
        const size_t cut = folder.rfind(kSeparator);
        folder = cut == std::string::npos ? std::string() : folder.substr(0, cut);
    }
    if (impl_->Folder(folder, true) < 0) {
        *error = ReportedError(errno);
        return false;
    }
    return true;
}

bool OutputFile::Create(TargetFolders& folders, const std::string& relative, int* error) {
    replaced_.clear();
    folders_ = &folders;
    std::string name;
    const int folder = folders.Platform().Parent(relative, true, &name);
    if (folder < 0) {
        *error = ReportedError(errno);
        return false;
    }
    // O_CREAT with O_EXCL succeeds only where nothing exists and does not follow a link at the
    // name, so a link or an existing file ends in EEXIST and reaches the checks below.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(folder, name.c_str(), flags, 0666);
    if (fd < 0 && errno == EEXIST) {
        // Windows refuses to replace a read-only file, whoever asks; here root would not be refused.
        struct stat st;
        if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            *error = kLinkRefused;
            return false;
        }
        // The owner-write bit is tested directly instead of trying to open for writing, because
        // root would be let through such an attempt. Anything but a writable regular file gets
        // EACCES.
        if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            (st.st_mode & S_IWUSR) == 0) {
            *error = EACCES;
            return false;
        }
        // A leftover of an interrupted run goes first; unlinkat takes a link itself, never what it points to.
        const std::string beside = name + kReplacementSuffix;
        // The unlinkat result is ignored: a missing leftover is the usual case, and one that
        // cannot be removed makes the O_EXCL open fail.
        unlinkat(folder, beside.c_str(), 0);
        fd = openat(folder, beside.c_str(), flags, 0666);
        // replaced_ is set only once the file beside the target is open, so that Close and Abandon
        // act on it only then.
        if (fd >= 0)
            replaced_ = relative;
    }
    if (fd < 0) {
        *error = errno;
        return false;
    }
    handle_ = fd;
    return true;
}

bool OutputFile::Write(const void* data, size_t size, int* error) {
    const char* p = static_cast<const char*>(data);
    // Partial writes are continued and EINTR is retried; a write of zero bytes is reported as
    // ENOSPC.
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
    // DOS fields: day in bits 0-4, month 5-8, years since 1980 from bit 9; two-second units in
    // bits 0-4, minutes 5-10, hours 11-15. dosTime 0x6B5F gives 13 h, 26 min and 31 units = 62 s,
    // which the range check refuses.
    struct tm t = {};
    t.tm_year = 80 + (dosDate >> 9);
    t.tm_mon = ((dosDate >> 5) & 15) - 1;
    t.tm_mday = dosDate & 31;
    t.tm_hour = dosTime >> 11;
    t.tm_min = (dosTime >> 5) & 63;
    t.tm_sec = (dosTime & 31) * 2;
    // -1 lets mktime choose daylight saving for the local time.
    t.tm_isdst = -1;
    if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_hour > 23 || t.tm_min > 59 || t.tm_sec > 59)
        return false;
    time_t when = mktime(&t);
    if (when == static_cast<time_t>(-1))
        return false;
    struct timespec times[2];
    // The access time becomes now; only the modification time comes from the entry.
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_NOW;
    times[1].tv_sec = when;
    times[1].tv_nsec = 0;
    return futimens(fd, times) == 0;
}

bool ApplyAttributes(int fd, const FileAttributes& attributes) {
    // A stored Unix mode wins, without setuid, setgid and sticky bits. Otherwise the DOS read-only
    // bit clears every write bit and keeps read and execute (mode & 0555).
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
    // The time is set first and its result kept, so the attributes are still applied when the time
    // fails.
    const bool timed = SetDosTime(fd, dosDate, dosTime);
    return ApplyAttributes(fd, attributes) && timed;
}

bool OutputFile::Close(int* error) {
    int fd = static_cast<int>(handle_);
    // The handle is cleared before close, so the destructor's Abandon does nothing more, whatever
    // close returns.
    handle_ = kNoHandle;
    const std::string replaced = replaced_;
    replaced_.clear();
    if (close(fd) != 0) {
        *error = errno;
        return false;
    }
    if (replaced.empty())
        return true;
    std::string name;
    const int folder = folders_->Platform().Parent(replaced, false, &name);
    const std::string beside = name + kReplacementSuffix;
    // The folder comes from the held map, and renameat within it swaps the new file in for the old
    // in one step. On failure the new file is removed and the old one stays.
    if (folder < 0 || renameat(folder, beside.c_str(), folder, name.c_str()) != 0) {
        *error = errno;
        if (folder >= 0)
            unlinkat(folder, beside.c_str(), 0);
        return false;
    }
    return true;
}

void OutputFile::Abandon() {
    if (!IsOpen())
        return;
    close(static_cast<int>(handle_));
    handle_ = kNoHandle;
    // Only a replacement is deleted; a new file stays as far as it was written.
    if (!replaced_.empty()) {
        std::string name;
        const int folder = folders_->Platform().Parent(replaced_, false, &name);
        if (folder >= 0)
            unlinkat(folder, (name + kReplacementSuffix).c_str(), 0);
    }
    replaced_.clear();
}

unsigned SystemCodePage() {
    return kBytesCodePage;
}

bool MakeDirectory(const std::string& path, bool utf8, int* error) {
    if (mkdir(path.c_str(), 0777) == 0)
        return true;
    *error = errno;
    // An existing directory also gives EEXIST, so success is judged by DirectoryExists; *error has
    // been set either way.
    return DirectoryExists(path, utf8);
}

bool DirectoryExists(const std::string& path, bool) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
    // Bytes below 0x80 are taken as ASCII; each byte becomes one code point, so the reserve is a
    // lower bound.
    for (unsigned char c : oem)
        AppendUtf8(&utf8, c < 0x80 ? c : kUpper[c - 0x80]);
    return utf8;
}

namespace {

// `in` converted by iconv from `from` to `to`; where a character cannot be converted, `skip` tells how many bytes of
// the input it takes and `replacement` stands for it. Empty when iconv knows neither name.
bool Iconv(const char* to,
           const char* from,
           const std::string& in,
           size_t (*skip)(const char*, size_t),
           const std::string& replacement,
           std::string* out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    out->clear();
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buffer[256];
    while (left > 0) {
        char* dst = buffer;
        size_t room = sizeof buffer;
        // E2BIG only means the buffer is full: the converted part is kept and the loop goes on.
        const size_t done = iconv(cd, &src, &left, &dst, &room);
        out->append(buffer, static_cast<size_t>(dst - buffer));
        if (done == static_cast<size_t>(-1) && errno != E2BIG) {
            const size_t n = skip(src, left);
            src += n;
            left -= n;
            out->append(replacement);
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return true;
}

size_t OneByte(const char*, size_t) {
    return 1;
}

// One UTF-8 character, or one byte where none starts.
size_t OneUtf8Char(const char* at, size_t left) {
    size_t n = 1;
    while (n < left && (static_cast<unsigned char>(at[n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

std::string IconvName(unsigned codepage) {
    // The name iconv knows a Windows code page by: 1252 gives "CP1252".
    return "CP" + std::to_string(codepage);
}

}  // namespace

std::string StoredNameToUtf8(const std::string& stored, unsigned codepage) {
    if (codepage == kOemCodePage)
        return ConvertOemName(stored);
    std::string utf8;
    // Bytes and UTF-8 need no conversion; when iconv lacks the code page, the stored bytes are
    // returned unchanged.
    if (codepage == kBytesCodePage || codepage == kUtf8CodePage ||
        !Iconv("UTF-8", IconvName(codepage).c_str(), stored, OneByte, "\xEF\xBF\xBD", &utf8))
        return stored;
    return utf8;
}

std::string Utf8ToCodePage(const std::string& utf8, unsigned codepage) {
    std::string out;
    // The same fallback applies here: the UTF-8 text is returned unchanged.
    if (codepage == kBytesCodePage || codepage == kUtf8CodePage ||
        !Iconv(IconvName(codepage).c_str(), "UTF-8", utf8, OneUtf8Char, "?", &out))
        return utf8;
    return out;
}

}  // namespace zipfs
}  // namespace zephra
