// Screen captures and their files: 24-bit BMP, and PNG (zlib's deflate, one IDAT, no row filters).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zephra {
namespace test {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // top row first, 3 bytes a pixel
};

// Copies the screen's pixels inside `area` (screen coordinates).
bool CaptureScreen(const RECT& area, Image* image);
std::string EncodeBmp(const Image& image);
std::string EncodePng(const Image& image);

}  // namespace test
}  // namespace zephra
