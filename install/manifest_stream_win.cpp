#include "install/manifest_stream_win.h"

#include <cstring>

namespace zephra {

namespace {

// Longer than any entry: a name is at most 32,767 UTF-16 units, three bytes each in UTF-8.
constexpr size_t kBufferSize = 128 * 1024;

}  // namespace

bool ManifestStream::Open(const std::wstring& path) {
    file_.Reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    return file_ && Rewind();
}

bool ManifestStream::Rewind() {
    LARGE_INTEGER start = {};
    if (!file_ || !SetFilePointerEx(file_.Get(), start, nullptr, FILE_BEGIN))
        return false;
    buffer_.resize(kBufferSize);
    begin_ = end_ = 0;
    at_end_ = false;
    run_ = -1;
    std::string_view header;
    return NextLine(&header) && ParseManifestHeader(header, &user_key_);
}

bool ManifestStream::Fill() {
    if (at_end_)
        return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    DWORD read = 0;
    if (!ReadFile(file_.Get(), buffer_.data() + end_, static_cast<DWORD>(buffer_.size() - end_), &read, nullptr) ||
        read == 0) {
        at_end_ = true;
        return false;
    }
    end_ += read;
    return true;
}

bool ManifestStream::NextLine(std::string_view* line) {
    bool skipping = false;  // within a line too long for the buffer
    size_t searched = begin_;
    for (;;) {
        for (size_t at = searched; at + 1 < end_; ++at) {
            if (buffer_[at] == '\r' && buffer_[at + 1] == '\n') {
                const size_t start = begin_;
                begin_ = at + 2;
                if (skipping) {
                    skipping = false;
                    searched = begin_;
                    at = begin_ - 1;
                    continue;
                }
                *line = std::string_view(buffer_.data() + start, at - start);
                return true;
            }
        }
        if (end_ - begin_ == buffer_.size()) {
            // A full buffer without a line end: drop it but its last byte, which may be the CR of the end.
            skipping = true;
            begin_ = end_ - 1;
        }
        searched = end_ > begin_ ? end_ - 1 : begin_;
        const size_t kept = begin_;
        if (!Fill())
            return false;  // a last line without its CR LF is torn
        searched -= kept;
    }
}

bool ManifestStream::Next(ManifestEntry* entry) {
    std::string_view line;
    while (NextLine(&line)) {
        if (ParseManifestLine(line, &run_, entry))
            return true;
    }
    return false;
}

}  // namespace zephra
