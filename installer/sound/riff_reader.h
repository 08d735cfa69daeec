// A RIFF file reader in the manner of the original's multimedia I/O: descend into a chunk
// (the next one, or the next with a given identifier inside a parent), read, seek.
//
// Every offset and size comes from the file and is checked against the file's real size, so
// a damaged file ends a search instead of reading out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <string_view>

namespace installer::sound {

// A chunk identifier from its four characters ("RIFF", "fmt ", "data").
constexpr std::uint32_t FourCc(std::string_view id) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(id[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(id[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(id[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(id[3])) << 24;
}

struct RiffChunk {
  std::uint32_t id = 0;
  std::uint32_t size = 0;         // as the file states it
  std::uint32_t form_type = 0;    // "RIFF" and "LIST" chunks only
  std::uint64_t data_offset = 0;  // where the chunk's data (a form type first) starts
};

class RiffReader {
 public:
  bool Open(const std::filesystem::path& path);
  void Open(std::unique_ptr<std::istream> stream);
  void Close() { stream_.reset(); }
  bool is_open() const { return stream_ != nullptr; }
  std::uint64_t file_size() const { return file_size_; }

  // Reads the chunk header at the current position; with `find_id`, skips chunks until one
  // with that identifier. With `parent`, the search stays inside the parent's data. Afterwards
  // the position is at the chunk's data, past the form type of a "RIFF" or "LIST" chunk.
  bool Descend(RiffChunk* chunk, const RiffChunk* parent, std::uint32_t find_id = 0);
  bool Seek(std::uint64_t offset);
  // Reads up to `bytes` bytes; fewer at the end of the file.
  std::size_t Read(void* buffer, std::size_t bytes);

 private:
  std::unique_ptr<std::istream> stream_;
  std::uint64_t file_size_ = 0;
  std::uint64_t position_ = 0;
};

}  // namespace installer::sound
