// The checksum of every whole Ogg page in some bytes, made right. The
// decoder drops a page whose checksum is wrong before reading a field of
// it; with the checksums mended, damaged bytes reach the Vorbis headers
// and packets themselves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz_targets {

inline std::uint32_t ogg_crc(const std::uint8_t* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i << 24;
            for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

inline std::vector<std::uint8_t> with_page_checksums(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out(data, data + size);
    std::size_t at = 0;
    while (at + 27 <= size) {
        std::uint8_t* page = out.data() + at;
        const std::size_t segments = page[26];
        if (page[0] != 'O' || page[1] != 'g' || page[2] != 'g' || page[3] != 'S' ||
            at + 27 + segments > size) {
            ++at;
            continue;
        }
        std::size_t length = 27 + segments;
        for (std::size_t s = 0; s < segments; ++s) length += page[27 + s];
        if (at + length > size) {
            ++at;
            continue;
        }
        page[22] = page[23] = page[24] = page[25] = 0;
        const std::uint32_t crc = ogg_crc(page, length);
        for (int b = 0; b < 4; ++b) page[22 + b] = static_cast<std::uint8_t>(crc >> (8 * b));
        at += length;
    }
    return out;
}

}  // namespace fuzz_targets
