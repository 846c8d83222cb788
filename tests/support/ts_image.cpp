// Image files made byte by byte: a PNG is its signature and chunks of
// length, type, data and a CRC-32 over type and data.
#include "tests/support/ts_image.h"

#include <stdint.h>
#include <zlib.h>

namespace {

void put32(std::string &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += (char)(uint8_t)(v >> shift);
}

void chunk(std::string &out, const char *type, const std::string &data)
{
    std::string body = std::string(type, 4) + data;
    put32(out, (uint32_t)data.size());
    out += body;
    put32(out, (uint32_t)crc32(0, (const Bytef *)body.data(), (uInt)body.size()));
}

} // namespace

std::string ts_png_claiming(int w, int h)
{
    std::string png("\x89PNG\r\n\x1a\n", 8), ihdr;
    put32(ihdr, (uint32_t)w);
    put32(ihdr, (uint32_t)h);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, no interlace
    chunk(png, "IHDR", ihdr);
    unsigned char z[32];
    uLongf n = sizeof z;
    compress(z, &n, (const Bytef *)"", 0);
    chunk(png, "IDAT", std::string((const char *)z, n));
    chunk(png, "IEND", "");
    return png;
}

std::string ts_ppm_bottom_up(const unsigned char *rgb, int w, int h)
{
    std::string out = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = h - 1; y >= 0; y--)
        out.append((const char *)rgb + (size_t)y * w * 3, (size_t)w * 3);
    return out;
}
