/*
 * Encodes interleaved 16-bit samples as Ogg Vorbis in memory and writes the file in one step at
 * the end. Samples become blocks, blocks become packets, and packets become pages that are
 * appended to one string. The library objects build on one another, so they are cleared in the
 * reverse of the order in which they were set up.
 */
#include "installer/sound/tools/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <string>

#include "platform/files.h"

namespace installer::sound::tools {
namespace {

constexpr int kFramesPerBlock = 1024;
constexpr int kSerialNumber = 0x5EED;  // fixed, so the same samples give the same file

// Copies at once, because a page only points into the stream's own buffers, which later stream
// calls reuse.
void AppendPage(std::string& out, const ogg_page& page) {
  out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
  out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
}

}  // namespace

platform::Status WriteOggVorbis(const std::filesystem::path& path, int channels, int rate,
                                std::span<const std::int16_t> samples, float quality) {
  // Also keeps the division by the channel count below from dividing by zero.
  if (channels < 1 || rate < 1) return platform::Error{"bad channel count or rate"};
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
    vorbis_info_clear(&info);
    return platform::Error{"the Vorbis encoder refuses this channel count or rate"};
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, kSerialNumber);

  std::string out;
  ogg_packet header, header_comment, header_code;
  // A decoder needs these three packets first and in this order. Flushing them makes the audio
  // start on a fresh page.
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);

  const auto per_frame = static_cast<std::size_t>(channels);
  // A trailing partial frame is dropped: 5 stereo samples give 2 frames.
  const std::size_t frames = samples.size() / per_frame;
  std::size_t done = 0;
  bool ended = false;
  // Runs until the end-of-stream page is out, not just until the samples are used up; 2500 frames
  // go in as 1024, 1024, 452 and then the end mark.
  while (!ended) {
    int n = static_cast<int>(std::min<std::size_t>(kFramesPerBlock, frames - done));
    if (n == 0) {
      vorbis_analysis_wrote(&dsp, 0);  // the end: lets the encoder mark the exact length
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, n);
      for (int i = 0; i < n; ++i) {
        for (int c = 0; c < channels; ++c) {
          buffer[c][i] = samples[(done + static_cast<std::size_t>(i)) * per_frame +
                                 static_cast<std::size_t>(c)] /
                         32768.0f;
        }
      }
      vorbis_analysis_wrote(&dsp, n);
      done += static_cast<std::size_t>(n);
    }
    // One submission can yield no block or several, so each stage is drained before more samples
    // go in.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          AppendPage(out, page);
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
  }
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return platform::files::WriteFileAtomic(path, out);
}

}  // namespace installer::sound::tools
