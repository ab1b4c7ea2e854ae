// Helper of bench/extract.sh and bench/large.sh:
//   zip_bench_tool tree DIR             writes a game-like tree: large compressible files, thousands of
//                                       small ones, some incompressible (deterministic, about 280 MB)
//   zip_bench_tool floor ARCHIVE PASS   the serial floor: every entry decrypted, inflated and CRC-checked
//                                       in memory on one thread; prints the seconds taken and the bytes
//   zip_bench_tool large-tree DIR       the large game of about 6 GiB: a few files of several GiB, blocks of
//                                       noise, words and repeated runs mixed, beside thousands of small ones
//                                       (deterministic; written block by block, never held)
//   zip_bench_tool floor-file ARCHIVE PASS   the same floor for an archive too large for memory: each entry
//                                       read from the file in pieces (after the page cache has it)
#include <fcntl.h>
#include <unistd.h>
//   zip_bench_tool threads ARCHIVE PASS DIR
//                                       extracts every entry into DIR in the announced order, as zpack extract
//                                       does; prints the seconds taken and the threads the extraction started
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zip/zip_archive.h"
#include "zip/zip_crypto.h"
#include "zip/zip_read_ahead.h"

namespace {

struct Random {
    uint64_t state;
    uint32_t Next() {
        // One 64-bit linear congruential step returning the state's top 31 bits, so every value is
        // below 2^31.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
};

// Words from a small vocabulary with a little noise: deflates to about a third, as game data often does.
std::string Compressible(size_t size, Random& r) {
    // Built once from its own seed 42: 4096 words of 3 to 12 lowercase letters, the same whatever
    // generator the caller passes.
    static std::vector<std::string> vocabulary;
    if (vocabulary.empty()) {
        Random v{42};
        for (int i = 0; i < 4096; ++i) {
            std::string w(3 + v.Next() % 10, ' ');
            for (char& c : w)
                c = static_cast<char>('a' + v.Next() % 26);
            vocabulary.push_back(w);
        }
    }
    std::string out;
    out.reserve(size + 16);
    while (out.size() < size) {
        uint32_t x = r.Next();
        out += vocabulary[x % vocabulary.size()];
        // x >> 24 runs 0 to 255, so a random byte follows about one word in 32 (8 of 256).
        if ((x >> 24) < 8)
            out += static_cast<char>(r.Next());
    }
    out.resize(size);
    return out;
}

std::string Incompressible(size_t size, Random& r) {
    std::string out(size, '\0');
    // Fills whole 4-byte steps only: for size 10, i stops at 8, leaving bytes 8 and 9 zero.
    for (size_t i = 0; i + 4 <= size; i += 4) {
        uint32_t x = r.Next() ^ (r.Next() << 16);
        std::memcpy(&out[i], &x, 4);
    }
    return out;
}

// Seed 7: eight 24 MiB word files (192 MiB), 3000 files of 1 KiB to about 41 KiB over 30
// directories by i % 30, and four 8 MiB noise files.
int MakeTree(const std::string& dir) {
    namespace fs = std::filesystem;
    Random r{7};
    auto write = [](const fs::path& path, const std::string& data) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << data;
    };
    for (int i = 0; i < 8; ++i)
        write(fs::path(dir) / "data" / ("pack" + std::to_string(i) + ".dat"), Compressible(24u << 20, r));
    for (int i = 0; i < 3000; ++i)
        write(fs::path(dir) / "assets" / std::to_string(i % 30) / ("item" + std::to_string(i) + ".txt"),
              Compressible(1024 + r.Next() % (40 << 10), r));
    for (int i = 0; i < 4; ++i)
        write(fs::path(dir) / "media" / ("movie" + std::to_string(i) + ".bik"), Incompressible(8u << 20, r));
    return 0;
}

// Game data of several GiB: 64 KiB blocks, each noise (compressed media), words, or a short unit repeated (padding,
// tiles), chosen from the seed; with `noise` of 10 blocks noise, the rest shared between the other two.
void WriteMixed(const std::filesystem::path& path, uint64_t size, int noise, Random& r) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    constexpr size_t kBlock = 64 << 10;
    // Each block is made and written before the next, so memory stays at one block; the last is
    // cut to what remains.
    for (uint64_t done = 0; done < size; done += kBlock) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kBlock, size - done));
        // With noise 7, kinds 0 to 6 are noise, 8 words, and 7 and 9 repeated units: 7, 1 and 2
        // blocks in 10.
        const uint32_t kind = r.Next() % 10;
        std::string block;
        if (kind < static_cast<uint32_t>(noise)) {
            block = Incompressible(n, r);
        } else if (kind % 2 == 0) {
            block = Compressible(n, r);
        } else {
            // A unit of 4 to 255 random bytes repeated to fill the block: random inside but
            // periodic, so deflate finds matches one unit back.
            const std::string unit = Incompressible(4 + r.Next() % 252, r);
            while (block.size() < n)
                block += unit;
            block.resize(n);
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

int MakeLargeTree(const std::string& dir) {
    namespace fs = std::filesystem;
    // Seed 11: 2560 + 1536 + 1280 MiB (5.25 GiB), 200 banks of 1 to just under 4 MiB and 4000
    // small files over 40 directories.
    Random r{11};
    const fs::path root(dir);
    // Noise enough that the package passes 4 GiB (about 4.4 GiB at level 6), as the game does.
    WriteMixed(root / "data" / "world.pak", 2560ull << 20, 7, r);
    WriteMixed(root / "data" / "terrain.pak", 1536ull << 20, 6, r);
    WriteMixed(root / "media" / "movies.bik", 1280ull << 20, 9, r);
    for (int i = 0; i < 200; ++i)
        WriteMixed(root / "sound" / ("bank" + std::to_string(i) + ".snd"), (1u << 20) + r.Next() % (3u << 20), 5, r);
    for (int i = 0; i < 4000; ++i) {
        const fs::path path = root / "assets" / std::to_string(i % 40) / ("item" + std::to_string(i) + ".txt");
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << Compressible(1024 + r.Next() % (64 << 10), r);
    }
    return 0;
}

// The archive is read whole and opened before the clock starts, so the timed loop touches only
// bytes in memory.
int Floor(const char* path, const char* password) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CZipArchive archive;
    archive.OpenFromMemory(bytes.data(), bytes.size());
    std::vector<unsigned char> packed, out(65536);
    uint64_t total = 0;
    auto start = std::chrono::steady_clock::now();
    CZipFileHeader h;
    for (uint32_t i = 0; i < archive.GetCount(); ++i) {
        archive.GetFileInfo(h, i);
        if (h.IsDirectory())
            continue;
        const unsigned char* local = reinterpret_cast<const unsigned char*>(bytes.data()) + h.m_uOffset;
        // Data follows the local header's fixed 30 bytes plus its name and extra field, whose
        // little-endian lengths sit at offsets 26 and 28.
        size_t skip = 30 + (local[26] | local[27] << 8) + (local[28] | local[29] << 8);
        packed.assign(local + skip, local + skip + h.m_uComprSize);
        size_t begin = 0;
        if (h.IsEncrypted()) {
            // Keys are rebuilt from the password per entry because their state advances with every
            // byte; the encryption header is decrypted with the data, then skipped.
            zephra::ZipCryptoKeys keys(password, std::strlen(password));
            keys.Decrypt(packed.data(), packed.size());
            begin = zephra::kZipCryptoHeaderSize;
        }
        uLong crc = crc32(0, nullptr, 0);
        // Method 0 is stored, the CRC running straight over the data; any other method is inflated
        // as raw deflate (negative window bits, no zlib header).
        if (h.m_uMethod == 0) {
            crc = crc32(crc, packed.data() + begin, static_cast<uInt>(packed.size() - begin));
        } else {
            z_stream zs = {};
            inflateInit2(&zs, -MAX_WBITS);
            zs.next_in = packed.data() + begin;
            zs.avail_in = static_cast<uInt>(packed.size() - begin);
            int result = Z_OK;
            // Inflates through 64 KiB at a time until inflate stops returning Z_OK, folding each
            // piece into the CRC; an inflate error ends the loop and is judged only by the CRC
            // check.
            while (result == Z_OK) {
                zs.next_out = out.data();
                zs.avail_out = static_cast<uInt>(out.size());
                result = inflate(&zs, Z_NO_FLUSH);
                crc = crc32(crc, out.data(), static_cast<uInt>(out.size() - zs.avail_out));
            }
            inflateEnd(&zs);
        }
        if (crc != h.m_uCrc32) {
            std::fprintf(stderr, "floor: CRC mismatch in %s\n", h.GetFileName().c_str());
            return 1;
        }
        total += h.m_uUncomprSize;
    }
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%.3f %llu\n", seconds.count(), static_cast<unsigned long long>(total));
    return 0;
}

