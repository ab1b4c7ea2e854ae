// Reading one entry: its local header and data range, decryption, inflation, CRC, and the file it goes to.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <system_error>
#include <vector>

#include "base/ansi_chars.h"
#include "zip/zip_archive.h"
#include "zip/zip_bytes.h"
#include "zip/zip_crypto.h"
#include "zip/zip_feed.h"
#include "zip/zip_platform.h"
#include "zip/zip_read_ahead.h"
#include "zip/zip_source.h"

using namespace zephra::zipbytes;
using zephra::ReadLe16;
using zephra::ReadLe32;

namespace {

// Larger buffers than this would only cost memory: the chunks stay within the caller's buffer size anyway.
constexpr uint32_t kMaxBufferSize = 1u << 20;
// The read-ahead's reserve for the entry at the head must take the largest chunk.
static_assert(zephra::ReadAhead::kHeadReserveBytes >= kMaxBufferSize + zephra::ReadAhead::kChunkCost,
              "a chunk of the entry at the head must always fit");

// The size of the chunks an entry goes out in: no larger than the entry, so neither is the buffer; never more than
// kMaxBufferSize, whatever the entry's size.
uint32_t ChunkSize(uint32_t bufSize, uint64_t entrySize) {
    const uint32_t most = std::min(bufSize, kMaxBufferSize);
    return std::max(1u, entrySize < most ? static_cast<uint32_t>(entrySize) : most);
}

// What is left of `size` after `produced`, up to `bufSize`: one chunk's room.
uint32_t Room(uint64_t size, uint64_t produced, uint32_t bufSize) {
    const uint64_t left = size - produced;
    return left < bufSize ? static_cast<uint32_t>(left) : bufSize;
}

// Hands out the output of one entry's data in chunks of at most bufSize bytes: emit(data, size, last)
// where `last` says that the entry's data are complete with this chunk. Never emits beyond `size`.
class Inflater {
  public:
    using Emit = std::function<void(const uint8_t*, size_t, bool)>;

    Inflater(zephra::EntryFeed& feed, const std::string& name) : feed_(feed), name_(name) {}
    ~Inflater() {
        if (started_)
            inflateEnd(&zs_);
    }

    // Stored data go out in whole buffers, whatever the blocks they arrive in.
    void Stored(uint64_t size, uint8_t* buffer, uint32_t bufSize, const Emit& emit) {
        uint64_t produced = 0;
        const uint8_t* data = nullptr;
        size_t available = 0;
        while (produced < size) {
            const uint32_t room = Room(size, produced, bufSize);
            uint32_t filled = 0;
            while (filled < room) {
                if (available == 0 && !Fetch(&data, &available))
                    Fail(CZipException::badZipFile);
                size_t take = std::min<size_t>(available, room - filled);
                std::memcpy(buffer + filled, data, take);
                data += take;
                available -= take;
                filled += static_cast<uint32_t>(take);
            }
            produced += room;
            emit(buffer, room, produced == size);
        }
    }

    void Deflated(uint64_t size, uint8_t* buffer, uint32_t bufSize, const Emit& emit) {
        std::memset(&zs_, 0, sizeof zs_);
        if (inflateInit2(&zs_, -MAX_WBITS) != Z_OK)
            Fail(CZipException::genericError);
        started_ = true;
        uint64_t produced = 0;
        bool ended = false;
        while (!ended) {
            const uint32_t room = Room(size, produced, bufSize);
            if (room == 0)
                break;
            zs_.next_out = buffer;
            zs_.avail_out = room;
            while (zs_.avail_out > 0 && !ended)
                ended = Step();
            uint32_t got = room - zs_.avail_out;
            produced += got;
            // Whatever follows the declared size must be the stream's end, before the last chunk goes out.
            if (produced == size && !ended)
                ended = Finish();
            if (got > 0)
                emit(buffer, got, ended);
        }
        if (!ended && !Finish())
            Fail(CZipException::badZipFile);
        if (produced != size)  // the stream ended short of the declared size
            Fail(CZipException::badZipFile);
    }

  private:
    [[noreturn]] void Fail(int cause, int systemError = 0) const { throw CZipException(cause, name_, systemError); }

    bool Fetch(const uint8_t** data, size_t* size) {
        int error = 0;
        switch (feed_.Next(data, size, &error)) {
            case zephra::EntryFeed::kData:
                return true;
            case zephra::EntryFeed::kEnd:
                return false;
            default:  // a read past the end of the file is damage; anything else the system's failure
                Fail(error ? CZipException::fileError : CZipException::badZipFile, error);
        }
    }

