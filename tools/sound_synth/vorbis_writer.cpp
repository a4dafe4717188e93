/*
 * Encodes samples pulled through a callback into an Ogg Vorbis file with libvorbis and libogg.
 * WriteOggVorbis opens the file and calls Start, which sets up VBR encoding and writes the three
 * header packets. Encode then runs for each chunk of up to 4096 frames, and once more with 0
 * frames to end the stream. The fill callback writes straight into the encoder's own analysis
 * buffers. A file that was opened but not completely written is removed.
 */
#include "tools/sound_synth/vorbis_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <fstream>
#include <system_error>

namespace RE50 {

namespace {

void WritePage(std::ofstream& out, const ogg_page& page) {
  out.write(reinterpret_cast<const char*>(page.header), page.header_len);
  out.write(reinterpret_cast<const char*>(page.body), page.body_len);
}

// The libvorbis and libogg states of one encoding, cleared in reverse order.
class TVorbisEncoder {
 public:
  TVorbisEncoder() {
    vorbis_info_init(&info_);
    vorbis_comment_init(&comment_);
  }
  ~TVorbisEncoder() {
    // The dsp, block and stream states exist only after Start succeeded, so they are cleared only
    // then. Info and comment were set up in the constructor and are always cleared.
    if (started_) {
      ogg_stream_clear(&stream_);
      vorbis_block_clear(&block_);
      vorbis_dsp_clear(&dsp_);
    }
    vorbis_comment_clear(&comment_);
    vorbis_info_clear(&info_);
  }
  TVorbisEncoder(const TVorbisEncoder&) = delete;
  TVorbisEncoder& operator=(const TVorbisEncoder&) = delete;

  bool Start(int32_t rate, int32_t channels, float quality, std::ofstream& out) {
    // On failure started_ stays false, so the destructor touches only info and comment.
    if (vorbis_encode_init_vbr(&info_, channels, rate, quality) != 0) {
      return false;
    }
    vorbis_analysis_init(&dsp_, &info_);
    vorbis_block_init(&dsp_, &block_);
    // The second argument is the stream's serial number, fixed here.
    ogg_stream_init(&stream_, 20);
    started_ = true;
    ogg_packet header;
    ogg_packet commentHeader;
    ogg_packet codeHeader;
    vorbis_analysis_headerout(&dsp_, &comment_, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream_, &header);
    ogg_stream_packetin(&stream_, &commentHeader);
    ogg_stream_packetin(&stream_, &codeHeader);
    // The headers stand on pages of their own, as players expect.
    ogg_page page;
    while (ogg_stream_flush(&stream_, &page) != 0) {
      WritePage(out, page);
    }
    return true;
  }

  // Hands `count` frames to the encoder (0 ends the stream) and writes the
  // pages it completes.
  void Encode(int64_t first, int32_t count, const TSampleFill& fill, std::ofstream& out) {
    if (count > 0) {
      float** buffers = vorbis_analysis_buffer(&dsp_, count);
      fill(first, count, buffers);
    }
    // A count of 0 tells libvorbis the input has ended, so it releases its last blocks.
    vorbis_analysis_wrote(&dsp_, count);
    while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
      vorbis_analysis(&block_, nullptr);
      vorbis_bitrate_addblock(&block_);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp_, &packet) != 0) {
        ogg_stream_packetin(&stream_, &packet);
        ogg_page page;
        // pageout returns only full pages. Any partial page waits for more packets or for the
        // final flush below.
        while (ogg_stream_pageout(&stream_, &page) != 0) {
          WritePage(out, page);
        }
      }
    }
    if (count == 0) {
      ogg_page page;
      while (ogg_stream_flush(&stream_, &page) != 0) {
        WritePage(out, page);
      }
    }
  }

 private:
  vorbis_info info_;
  vorbis_comment comment_;
  vorbis_dsp_state dsp_{};
  vorbis_block block_{};
  ogg_stream_state stream_{};
  bool started_ = false;
};

}  // namespace

bool WriteOggVorbis(const std::filesystem::path& path, int32_t rate, int32_t channels, int64_t frames,
                    float quality, const TSampleFill& fill) {
  std::error_code error;
  if (path.has_parent_path()) {
    // A failure here is not reported directly; it shows up as the file failing to open.
    std::filesystem::create_directories(path.parent_path(), error);
  }
  bool opened = false;
  bool written = false;
  {
    // The inner block destroys the encoder and closes the file before any removal is attempted.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    opened = out.is_open();
    TVorbisEncoder encoder;
    if (opened && frames >= 0 && encoder.Start(rate, channels, quality, out)) {
      constexpr int64_t kChunk = 4096;
      for (int64_t first = 0; first < frames; first += kChunk) {
        // With 10000 frames the chunks are 4096, 4096 and 1808, then the closing 0.
        encoder.Encode(first, static_cast<int32_t>(std::min(kChunk, frames - first)), fill, out);
      }
      encoder.Encode(frames, 0, fill, out);
      out.flush();
      written = out.good();
    }
  }
  // Only what this call opened is taken away: the path may name a folder.
  if (opened && !written) {
    std::filesystem::remove(path, error);
  }
  return written;
}

}  // namespace RE50
