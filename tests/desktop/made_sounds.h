// Sound files made by the tests: tones through libvorbisenc, exact lengths
// of silence, and header fields changed with the page checksums mended.
#pragma once

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ogg_pages.h"

namespace made_sounds {

using Bytes = std::vector<std::uint8_t>;

inline Bytes read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

inline Bytes asset_bytes(const char* name) {
    return read_bytes(std::string(MOORKEEP_ASSETS) + "/" + name);
}

// One whole Ogg page at `at`: its length, or 0 when none starts there.
inline std::size_t page_length(const Bytes& b, std::size_t at) {
    if (at + 27 > b.size() || b[at] != 'O' || b[at + 1] != 'g' || b[at + 2] != 'g' ||
        b[at + 3] != 'S')
        return 0;
    const std::size_t segments = b[at + 26];
    if (at + 27 + segments > b.size()) return 0;
    std::size_t length = 27 + segments;
    for (std::size_t s = 0; s < segments; ++s) length += b[at + 27 + s];
    return at + length <= b.size() ? length : 0;
}

inline std::int64_t page_granule(const Bytes& b, std::size_t at) {
    std::uint64_t g = 0;
    for (int i = 7; i >= 0; --i) g = g << 8 | b[at + 6 + i];
    return static_cast<std::int64_t>(g);
}

// A tone of `seconds` through libvorbisenc, each channel its own pitch,
// as one logical stream with serial number `serial`; with
// `packets_per_page`, a page is ended after that many packets.
inline Bytes encoded(int channels, long rate, double seconds, int serial = 1,
                     int packets_per_page = 0) {
    Bytes out;
    int in_page = 0;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.1f) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_page og;
    auto take = [&] {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    ogg_packet id, comment, books;
    vorbis_analysis_headerout(&vd, &vc, &id, &comment, &books);
    ogg_stream_packetin(&os, &id);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &books);
    while (ogg_stream_flush(&os, &og)) take();

    auto blocks_out = [&] {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                if (packets_per_page && ++in_page == packets_per_page) {
                    in_page = 0;
                    while (ogg_stream_flush(&os, &og)) take();
                }
                while (ogg_stream_pageout(&os, &og)) take();
            }
        }
    };
    const long frames = std::lround(seconds * rate);
    const long chunk = 1024;
    for (long at = 0; at < frames; at += chunk) {
        const long n = std::min(chunk, frames - at);
        float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
        for (int c = 0; c < channels; ++c)
            for (long i = 0; i < n; ++i)
                buffer[c][i] =
                    0.5f * static_cast<float>(std::sin(2 * M_PI * (200.0 + 150.0 * c) *
                                                       static_cast<double>(at + i) / rate));
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        blocks_out();
    }
    vorbis_analysis_wrote(&vd, 0);  // the end
    blocks_out();
    while (ogg_stream_flush(&os, &og)) take();
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// The identification header (the first page) saying another channel count
// or rate, its checksum mended; the sound itself is left as it is.
inline Bytes with_layout(Bytes b, int channels, std::uint32_t rate) {
    // Page header 27 bytes, one segment, then the packet: type, "vorbis",
    // version (4), channels (1), rate (4).
    b[28 + 11] = static_cast<std::uint8_t>(channels);
    for (int i = 0; i < 4; ++i) b[28 + 12 + i] = static_cast<std::uint8_t>(rate >> (8 * i));
    return fuzz_targets::with_page_checksums(b.data(), b.size());
}

// Exactly `frames` frames of mono silence at 22,050 Hz: fuse.ogg's header
// pages, then pages of one-byte packets, each a long block of silence (512
// frames, none from the first), the last page's position cutting the end.
inline Bytes silence(std::uint64_t frames) {
    const Bytes fuse = asset_bytes("fuse.ogg");
    Bytes out;
    std::size_t at = 0;
    std::uint32_t sequence = 0;
    while (std::size_t length = page_length(fuse, at)) {  // the header pages: position 0
        if (page_granule(fuse, at) != 0) break;
        out.insert(out.end(), &fuse[at], &fuse[at] + length);
        at += length;
        ++sequence;
    }
    const std::uint64_t packets = (frames + 511) / 512 + 1;
    for (std::uint64_t done = 0; done < packets;) {
        const std::uint64_t n = std::min<std::uint64_t>(255, packets - done);
        done += n;
        const bool last = done == packets;
        const std::uint64_t granule = last ? frames : (done - 1) * 512;
        Bytes page = {'O', 'g', 'g', 'S', 0, std::uint8_t(last ? 4 : 0)};
        for (int b = 0; b < 8; ++b) page.push_back(std::uint8_t(granule >> (8 * b)));
        page.insert(page.end(), &fuse[14], &fuse[18]);  // the stream's serial number
        for (int b = 0; b < 4; ++b) page.push_back(std::uint8_t(sequence >> (8 * b)));
        ++sequence;
        page.insert(page.end(), {0, 0, 0, 0, std::uint8_t(n)});
        page.insert(page.end(), n, 1);     // n packets of one byte
        page.insert(page.end(), n, 0x02);  // audio, mode 1 (long block), no floor
        out.insert(out.end(), page.begin(), page.end());
    }
    return fuzz_targets::with_page_checksums(out.data(), out.size());
}

}  // namespace made_sounds
