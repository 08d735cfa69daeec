/*
 * Walks the chunks of a RIFF stream. Open measures the stream once, then Descend reads headers
 * from position_ onward and skips chunks until one matches. Seek and Read keep position_ in step
 * with the stream, so every move must go through them.
 */
#include "installer/sound/riff_reader.h"

#include <algorithm>
#include <fstream>

namespace installer::sound {
namespace {

constexpr std::uint32_t kChunkHeaderBytes = 8;

std::uint32_t Le32(const unsigned char* p) {
  // The top byte is cast first because shifting it as an int could reach the sign bit.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

bool RiffReader::Open(const std::filesystem::path& path) {
  auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!file->is_open()) return false;
  Open(std::move(file));
  return true;
}

void RiffReader::Open(std::unique_ptr<std::istream> stream) {
  stream_ = std::move(stream);
  stream_->seekg(0, std::ios::end);
  std::streamoff end = stream_->tellg();
  // tellg gives -1 on failure; the size is then 0 and Descend finds no chunk.
  file_size_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
  stream_->clear();
  stream_->seekg(0);
  position_ = 0;
}

bool RiffReader::Seek(std::uint64_t offset) {
  if (!stream_ || offset > file_size_) return false;
  // An earlier read may have hit the end of the file, and those state bits would make later reads
  // fail.
  stream_->clear();
  stream_->seekg(static_cast<std::streamoff>(offset));
  position_ = offset;
  return static_cast<bool>(*stream_);
}

std::size_t RiffReader::Read(void* buffer, std::size_t bytes) {
  if (!stream_) return 0;
  stream_->read(static_cast<char*>(buffer), static_cast<std::streamsize>(bytes));
  auto got = static_cast<std::size_t>(stream_->gcount());
  position_ += got;
  return got;
}

bool RiffReader::Descend(RiffChunk* chunk, const RiffChunk* parent, std::uint32_t find_id) {
  const std::uint64_t limit =
      parent ? std::min<std::uint64_t>(parent->data_offset + parent->size, file_size_) : file_size_;
  for (;;) {
    const std::uint64_t start = position_;
    // Fewer than 8 bytes left before the limit cannot hold a header, so the search ends.
    if (start + kChunkHeaderBytes > limit) return false;
    unsigned char header[kChunkHeaderBytes];
    if (Read(header, sizeof header) != sizeof header) return false;
    RiffChunk found;
    found.id = Le32(header);
    found.size = Le32(header + 4);
    found.data_offset = start + kChunkHeaderBytes;
    if (find_id == 0 || found.id == find_id) {
      if (found.id == FourCc("RIFF") || found.id == FourCc("LIST")) {
        unsigned char form[4];
        if (Read(form, sizeof form) != sizeof form) return false;
        found.form_type = Le32(form);
      }
      *chunk = found;
      return true;
    }
    // Chunks are padded to an even size.
    std::uint64_t next = found.data_offset + found.size + (found.size & 1);
    // A 5-byte chunk with data at 20 puts the next header at 26. A stated size beyond the file
    // makes Seek fail, which ends the search.
    if (!Seek(next)) return false;
  }
}

}  // namespace installer::sound
