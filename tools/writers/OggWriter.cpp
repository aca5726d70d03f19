/*
 * Encodes interleaved float samples as an Ogg Vorbis byte string in memory. OggVorbis sets up the
 * libvorbis info, comment, analysis and block states and an Ogg stream. It writes the three header
 * packets and forces them onto a page of their own. It then feeds samples in chunks, turns every
 * finished block into packets through analysis and bitrate management, and appends each completed
 * page through Flush. A last forced flush writes the final partial page, and the states are then
 * cleared in the reverse order of their setup.
 */
#include "tools/writers/OggWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>

namespace writers {

namespace {

// With force false, only pages the stream judges full are taken. With force true, ogg_stream_flush
// empties whatever packets remain, so a short page is written too. Each page is appended as its
// header bytes followed by its body bytes.
void Flush(ogg_stream_state& os, std::string& out, bool force) {
    ogg_page page;
    while (force ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
        out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    }
}

} // namespace

std::string OggVorbis(const std::vector<float>& samples, int rate, int channels, float quality) {
    if (channels < 1 || channels > 2 || rate <= 0) throw std::invalid_argument("Ogg writer: bad format");
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        throw std::runtime_error("Ogg writer: the encoder refused the format");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x51524c56);

    std::string out;
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    Flush(os, out, true); // the headers end on a page of their own

    // A trailing sample that does not fill a whole frame is dropped: 5 stereo samples give 2
    // frames.
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    const size_t chunk = 1024;
    size_t at = 0;
    bool ended = false;
    while (!ended) {
        // With 2500 frames the chunks are 1024, 1024 and 452, and then 0 ends the stream; empty
        // input ends it on the first pass.
        const size_t n = std::min(chunk, frames - at);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0); // end of stream
            ended = true;
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            // Splits the interleaved input into the per-channel buffers the analysis expects.
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(at + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            at += n;
        }
        // Blocks are drained after every write, including the final wrote(0), so the blocks held
        // back until the end of the stream are still encoded.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                Flush(os, out, false);
            }
        }
    }
    Flush(os, out, true);

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

} // namespace writers
