// Files by path for the packer: wide paths on Windows, 64-bit offsets everywhere, and the output that the
// archive is written to (a file that appears only when complete, or memory).
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

namespace zephra {

std::FILE* OpenFileForReading(const std::filesystem::path& path);
bool SeekFile(std::FILE* file, uint64_t offset);
// Size and modification time of a file; false with errno set when it cannot be examined.
bool StatFile(const std::filesystem::path& path, uint64_t* size, std::time_t* mtime);
// "PATH: reason" for the current errno.
std::string PathError(const std::filesystem::path& path);

class OutputSink {
  public:
    virtual ~OutputSink() = default;
    virtual bool Write(const void* data, size_t size) = 0;
    // Overwrites bytes already written; the position stays at the end.
    virtual bool Patch(uint64_t at, const void* data, size_t size) = 0;
    uint64_t Position() const { return position_; }
    const std::string& Error() const { return error_; }

  protected:
    uint64_t position_ = 0;
    std::string error_;
};

class MemorySink : public OutputSink {
  public:
    explicit MemorySink(std::string* out) : out_(out) { out_->clear(); }
    bool Write(const void* data, size_t size) override;
    bool Patch(uint64_t at, const void* data, size_t size) override;

  private:
    std::string* out_;
};

// Writes to a new file beside the target under a random name and moves it over the target on Commit, so that a
// failed run leaves neither a partial file nor a damaged previous one. The partial file is created exclusively
// (never an existing file, never through a link), so that nobody can point the writer at another file by laying
// a link where it will write. Without Commit the partial file goes.
class FileSink : public OutputSink {
  public:
    FileSink() = default;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;
    ~FileSink() override;

    bool Open(const std::filesystem::path& target);
    bool Write(const void* data, size_t size) override;
    bool Patch(uint64_t at, const void* data, size_t size) override;
    bool Commit();

  private:
    void Fail();
    void Discard();

    std::filesystem::path target_;
    std::filesystem::path partial_;
    int signal_slot_ = -1;
    std::FILE* file_ = nullptr;
};

// Makes SIGINT and SIGTERM remove the partial files of every open FileSink before the process ends (as it would
// have ended). For programs: a library has no business taking the process's signals.
void RemovePartialFilesOnSignals();

}  // namespace zephra