// Floor for archives too large for memory: each entry is read with pread in 1 MiB pieces, each
// decrypted and inflated before the next.
int FloorFile(const char* path, const char* password) {
    const int fd = open(path, O_RDONLY);
    if (fd < 0) {
        std::perror(path);
        return 1;
    }
    CZipArchive archive;
    archive.Open(path);
    std::vector<unsigned char> packed(1 << 20), out(1 << 20);
    uint64_t total = 0;
    auto start = std::chrono::steady_clock::now();
    CZipFileHeader h;
    for (uint32_t i = 0; i < archive.GetCount(); ++i) {
        archive.GetFileInfo(h, i);
        if (h.IsDirectory())
            continue;
        unsigned char local[30];
        if (pread(fd, local, sizeof local, static_cast<off_t>(h.m_uOffset)) != sizeof local)
            return 1;
        // Same local-header arithmetic as Floor, through a 30-byte pread, kept in 64 bits for
        // archives past 4 GiB.
        uint64_t at = h.m_uOffset + 30 + (local[26] | local[27] << 8) + (local[28] | local[29] << 8);
        uint64_t left = h.m_uComprSize;
        // Decrypting the pieces in order keeps one key stream across the whole entry.
        zephra::ZipCryptoKeys keys(password, std::strlen(password));
        size_t header = h.IsEncrypted() ? zephra::kZipCryptoHeaderSize : 0;
        z_stream zs = {};
        inflateInit2(&zs, -MAX_WBITS);
        uLong crc = crc32(0, nullptr, 0);
        int result = Z_OK;
        while (left > 0) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(left, packed.size()));
            if (pread(fd, packed.data(), n, static_cast<off_t>(at)) != static_cast<ssize_t>(n))
                return 1;
            at += n;
            left -= n;
            if (h.IsEncrypted())
                keys.Decrypt(packed.data(), n);
            // header counts down, so the encryption header is skipped from the first pieces only,
            // even when one piece is shorter than it.
            const size_t skip = std::min(header, n);
            header -= skip;
            if (h.m_uMethod == 0) {
                crc = crc32(crc, packed.data() + skip, static_cast<uInt>(n - skip));
                continue;
            }
            zs.next_in = packed.data() + skip;
            zs.avail_in = static_cast<uInt>(n - skip);
            // result carries over between pieces: once inflate has ended or failed, later pieces
            // are read and decrypted but no longer inflated.
            while (zs.avail_in > 0 && result == Z_OK) {
                zs.next_out = out.data();
                zs.avail_out = static_cast<uInt>(out.size());
                result = inflate(&zs, Z_NO_FLUSH);
                crc = crc32(crc, out.data(), static_cast<uInt>(out.size() - zs.avail_out));
            }
        }
        inflateEnd(&zs);
        if (crc != h.m_uCrc32) {
            std::fprintf(stderr, "floor: CRC mismatch in %s\n", h.GetFileName().c_str());
            return 1;
        }
        total += h.m_uUncomprSize;
    }
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%.3f %llu\n", seconds.count(), static_cast<unsigned long long>(total));
    close(fd);
    return 0;
}

