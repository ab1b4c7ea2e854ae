/*
 * Opens, stats and seeks files by native paths on Windows and POSIX, and writes an archive either
 * to memory or to a file that takes its name only when complete. FileSink creates a randomly named
 * partial file next to the target with exclusive creation, then writes and patches it. Commit
 * flushes and closes the partial file and renames it over the target; a failure, or destruction
 * before Commit, removes it. When a slot is free and the path fits, the partial file is also
 * recorded in a fixed table. The SIGINT and SIGTERM handler installed by
 * RemovePartialFilesOnSignals unlinks every recorded file before the process ends.
 */
#include "tools/packer/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <system_error>

namespace zephra {

namespace {

#ifdef _WIN32
using NativeChar = wchar_t;
#else
using NativeChar = char;
#endif

// The partial files that a signal removes. The handler reads only lock-free atomics and fixed arrays, and calls
// only unlink, which is safe inside a signal handler.
constexpr int kSignalSlots = 8;
// A path of this many characters or more is not recorded, so that partial file is not removed on a
// signal.
constexpr size_t kSlotPathSize = 2048;
// kSlotFilling keeps the handler away from a path that is still being copied; only kSlotArmed
// slots are unlinked.
enum SlotState { kSlotFree, kSlotFilling, kSlotArmed };
struct SignalSlot {
    std::atomic<int> state{kSlotFree};
    NativeChar path[kSlotPathSize];
};
SignalSlot g_signal_slots[kSignalSlots];

int ArmSignalSlot(const std::filesystem::path& path) {
    const auto& native = path.native();
    if (native.size() >= kSlotPathSize)
        return -1;
    for (int i = 0; i < kSignalSlots; ++i) {
        int expected = kSlotFree;
        // The exchange claims a free slot for this caller alone. The path is copied before the
        // state becomes armed, so the handler never sees a partly written path.
        if (g_signal_slots[i].state.compare_exchange_strong(expected, kSlotFilling)) {
            std::memcpy(g_signal_slots[i].path, native.c_str(), (native.size() + 1) * sizeof(NativeChar));
            g_signal_slots[i].state.store(kSlotArmed);
            return i;
        }
    }
    // When all 8 slots are taken or the path is too long, this returns -1. The file is still
    // written, but it is not removed on a signal.
    return -1;
}

void DisarmSignalSlot(int* slot) {
    // The index is then set to -1, so a second call does nothing.
    if (*slot >= 0)
        g_signal_slots[*slot].state.store(kSlotFree);
    *slot = -1;
}

extern "C" void RemovePartialFilesAndEnd(int signal_number) {
    for (SignalSlot& slot : g_signal_slots) {
        if (slot.state.load() == kSlotArmed) {
#ifdef _WIN32
            _wunlink(slot.path);
#else
            unlink(slot.path);
#endif
        }
    }
    // Then end as the signal would have ended the process.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// A name that nobody can know beforehand: 12 hex digits from the system's random source, mixed with the clock.
std::string RandomName() {
    std::random_device device;
    const uint64_t clock = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // Two 32-bit draws make 64 bits, which are xored with the clock times an odd 64-bit constant.
    // Only the low 48 bits are used.
    const uint64_t value = (uint64_t(device()) << 32 ^ device()) ^ clock * 0x9E3779B97F4A7C15ull;
    char text[16];
    // Masked to 48 bits, the value fits 12 hex digits, and %012llx pads with zeros, so the name
    // always has exactly 12.
    std::snprintf(text, sizeof text, "%012llx", static_cast<unsigned long long>(value & 0xFFFFFFFFFFFFull));
    return text;
}

// Creates `path` for writing only when nothing, not even a link, stands there yet.
std::FILE* CreateNewFile(const std::filesystem::path& path) {
#ifdef _WIN32
    // _O_EXCL makes the open fail with EEXIST when the name is taken, and _O_NOINHERIT keeps child
    // processes from inheriting the handle.
    const int fd =
        _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return nullptr;
    std::FILE* file = _wfdopen(fd, L"wb");
    if (!file)
        _close(fd);
#else
    // O_CREAT with O_EXCL fails when anything exists at the path, a symbolic link included. The
    // mode 0666 is reduced by the process's umask.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (!file)
        close(fd);
#endif
    return file;
}

}  // namespace

void RemovePartialFilesOnSignals() {
    // A signal that the process was started with ignored (a background job's SIGINT, nohup) stays ignored.
    for (int signal_number : {SIGINT, SIGTERM}) {
        // std::signal returns the previous action, so a SIG_IGN it reports is put back at once.
        if (std::signal(signal_number, RemovePartialFilesAndEnd) == SIG_IGN)
            std::signal(signal_number, SIG_IGN);
    }
}

std::FILE* OpenFileForReading(const std::filesystem::path& path) {
#ifdef _WIN32
    return _wfopen(path.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

bool SeekFile(std::FILE* file, uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

bool StatFile(const std::filesystem::path& path, uint64_t* size, std::time_t* mtime) {
#ifdef _WIN32
    struct _stat64 st;
    if (_wstat64(path.c_str(), &st) != 0)
        return false;
#else
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
#endif
    *size = static_cast<uint64_t>(st.st_size);
    *mtime = st.st_mtime;
    return true;
}

std::string PathError(const std::filesystem::path& path) {
    // This reads errno, so it must be called before anything else can change it, which is why Open
    // and Commit save and restore errno around other calls.
    return path.string() + ": " + std::strerror(errno);
}

bool MemorySink::Write(const void* data, size_t size) {
    out_->append(static_cast<const char*>(data), size);
    position_ += size;
    return true;
}

bool MemorySink::Patch(uint64_t at, const void* data, size_t size) {
    // There is no bounds check, so at + size must lie within what has already been written.
    std::memcpy(&(*out_)[at], data, size);
    return true;
}

FileSink::~FileSink() {
    Discard();
}

bool FileSink::Open(const std::filesystem::path& target) {
    target_ = target;
    // A few tries: another writer may have drawn the same name, which only an exclusive creation can tell.
    for (int attempt = 0; attempt < 8 && !file_; ++attempt) {
        // Each attempt draws a new name. The slot is armed before the file is created, so there is
        // no moment when the file exists but a signal would leave it behind.
        std::filesystem::path partial = target;
        partial += "." + RandomName() + ".partial";
        signal_slot_ = ArmSignalSlot(partial);
        file_ = CreateNewFile(partial);
        if (file_) {
            partial_ = partial;
        } else {
            // errno is kept across the disarming so the message reports why the creation failed.
            const int saved = errno;
            DisarmSignalSlot(&signal_slot_);
            errno = saved;
            if (saved != EEXIST) {
                error_ = "cannot write " + PathError(partial);
                return false;
            }
        }
    }
    // Reached after eight collisions with EEXIST, and the message then names the target.
    if (!file_) {
        error_ = "cannot write " + PathError(target);
        return false;
    }
    // Large writes: the archive is written in pieces of a few hundred kilobytes and many small headers.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
    return true;
}

bool FileSink::Write(const void* data, size_t size) {
    // After a failure, Discard has already closed the file, so every later Write and Patch returns
    // false.
    if (!file_)
        return false;
    // A write of zero bytes succeeds without calling fwrite.
    if (size > 0 && std::fwrite(data, 1, size, file_) != size) {
        Fail();
        return false;
    }
    position_ += size;
    return true;
}

bool FileSink::Patch(uint64_t at, const void* data, size_t size) {
    if (!file_)
        return false;
    // Flushing first pushes buffered data into the file before seeking back. After the patch, the
    // position returns to position_ so later writes append.
    if (std::fflush(file_) != 0 || !SeekFile(file_, at) || std::fwrite(data, 1, size, file_) != size ||
        std::fflush(file_) != 0 || !SeekFile(file_, position_)) {
        Fail();
        return false;
    }
    return true;
}

bool FileSink::Commit() {
    if (!file_)
        return false;
    const int flushed = std::fflush(file_);
    const int saved = errno;
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (flushed != 0 || closed != 0) {
        // The flush's errno is reported if the flush failed, otherwise the close's.
        errno = flushed != 0 ? saved : errno;
        error_ = "cannot write " + PathError(target_);
        // file_ is already null here, so Discard only removes the partial file and does not close
        // it a second time.
        Discard();
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(partial_, target_, ec);
    if (ec) {
        error_ = "cannot write " + target_.string() + ": " + ec.message();
        Discard();
        return false;
    }
    // Clearing partial_ keeps the destructor's Discard from removing a name that no longer holds
    // the file.
    partial_.clear();
    DisarmSignalSlot(&signal_slot_);
    return true;
}

void FileSink::Fail() {
    // Only the first error is kept, so a later failure does not replace its message.
    if (error_.empty())
        error_ = "cannot write " + PathError(target_);
    Discard();
}

void FileSink::Discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!partial_.empty()) {
        std::error_code ec;
        std::filesystem::remove(partial_, ec);
        partial_.clear();
    }
    DisarmSignalSlot(&signal_slot_);
}

}  // namespace zephra
