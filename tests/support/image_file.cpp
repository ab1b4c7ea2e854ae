/*
 * Turns a rectangle of the screen into an Image of packed RGB bytes, top row first, and writes
 * that Image out as a 24-bit BMP or a PNG string. CaptureScreen fills the Image from a 32-bit
 * top-down DIB section. EncodeBmp and EncodePng only read the Image, each reordering its bytes and
 * rows for its own format. The little-endian writer serves the BMP header, and the big-endian
 * writer serves PNG, where PutChunk frames each chunk with its length and a CRC from zlib.
 */
#include "tests/support/image_file.h"

#include <zlib.h>

namespace zephra {
namespace test {

namespace {

// Writes the low `bytes` bytes of `value`, least significant first: 54 with 4 bytes gives 36 00 00
// 00.
void PutLe(std::string* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out->push_back(static_cast<char>(value >> (8 * i)));
}

// Always four bytes, most significant first, as PNG needs for lengths, sizes and CRCs.
void PutBe32(std::string* out, uint32_t value) {
    for (int i = 3; i >= 0; --i)
        out->push_back(static_cast<char>(value >> (8 * i)));
}

// The length counts only `data`, but the CRC covers the type and the data together, so `body` is
// built once and serves both.
void PutChunk(std::string* out, const char type[4], const std::string& data) {
    PutBe32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out->append(body);
    PutBe32(out, crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
}

}  // namespace

bool CaptureScreen(const RECT& area, Image* image) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    // An empty or inverted rectangle gives false and leaves `image` untouched.
    if (width <= 0 || height <= 0)
        return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The pixels are read straight from `bits` after the blit, with no GetDIBits call.
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = bitmap != nullptr;
    if (ok) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        // CAPTUREBLT also copies layered windows that lie over the area.
        ok = BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY | CAPTUREBLT) != FALSE;
        // Flushes GDI's batched drawing, so the blit has reached `bits` before they are read.
        GdiFlush();
        // The old bitmap goes back into the DC first, since a bitmap that is still selected cannot
        // be deleted.
        SelectObject(memory, old);
    }
    if (ok) {
        image->width = width;
        image->height = height;
        image->rgb.resize(size_t(width) * height * 3);
        const uint8_t* bgra = static_cast<const uint8_t*>(bits);
        // Rows of 32-bit pixels have no padding, so pixel i starts at byte 4*i. Its blue, green,
        // red order is turned into red, green, blue, and the fourth byte is dropped.
        for (size_t i = 0; i < size_t(width) * height; ++i) {
            image->rgb[i * 3] = bgra[i * 4 + 2];
            image->rgb[i * 3 + 1] = bgra[i * 4 + 1];
            image->rgb[i * 3 + 2] = bgra[i * 4];
        }
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok;
}

std::string EncodeBmp(const Image& image) {
    // BMP rows are padded to a multiple of four bytes: a width of 5 gives 15 pixel bytes and a row
    // of 16.
    const uint32_t row = (uint32_t(image.width) * 3 + 3) & ~3u;
    const uint32_t pixels = row * uint32_t(image.height);
    std::string out = "BM";
    // The file size counts the 14 bytes of file header and the 40 of info header, hence 54, which
    // is also the pixel offset written below.
    PutLe(&out, 54 + pixels, 4);
    PutLe(&out, 0, 4);
    PutLe(&out, 54, 4);
    PutLe(&out, 40, 4);
    PutLe(&out, uint32_t(image.width), 4);
    PutLe(&out, uint32_t(image.height), 4);  // bottom row first
    PutLe(&out, 1, 2);
    PutLe(&out, 24, 2);
    PutLe(&out, 0, 4);  // BI_RGB
    PutLe(&out, pixels, 4);
    PutLe(&out, 2835, 4);  // 72 dpi
    PutLe(&out, 2835, 4);
    PutLe(&out, 0, 4);
    PutLe(&out, 0, 4);
    // A positive height means rows stored bottom-up, so this walks the Image from its last row.
    // Each pixel goes out as blue, green, red, and each row ends with its padding.
    for (int y = image.height - 1; y >= 0; --y) {
        const uint8_t* p = &image.rgb[size_t(y) * image.width * 3];
        for (int x = 0; x < image.width; ++x) {
            out.push_back(static_cast<char>(p[x * 3 + 2]));
            out.push_back(static_cast<char>(p[x * 3 + 1]));
            out.push_back(static_cast<char>(p[x * 3]));
        }
        out.append(row - uint32_t(image.width) * 3, '\0');
    }
    return out;
}

std::string EncodePng(const Image& image) {
    std::string raw;
    // Each row is one filter byte followed by width*3 pixel bytes.
    raw.reserve(size_t(image.height) * (size_t(image.width) * 3 + 1));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back('\0');  // filter type 0: the row as it is
        raw.append(reinterpret_cast<const char*>(&image.rgb[size_t(y) * image.width * 3]), size_t(image.width) * 3);
    }
    // compressBound sizes the buffer for the worst case, and compress2 writes the true size back
    // into packed_size, to which the buffer is then cut. A failure gives an empty string.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packed_size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_SPEED) != Z_OK)
        return std::string();
    packed.resize(packed_size);

    std::string header;
    PutBe32(&header, uint32_t(image.width));
    PutBe32(&header, uint32_t(image.height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter method, no interlace
    std::string out = "\x89PNG\r\n\x1a\n";
    PutChunk(&out, "IHDR", header);
    PutChunk(&out, "IDAT", packed);
    // IEND carries no data, so its CRC covers only its type.
    PutChunk(&out, "IEND", std::string());
    return out;
}

}  // namespace test
}  // namespace zephra
