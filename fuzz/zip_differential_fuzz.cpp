// libFuzzer target: our ZIP reader against libarchive's, both with the archive password, over the same bytes.
// A finding (the process aborts with a report) is:
//   (a) an entry that both read whose bytes differ;
//   (b) an archive that libarchive reads whole and that keeps every rule of the package format, which ours
//       refuses, at opening or at any entry;
//   (c) a crash, hang or leak of ours (libFuzzer's own detectors).
// Refusals that the format asks for (several volumes, other methods, strong encryption, no end record, an
// inconsistent directory, Zip64 values that disagree with the classic ones) are agreement: the rules are checked apart
// from the reader (package_zip_rules.h).
#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "build_config.h"
#include "fuzz/package_zip_rules.h"
#include "fuzz/zip_refit.h"
#include "zip/zip_archive.h"

namespace {

namespace fs = std::filesystem;

struct PeerEntry {
    bool regular = false;
    bool directory = false;
    bool read = false;  // header and data without error or warning
    std::string bytes;
    bool named = false;  // libarchive gave the name in UTF-8
    std::string name;
};

struct PeerArchive {
    bool whole = false;  // every header and every entry's data read cleanly, up to the end
    std::vector<PeerEntry> entries;
};

// libarchive's seekable ZIP reader, which, like ours, reads the central directory and visits the entries in
// the order of their local headers.
PeerArchive ReadWithLibarchive(const uint8_t* data, size_t size) {
    PeerArchive peer;
    struct archive* a = archive_read_new();
    archive_read_support_format_zip_seekable(a);
    archive_read_add_passphrase(a, ZEPHRA_ARCHIVE_PASSWORD);
    if (archive_read_open_memory(a, data, size) != ARCHIVE_OK) {
        archive_read_free(a);
        return peer;
    }
    bool clean = true;
    for (;;) {
        struct archive_entry* entry = nullptr;
        int status = archive_read_next_header(a, &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status == ARCHIVE_WARN) {
            // A name that the locale cannot show is no fault of the data.
            const char* why = archive_error_string(a);
            if (!why || std::string(why).find("cannot be converted") == std::string::npos)
                clean = false;
        } else if (status != ARCHIVE_OK) {
            clean = false;
            break;
        }
        PeerEntry e;
        e.regular = archive_entry_filetype(entry) == AE_IFREG;
        e.directory = archive_entry_filetype(entry) == AE_IFDIR;
        if (const char* name = archive_entry_pathname_utf8(entry)) {
            e.named = true;
            e.name = name;
        }
        e.read = true;
        if (e.regular) {
            char buffer[16384];
            la_ssize_t got;
            while ((got = archive_read_data(a, buffer, sizeof buffer)) > 0)
                e.bytes.append(buffer, static_cast<size_t>(got));
            if (got < 0)
                e.read = false;
        } else if (archive_read_data_skip(a) != ARCHIVE_OK) {
            e.read = false;
        }
        const bool read = e.read;
        peer.entries.push_back(std::move(e));
        if (!read) {
            clean = false;
            break;
        }
    }
    peer.whole = clean;
    archive_read_free(a);
    return peer;
}

bool AnySignature(const uint8_t* data, size_t from, size_t to, uint8_t a, uint8_t b) {
    for (size_t p = from; p + 4 <= to; ++p) {
        if (data[p] == 'P' && data[p + 1] == 'K' && data[p + 2] == a && data[p + 3] == b)
            return true;
    }
    return false;
}

// Whether libarchive finds the archive that ours finds in these bytes. It takes the end record nearest to the
// end that passes its checks, whether its comment fits or not, and it finds a directory behind prepended bytes
// by searching forward from the stored offset for the first directory signature. So another end record behind
// ours, or a directory signature between the stored offset and the real directory, can make it read another
// archive than ours, and then nothing can be compared entry by entry. A Zip64 end record it takes where the
// locator's offset points in the file: only an archive that begins the file is read alike then.
bool PeerFindsOurArchive(const uint8_t* data, size_t size) {
    if (size < 22)
        return false;
    const size_t lowest = size > 22 + 65535 ? size - 22 - 65535 : 0;
    for (size_t p = size - 22 + 1; p-- > lowest;) {
        if (data[p] != 'P' || data[p + 1] != 'K' || data[p + 2] != 5 || data[p + 3] != 6)
            continue;
        const size_t comment = data[p + 20] | data[p + 21] << 8;
        if (p + 22 + comment > size)
            continue;
        if (AnySignature(data, p + 1, size, 5, 6))
            return false;
        zipfuzz::Directory directory;
        if (zipfuzz::FindDirectory(data, p, &directory))
            return false;
        const uint64_t offset = directory.centralOffset;
        const size_t central = static_cast<size_t>(directory.directoryEnd - directory.centralSize);
        if (directory.zip64)
            return offset == central;
        return offset == central ||
               !(AnySignature(data, offset, central, 1, 2) || AnySignature(data, offset, central, 5, 6) ||
                 AnySignature(data, offset, central, 6, 6));
    }
    return false;
}

// Whether an entry's local header, from which libarchive takes the name it hands out, holds the central record's
// name with the UTF-8 flag too: only then do the two readers decode the same bytes. The archive keeps the package
// format's rules, so its base is where the end record says.
bool LocalHeaderNamesAlike(const uint8_t* data, size_t size, const CZipFileHeader& header) {
    const size_t end = zipfuzz::FindEndRecord(data, size);
    zipfuzz::Directory directory;
    if (end == SIZE_MAX || zipfuzz::FindDirectory(data, end, &directory))
        return false;
    const uint64_t base = directory.directoryEnd - directory.centralSize - directory.centralOffset;
    if (header.m_uOffset > size || base + header.m_uOffset + 30 > size)
        return false;
    const uint64_t local = base + header.m_uOffset;
    const uint16_t flags = zephra::ReadLe16(data + local + 6), length = zephra::ReadLe16(data + local + 26);
    if (local + 30 + length > size || !(flags & 0x800))
        return false;
    return std::string(reinterpret_cast<const char*>(data + local + 30), length) == header.m_szRawName;
}

// An entry's name as both readers may write it: '/' for every separator, and a directory's without the trailing one,
// which libarchive adds to a directory that its attributes alone make one and ours does not.
std::string ComparableName(std::string name, bool directory) {
    std::replace(name.begin(), name.end(), '\\', '/');
    if (directory && !name.empty() && name.back() == '/')
        name.pop_back();
    return name;
}

// A scratch folder in memory where possible, removed at exit.
fs::path g_scratch;

void RemoveScratch() {
    std::error_code ignored;
    fs::remove_all(g_scratch, ignored);
}

std::string ReadBack(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct GoOn : CZipActionCallback {
    bool Callback(uint32_t) override { return true; }
};

[[noreturn]] void Finding(const char* kind, const std::string& what) {
    std::fprintf(stderr, "\n== zip_differential_fuzz finding (%s): %s\n", kind, what.c_str());
    std::abort();
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

// Half of the time libFuzzer's own mutation, which mostly breaks the structure, then a quarter of the inputs get
// their checksums and sizes fitted to their data again; the other half changes a few bytes of one entry's data
// and refits it. Either way a changed Deflate stream that still inflates meets both inflaters, rather than
// only the CRC check, and whole archives stay frequent enough for the rule that ours must read them.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    switch (seed % 4) {
        case 0:
            return LLVMFuzzerMutate(data, size, maxSize);
        case 1:
            size = LLVMFuzzerMutate(data, size, maxSize);
            zipfuzz::RefitChecksums(data, size);
            return size;
        default:
            zipfuzz::RefitChecksums(data, size, (seed >> 2) | 1);
            return size;
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // libarchive hands names out through the locale's character set: a UTF-8 one keeps every UTF-8 name.
    std::setlocale(LC_ALL, "C.UTF-8");
    std::error_code error;
    fs::path root = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    g_scratch = root / ("zip_differential_fuzz." + std::to_string(getpid()));
    fs::create_directories(g_scratch, error);
    std::atexit(RemoveScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const PeerArchive peer = ReadWithLibarchive(data, size);
    const char* broken = zipfuzz::BrokenPackageRule(data, size);
    const bool sameArchive = PeerFindsOurArchive(data, size);
    // Ours must read what the peer reads whole and what keeps the format's rules.
    const bool mustRead = peer.whole && !broken && sameArchive;

    GoOn callback;  // outlives the archive
    CZipArchive archive;
    archive.SetUtf8Names(true);  // as the installer reads them
    try {
        archive.OpenFromMemory(data, size);
    } catch (const CZipException& e) {
        if (mustRead)
            Finding("b", std::string("refused at opening: ") + e.what());
        return 0;
    }
    archive.SetPassword(ZEPHRA_ARCHIVE_PASSWORD);
    archive.SetCallback(&callback);
    if (mustRead && archive.GetCount() != peer.entries.size())
        Finding("b",
                std::to_string(archive.GetCount()) + " entries, the peer read " + std::to_string(peer.entries.size()));

    const fs::path target = g_scratch / "entry";
    CZipFileHeader header;
    for (uint32_t i = 0; i < archive.GetCount(); ++i) {
        archive.GetFileInfo(header, i);
        try {
            (void)CZipArchive::TargetPath("install", header.GetFileName(), archive.GetNameCodePage());
        } catch (const CZipException&) {
        }
        // A name flagged as UTF-8 is the same text for both readers, separators aside.
        if ((header.m_uFlag & 0x800) && mustRead && archive.GetCount() == peer.entries.size() && peer.entries[i].read &&
            peer.entries[i].named && LocalHeaderNamesAlike(data, size, header)) {
            const bool directory = header.IsDirectory() || peer.entries[i].directory;
            const std::string ours = ComparableName(header.GetFileName(), directory);
            const std::string theirs = ComparableName(peer.entries[i].name, directory);
            if (ours != theirs)
                Finding("a", "entry " + std::to_string(i) + " named \"" + ours + "\", the peer's \"" + theirs + "\"");
        }
        if (header.IsDirectory())
            continue;
        // The peer vouches for an entry's data only where it read them as a file's: a symbolic link's target,
        // for one, it takes unchecked.
        const bool peerRead = i < peer.entries.size() && peer.entries[i].regular && peer.entries[i].read;
        std::error_code ignored;
        fs::remove(target, ignored);  // a read-only file of the entry before cannot be overwritten
        try {
            archive.ExtractFile(i, g_scratch.string().c_str(), true, "entry");
        } catch (const CZipException& e) {
            if (mustRead && peerRead)
                Finding("b", "entry " + std::to_string(i) + " refused: " + e.what());
            continue;
        }
        if (peerRead && sameArchive && archive.GetCount() == peer.entries.size()) {
            const std::string ours = ReadBack(target);
            if (ours != peer.entries[i].bytes)
                Finding("a", "entry " + std::to_string(i) + ": " + std::to_string(ours.size()) + " bytes, the peer's " +
                                 std::to_string(peer.entries[i].bytes.size()));
        }
    }
    return 0;
}
