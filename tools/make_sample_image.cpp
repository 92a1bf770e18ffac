// Writes the sample scene's picture (assets/img/sample.png): a 96 x 96 sun
// with soft edges and rays, drawn pixel by pixel and stored as an RGBA PNG.
//   make_sample_image assets/img/sample.png
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Highest byte first, as PNG stores its numbers: 96 becomes 00 00 00 60.
void put32(std::string& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(char((v >> s) & 0xff));
}

// The length counts the data alone, while the checksum covers type and data, so those two are
// joined first. type must have four characters.
void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, std::uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    put32(out, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

double smooth(double edge0, double edge1, double x) {
    double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    const int size = 96;
    // Each row takes 1 + 96 * 4 = 385 bytes, 36960 in all.
    std::string raw;
    for (int y = 0; y < size; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < size; ++x) {
            // Measured from pixel centres, so x = 47 and x = 48 lie at -0.5 and 0.5 and the
            // picture is symmetric.
            double dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0;
            double r = std::sqrt(dx * dx + dy * dy);
            double angle = std::atan2(dy, dx);
            // Disc: yellow at the centre to orange at the rim.
            double disc = 1 - smooth(27, 29, r);
            double t = std::min(r / 28, 1.0);
            double dr = 1.0, dg = 0.85 - 0.35 * t, db = 0.2 - 0.15 * t;
            // Twelve rays between radius 33 and 46.
            double ray = std::pow(std::max(0.0, std::cos(angle * 12)), 8) * smooth(31, 34, r) * (1 - smooth(42, 46, r));
            double a = std::max(disc, ray);
            // Disc and rays never mix: the disc has faded out at radius 29 and the rays start
            // beyond 31.
            double cr = disc >= ray ? dr : 1.0, cg = disc >= ray ? dg : 0.6, cb = disc >= ray ? db : 0.1;
            raw.push_back(char(std::lround(cr * 255)));
            raw.push_back(char(std::lround(cg * 255)));
            raw.push_back(char(std::lround(cb * 255)));
            raw.push_back(char(std::lround(a * 255)));
        }
    }
    // The worst-case size at first; compress2 replaces it with the real one, which then limits the
    // IDAT data.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<Bytef> packed(packedSize);
    if (compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9) != Z_OK)
        return 1;

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    put32(ihdr, size);
    put32(ihdr, size);
    // The explicit length keeps the zero bytes, the first of which would otherwise end the string.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", std::string(reinterpret_cast<char*>(packed.data()), packedSize));
    chunk(png, "IEND", "");

    FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose writes out what is still buffered, so an error may show only there; it is called
    // first so that the file is closed even after a short write.
    return (std::fclose(f) == 0 && ok) ? 0 : 1;
}