int Threads(const char* path, const char* password, const char* dir) {
    CZipArchive archive;
    archive.Open(path);
    archive.SetPassword(password);
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < archive.GetCount(); ++i)
        order.push_back(i);
    // The threads reported are the difference of this counter before and after, so earlier starts
    // in the process are not counted.
    const uint64_t before = zephra::ReadAhead::ThreadsStarted();
    auto start = std::chrono::steady_clock::now();
    // Every index in ascending order, announced before the first ExtractFile; the clock covers
    // this call and Close as well as the extractions.
    archive.SetExtractionOrder(order);
    for (uint32_t i = 0; i < archive.GetCount(); ++i)
        archive.ExtractFile(i, dir);
    archive.Close();
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%.3f %llu\n", seconds.count(),
                static_cast<unsigned long long>(zephra::ReadAhead::ThreadsStarted() - before));
    return 0;
}

}  // namespace

// Each mode is chosen by its name and exact argument count; anything else prints the usage and
// exits with 2.
int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "tree") == 0)
        return MakeTree(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "floor") == 0)
        return Floor(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "large-tree") == 0)
        return MakeLargeTree(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "floor-file") == 0)
        return FloorFile(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "threads") == 0) {
        // Only this mode catches CZipException, printing its file name and cause code and
        // returning 1.
        try {
            return Threads(argv[2], argv[3], argv[4]);
        } catch (const CZipException& e) {
            std::fprintf(stderr, "threads: %s (%d)\n", e.m_szFileName.c_str(), e.m_iCause);
            return 1;
        }
    }
    std::fputs(
        "usage: zip_bench_tool tree DIR | floor ARCHIVE PASSWORD | large-tree DIR | floor-file ARCHIVE "
        "PASSWORD | threads ARCHIVE PASSWORD DIR\n",
        stderr);
    return 2;
}