    // One inflate call with fresh input when needed; true at the stream's end. Used-up input is not yet the
    // end: zlib may hold the stream's last bits (the rest of a long match, the end-of-block code) and finish
    // from them once it has room for output. Only a call that stops with room left and no input to come
    // means that the data end inside the stream.
    bool Step() {
        if (zs_.avail_in == 0 && !inputEnded_) {
            const uint8_t* data;
            size_t length;
            if (Fetch(&data, &length)) {
                zs_.next_in = const_cast<Bytef*>(data);
                zs_.avail_in = static_cast<uInt>(length);
            } else {
                inputEnded_ = true;
            }
        }
        int result = inflate(&zs_, Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            return true;
        if (result != Z_OK && result != Z_BUF_ERROR)
            Fail(CZipException::badZipFile);
        if (inputEnded_ && zs_.avail_in == 0 && zs_.avail_out > 0)
            Fail(CZipException::badZipFile);  // the data end inside the stream
        return false;
    }

    // Runs the stream to its end with no room for output: any byte more is more than declared.
    bool Finish() {
        for (;;) {
            uint8_t probe;
            zs_.next_out = &probe;
            zs_.avail_out = 1;
            bool ended = Step();
            if (zs_.avail_out == 0)
                Fail(CZipException::tooBigSize);
            if (ended)
                return true;
        }
    }

    zephra::EntryFeed& feed_;
    const std::string& name_;
    z_stream zs_;
    bool started_ = false;
    bool inputEnded_ = false;  // the feed has given its last block
};

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Creates every missing directory on the way to `path` (the last part included when `self`), level by level.
// The path is walked by the characters of `codepage`: a second byte 0x5C inside a name is no level.
void MakeDirectories(const std::string& path, bool self, unsigned codepage) {
    const bool utf8 = codepage == zephra::zipfs::kUtf8CodePage;
    const char separators[] = "\\/";
    // Most files of an archive go where the one before went: one look instead of a call per level.
    size_t parent = zephra::FindLastCharOf(codepage, path, separators);
    if (!self && parent != std::string::npos && parent > 0 &&
        zephra::zipfs::DirectoryExists(path.substr(0, parent), utf8))
        return;
    size_t first = 0;
    while (first < path.size() && IsSeparator(path[first]))
        ++first;
    if (first >= 2) {  // \\server\share: the share is not ours to create
        for (int parts = 0; parts < 2 && first < path.size(); ++parts) {
            first = zephra::FindCharOf(codepage, path, separators, first);
            if (first == std::string::npos)
                return;
            ++first;
        }
    }
    auto make_level = [utf8](const std::string& level) {
        if (level.empty() || (level.size() == 2 && level[1] == ':'))  // nothing, or a drive
            return;
        int error = 0;
        if (!zephra::zipfs::MakeDirectory(level, utf8, &error))
            throw CZipException(CZipException::fileError, level, error);
    };
    // Every separator character closes a level, and so does the end when `self`; separators in a row close one.
    bool previous_was_separator = first > 0;
    for (size_t i = first; i < path.size();) {
        const size_t next = zephra::NextCharIndex(codepage, path, i);
        const bool separator = next == i + 1 && IsSeparator(path[i]);
        if (separator && !previous_was_separator)
            make_level(path.substr(0, i));
        previous_was_separator = separator;
        i = next;
    }
    if (self && !previous_was_separator)
        make_level(path);
}

}  // namespace

struct CZipArchive::OpenedEntry {
    uint64_t dataPosition = 0;
    uint64_t dataLength = 0;
    std::optional<zephra::ZipCryptoKeys> keys;
};

CZipArchive::OpenedEntry CZipArchive::OpenEntry(uint32_t index) const {
    const CZipFileHeader& h = m_entries[index];
    const std::string& name = h.GetFileName();
    auto fail = [&name](int cause) { throw CZipException(cause, name); };
    if ((h.m_uMethod != kMethodStored && h.m_uMethod != kMethodDeflate) || (h.m_uFlag & kFlagStrongEncryption))
        fail(CZipException::unsupported);

    // Header, data and descriptor must end before the next entry's header (or the central directory): overlapping
    // entries would let a small archive claim the same data many times. Offsets are 64-bit: every sum below is
    // taken only once its terms are known to lie inside the archive.
    const uint64_t directory = m_uCentralDir - m_uBase;
    if (h.m_uOffset > directory)
        fail(CZipException::badZipFile);
    const uint64_t bound =
        m_uBase + (index + 1u < m_entries.size() ? std::min(m_entries[index + 1].m_uOffset, directory) : directory);

    int error = 0;
    const uint64_t local = m_uBase + h.m_uOffset;
    unsigned char lh[kLocalHeaderSize];
    if (!m_source->ReadAt(local, lh, sizeof lh, &error) || !IsSignature(lh, kLocalHeaderSignature))
        fail(CZipException::badZipFile);
    const uint16_t flags = ReadLe16(lh + 6);
    const bool descriptor = (h.m_uFlag & kFlagDescriptor) != 0;
    if (ReadLe16(lh + 8) != h.m_uMethod || (flags & 0xF) != (h.m_uFlag & 0xF))
        fail(CZipException::badZipFile);
    // A Zip64 field in the local header holds both sizes, and is there exactly when a size holds the marker (with a
    // data descriptor, the header's sizes are not used; the field's presence makes the descriptor's sizes 64-bit).
    const uint16_t nameLength = ReadLe16(lh + 26), extraLength = ReadLe16(lh + 28);
    std::vector<unsigned char> extra(extraLength);
    if (extraLength != 0 && !m_source->ReadAt(local + kLocalHeaderSize + nameLength, extra.data(), extraLength, &error))
        fail(CZipException::badZipFile);
    const unsigned char* zip64 = nullptr;
    size_t zip64Size = 0;
    const int zip64Fields = FindExtraField(extra.data(), extra.size(), kZip64ExtraId, &zip64, &zip64Size);
    if (zip64Fields > 1)
        fail(CZipException::badZipFile);
    if (!descriptor) {
        const uint32_t comprSize = ReadLe32(lh + 18), uncomprSize = ReadLe32(lh + 22);
        const bool marked = comprSize == kZip64Marker || uncomprSize == kZip64Marker;
        if (marked != (zip64Fields == 1) || (marked && zip64Size != 16))
            fail(CZipException::badZipFile);
        const uint64_t compressed = marked ? ReadLe64(zip64 + 8) : comprSize;
        const uint64_t uncompressed = marked ? ReadLe64(zip64) : uncomprSize;
        if ((comprSize != kZip64Marker && comprSize != compressed) ||
            (uncomprSize != kZip64Marker && uncomprSize != uncompressed))
            fail(CZipException::badZipFile);
        if (ReadLe32(lh + 14) != h.m_uCrc32 || compressed != h.m_uComprSize || uncompressed != h.m_uUncomprSize)
            fail(CZipException::badZipFile);
    }

    OpenedEntry e;
    e.dataPosition = local + kLocalHeaderSize + nameLength + extraLength;
    e.dataLength = h.m_uComprSize;
    if (e.dataPosition > bound || e.dataLength > bound - e.dataPosition)
        fail(CZipException::badZipFile);
    const uint64_t dataEnd = e.dataPosition + e.dataLength;

    // The data descriptor, with or without its signature, must repeat the central record's values; its sizes are
    // 64-bit when the local header has a Zip64 field.
    uint64_t used = dataEnd;
    if (descriptor) {
        const size_t width = zip64Fields == 1 ? 8 : 4, plain = 4 + 2 * width;
        unsigned char d[24];
        const uint64_t size = m_source->Size();
        size_t available = dataEnd < size ? static_cast<size_t>(std::min<uint64_t>(plain + 4, size - dataEnd)) : 0;
        if (available < plain || !m_source->ReadAt(dataEnd, d, available, &error))
            fail(CZipException::badZipFile);
        auto sized = [width](const unsigned char* p) { return width == 8 ? ReadLe64(p) : ReadLe32(p); };
        auto agrees = [&h, &sized, width](const unsigned char* p) {
            return ReadLe32(p) == h.m_uCrc32 && sized(p + 4) == h.m_uComprSize &&
                   sized(p + 4 + width) == h.m_uUncomprSize;
        };
        if (available == plain + 4 && IsSignature(d, kDataDescriptorSignature) && agrees(d + 4))
            used += plain + 4;
        else if (agrees(d))
            used += plain;
        else
            fail(CZipException::badZipFile);
    }
    if (used > bound)
        fail(CZipException::badZipFile);

    if (h.m_uFlag & kFlagEncrypted) {
        if (e.dataLength < zephra::kZipCryptoHeaderSize)
            fail(CZipException::badZipFile);
        if (m_password.empty())
            fail(CZipException::badPassword);
        unsigned char header[zephra::kZipCryptoHeaderSize];
        if (!m_source->ReadAt(e.dataPosition, header, sizeof header, &error))
            fail(CZipException::badZipFile);
        e.keys.emplace(m_password.data(), m_password.size());
        e.keys->Decrypt(header, sizeof header);
        // The one check byte: the CRC's high byte, or the time's when the CRC was not known in advance.
        uint8_t check = descriptor ? static_cast<uint8_t>(h.m_uModTime >> 8) : static_cast<uint8_t>(h.m_uCrc32 >> 24);
        if (header[zephra::kZipCryptoHeaderSize - 1] != check)
            fail(CZipException::badPassword);
        e.dataPosition += zephra::kZipCryptoHeaderSize;
        e.dataLength -= zephra::kZipCryptoHeaderSize;
    }
    if (h.m_uMethod == kMethodStored && e.dataLength != h.m_uUncomprSize)
        fail(CZipException::badZipFile);
    return e;
}

bool CZipArchive::ExtractFile(uint32_t uIndex,
                              const char* szPath,
                              bool bFullPath,
                              const char* szNewName,
                              uint32_t nBufSize) {
    if (IsClosed() || uIndex >= m_entries.size())
        Fail(CZipException::genericError);
    std::string name = szNewName ? szNewName : m_entries[uIndex].GetFileName();
    if (!bFullPath) {
        // The last part of the name: what follows its last separator character, trailing ones aside.
        std::string trimmed = name;
        while (zephra::EndsWithCharOf(PathCodePage(), trimmed, "\\/"))
            trimmed.pop_back();
        size_t cut = zephra::FindLastCharOf(PathCodePage(), trimmed, "\\/");
        if (cut != std::string::npos)
            name.erase(0, cut + 1);
    }
    return ExtractFile(uIndex, MakeTarget(szPath, name), nBufSize);
}

CZipArchive::ExtractTarget CZipArchive::MakeTarget(const char* szPath, const std::string& name) const {
    ExtractTarget target;
    target.m_path = TargetPath(szPath, name, PathCodePage());
    target.m_base = szPath ? szPath : "";
    while (zephra::EndsWithCharOf(PathCodePage(), target.m_base, "\\/"))
        target.m_base.pop_back();
    return target;
}

void CZipArchive::SetTargetFolders(zephra::zipfs::TargetFolders* folders) {
    m_folders = folders;
}

zephra::zipfs::TargetFolders& CZipArchive::FoldersFor(const std::string& base) {
    if (m_folders)
        return *m_folders;
    if (!m_ownFolders)
        m_ownFolders = std::make_unique<zephra::zipfs::TargetFolders>(m_bUtf8Names);
    if (!m_ownFolders->IsOpenOn(base)) {
        // The base is the caller's: made by its path where missing, then held.
        if (!zephra::zipfs::DirectoryExists(base, m_bUtf8Names))
            MakeDirectories(base, true, PathCodePage());
        int error = 0;
        if (!m_ownFolders->Open(base, &error))
            throw CZipException(
                error == zephra::zipfs::OutputFile::kLinkRefused ? CZipException::unsafePath : CZipException::fileError,
                base, error);
    }
    return *m_ownFolders;
}

bool CZipArchive::ExtractFile(uint32_t uIndex, const ExtractTarget& target, uint32_t nBufSize) {
    return ExtractFile(uIndex, target, nBufSize, FileWritten());
}

bool CZipArchive::ExtractFile(uint32_t uIndex,
                              const ExtractTarget& target,
                              uint32_t nBufSize,
                              const FileWritten& written) {
    if (IsClosed() || uIndex >= m_entries.size())
        Fail(CZipException::genericError);
    // Every level below the base is opened from the one above and held, never through a link: a link already
    // there, or put there later, never carries a write elsewhere.
    const std::string& path = target.Path();
    const Placed placed = Place(target);
    zephra::zipfs::TargetFolders& folders = FoldersFor(placed.base);
    if (m_entries[uIndex].IsDirectory()) {
        int error = 0;
        if (!folders.MakeFolders(placed.relative, true, &error))
            throw CZipException(
                error == zephra::zipfs::OutputFile::kLinkRefused ? CZipException::unsafePath : CZipException::fileError,
                path, error);
    }
    return Process(uIndex, CZipActionCallback::cbExtract, &path, nBufSize, &folders, &placed.relative, &written);
}

CZipArchive::Placed CZipArchive::Place(const ExtractTarget& target) {
    // The target is the base, separators, then the entry's own parts: what follows the base is relative to it.
    const std::string& path = target.Path();
    Placed placed;
    size_t at = std::min(target.Base().size(), path.size());
    while (at < path.size() && IsSeparator(path[at]))
        ++at;
    placed.relative = path.substr(at);
    placed.base = target.Base();
    if (placed.base.empty())
        placed.base = at > 0 ? path.substr(0, 1) : std::string(".");  // the root, or the working folder
    else if (placed.base.back() == ':')
        placed.base += zephra::zipfs::kSeparator;  // a drive's root, not its working folder
    return placed;
}

bool CZipArchive::TestFile(uint32_t uIndex, uint32_t uBufSize) {
    if (IsClosed() || uIndex >= m_entries.size())
        Fail(CZipException::genericError);
    return Process(uIndex, CZipActionCallback::cbTest, nullptr, uBufSize, nullptr, nullptr);
}

void CZipArchive::ReadEntry(uint32_t uIndex,
                            const std::function<void(const uint8_t*, size_t)>& sink,
                            uint32_t uBufSize) {
    if (IsClosed() || uIndex >= m_entries.size())
        Fail(CZipException::genericError);
    DropReadAhead();
    const CZipFileHeader& h = m_entries[uIndex];
    if (h.IsDirectory())
        return;
    const OpenedEntry opened = OpenEntry(uIndex);
    Decode(uIndex, opened, ChunkSize(uBufSize, h.m_uUncomprSize), h.GetFileName(),
           [&sink](const uint8_t* data, size_t size, bool) { sink(data, size); });
}

bool CZipArchive::Process(uint32_t index,
                          int type,
                          const std::string* target,
                          uint32_t bufSize,
                          zephra::zipfs::TargetFolders* folders,
                          const std::string* relative,
                          const FileWritten* written) {
    const CZipFileHeader& h = m_entries[index];
    const std::string& name = h.GetFileName();
    CZipActionCallback* callback = CallbackFor(type);
    auto begin = [&](uint64_t total) {
        if (!callback)
            return;
        callback->m_iType = type;
        callback->Init(name.c_str(), target ? target->c_str() : "");
        callback->SetTotal(total);
    };

    if (h.IsDirectory()) {
        // The read-ahead passes directory entries by; one in the announced order is its turn all the same.
        if (m_readAhead && m_readAhead->HeadIs(index))
            m_readAhead->Take(index);
        begin(0);
        if (callback)
            callback->CallbackEnd();
        return true;
    }

    // The entry decoded ahead, when it is the one announced next; otherwise the read-ahead has no more to give.
    std::unique_ptr<zephra::ReadAhead::Entry> ready;
    if (m_readAhead) {
        if (bufSize == m_uReadAheadBufSize)
            ready = m_readAhead->Take(index);
        if (!ready)
            DropReadAhead();
    }
    // Whatever fails while the entry is taken from the read-ahead ends it: the caller leaves the order.
    auto failed = [&] {
        if (ready) {
            ready.reset();
            DropReadAhead();
        }
    };

    OpenedEntry opened;
    if (ready) {
        if (const zephra::ReadAhead::Failure* f = ready->WaitOpened()) {
            const zephra::ReadAhead::Failure failure = *f;
            failed();
            if (!failure.isZip)
                std::rethrow_exception(failure.other);
            throw CZipException(failure.cause, name, failure.systemError, failure.detail);
        }
    } else {
        opened = OpenEntry(index);  // every check of the archive's data before anything is created
    }
    int error = 0;
    if (target && !folders->MakeFolders(*relative, false, &error)) {
        failed();
        throw CZipException(
            error == zephra::zipfs::OutputFile::kLinkRefused ? CZipException::unsafePath : CZipException::fileError,
            *target, error);
    }
    begin(h.m_uUncomprSize);

    const std::string& reported = target ? *target : name;
    zephra::zipfs::OutputFile file;
    if (target && !file.Create(*folders, *relative, &error)) {
        failed();
        if (error == zephra::zipfs::OutputFile::kLinkRefused)
            throw CZipException(CZipException::unsafePath, *target);
        throw CZipException(CZipException::fileError, *target, error);
    }
    auto closeQuietly = [&file] { file.Abandon(); };

    auto emit = [&](const uint8_t* data, size_t size, bool last) {
        int writeError = 0;
        if (target && !file.Write(data, size, &writeError))
            throw CZipException(CZipException::fileError, *target, writeError);
        if (callback && !callback->RequestCallback(static_cast<uint32_t>(size))) {
            int closeError = 0;
            // Stopped after the last data, the file is whole and takes its place; before, it goes.
            bool closed = !target || (last ? file.Close(&closeError) : (file.Abandon(), false));
            callback->CallbackEnd();
            throw CZipException(last && closed ? CZipException::abortedSafely : CZipException::abortedAction, reported,
                                closeError);
        }
    };

    try {
        if (ready) {
            // The chunks as the inflater handed them out ahead, then how the entry ended, CRC included.
            const uint8_t* data;
            size_t size;
            bool last;
            while (ready->Next(&data, &size, &last))
                emit(data, size, last);
            const zephra::ReadAhead::Failure& outcome = ready->Outcome();
            if (outcome.failed) {
                if (!outcome.isZip)
                    std::rethrow_exception(outcome.other);
                throw CZipException(outcome.cause, reported, outcome.systemError, outcome.detail);
            }
        } else {
            Decode(index, opened, ChunkSize(bufSize, h.m_uUncomprSize), reported, emit);
        }
    } catch (...) {
        closeQuietly();
        failed();
        throw;
    }
    ready.reset();

    bool complete = true;
    if (target) {
        if (written && *written)
            (*written)(file.Handle());
        zephra::zipfs::FileAttributes attributes;
        attributes.dos = h.GetSystemAttr();
        attributes.hasMode = h.GetUnixMode(&attributes.mode);
        complete = file.SetTimeAndAttributes(h.m_uModDate, h.m_uModTime, attributes);
        if (!file.Close(&error))
            throw CZipException(CZipException::fileError, *target, error);
    }
    if (callback)
        callback->CallbackEnd();
    return complete;
}

void CZipArchive::Decode(uint32_t index,
                         const OpenedEntry& opened,
                         uint32_t chunkSize,
                         const std::string& reported,
                         const Emit& emit,
                         const zephra::PumpOffer* offer) const {
    const CZipFileHeader& h = m_entries[index];
    uint32_t crc = crc32(0, nullptr, 0);
    auto checked = [&](const uint8_t* data, size_t size, bool last) {
        crc = crc32(crc, data, static_cast<uInt>(size));
        emit(data, size, last);
    };
    zephra::EntryFeed feed(*m_source, opened.dataPosition, opened.dataLength, opened.keys, offer);
    Inflater inflater(feed, reported);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[chunkSize]);
    if (h.m_uMethod == kMethodStored)
        inflater.Stored(h.m_uUncomprSize, buffer.get(), chunkSize, checked);
    else
        inflater.Deflated(h.m_uUncomprSize, buffer.get(), chunkSize, checked);
    if (crc != h.m_uCrc32)
        throw CZipException(CZipException::badCrc, reported);
}

bool CZipArchive::SetExtractionOrder(const std::vector<uint32_t>& indexes, uint32_t uBufSize) {
    DropReadAhead();
    if (IsClosed())
        return false;
    std::vector<uint32_t> order;
    for (uint32_t index : indexes) {
        if (index < m_entries.size())
            order.push_back(index);
    }
    // Runs on the read-ahead's threads: reads only what Open settled, and raises as the entry's own call would.
    auto decode = [this, uBufSize](uint32_t index, const std::function<void()>& opened, const Emit& emit,
                                   const zephra::PumpOffer* offer) {
        const CZipFileHeader& h = m_entries[index];
        if (h.IsDirectory()) {
            opened();
            return;
        }
        const OpenedEntry entry = OpenEntry(index);
        opened();
        Decode(index, entry, ChunkSize(uBufSize, h.m_uUncomprSize), h.GetFileName(), emit, offer);
    };
    try {
        m_readAhead = std::make_unique<zephra::ReadAhead>(std::move(order), decode);
    } catch (const std::system_error&) {
        return false;  // no thread to be had: every entry is decoded at its turn
    }
    m_uReadAheadBufSize = uBufSize;
    return true;
}

void CZipArchive::DropReadAhead() {
    if (m_readAhead) {
        m_uReadAheadHighWater = std::max(m_uReadAheadHighWater, m_readAhead->HighWater());
        m_readAhead.reset();
    }
}

size_t CZipArchive::GetReadAheadHighWater() const {
    return m_readAhead ? std::max(m_uReadAheadHighWater, m_readAhead->HighWater()) : m_uReadAheadHighWater;
}
