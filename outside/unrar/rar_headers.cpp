#include "outside/unrar/rar_headers.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace unrar {
namespace {

constexpr char kRar4Signature[] = "Rar!\x1a\x07\x00";      // 7 bytes
constexpr char kRar5Signature[] = "Rar!\x1a\x07\x01\x00";  // 8 bytes

// Reads little-endian numbers and RAR5's variable-length integers from a byte range; every
// read past the end fails instead of reading on.
class Cursor {
 public:
  Cursor(const std::string& bytes, size_t position, size_t end)
      : bytes_(bytes), position_(position), end_(std::min(end, bytes.size())) {}

  bool Fixed(int width, std::uint64_t* value) {
    if (position_ > end_ || end_ - position_ < static_cast<size_t>(width)) return false;
    *value = 0;
    for (int i = 0; i < width; ++i)
      *value |= std::uint64_t{static_cast<unsigned char>(bytes_[position_ + i])} << (8 * i);
    position_ += width;
    return true;
  }
  // A RAR5 number: 7 bits a byte, high bit set while more bytes follow; at most 10 bytes.
  bool Variable(std::uint64_t* value) {
    *value = 0;
    for (int shift = 0; shift < 70; shift += 7) {
      if (position_ >= end_) return false;
      auto byte = static_cast<unsigned char>(bytes_[position_++]);
      if (shift < 64) *value |= std::uint64_t{byte & 0x7Fu} << shift;
      if (!(byte & 0x80)) return true;
    }
    return false;
  }
  size_t position() const { return position_; }

 private:
  const std::string& bytes_;
  size_t position_;
  size_t end_;
};

// A volume's bytes, read a header at a time: data areas are stepped over, never read.
class Volume {
 public:
  virtual ~Volume() = default;
  virtual std::uint64_t size() const = 0;
  // The `count` bytes at `offset`, or fewer where the volume ends.
  virtual std::string Read(std::uint64_t offset, size_t count) = 0;
};

class MemoryVolume : public Volume {
 public:
  explicit MemoryVolume(const std::string& bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::string Read(std::uint64_t offset, size_t count) override {
    return offset >= bytes_.size() ? std::string() : bytes_.substr(offset, count);
  }

 private:
  const std::string& bytes_;
};

class FileVolume : public Volume {
 public:
  explicit FileVolume(const std::string& path) : in_(path, std::ios::binary) {
    in_.seekg(0, std::ios::end);
    size_ = in_ ? static_cast<std::uint64_t>(in_.tellg()) : 0;
  }
  std::uint64_t size() const override { return size_; }
  std::string Read(std::uint64_t offset, size_t count) override {
    if (offset >= size_) return {};
    count = static_cast<size_t>(std::min<std::uint64_t>(count, size_ - offset));
    std::string bytes(count, '\0');
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in_.gcount(), 0)));
    return bytes;
  }

 private:
  std::ifstream in_;
  std::uint64_t size_ = 0;
};

// RAR5 allows headers of up to 2 MiB; RAR4's are at most 64 KiB by their size field.
constexpr size_t kLargestHeader = 2 << 20;

// What a walk has found so far, volume by volume.
struct Walk {
  ArchiveCheck& check;
  bool continues = false;  // the volume walked last ends with an entry or set that goes on
};

// A new entry, or the next part of the one before when the header says its data continues
// from the previous volume.
void Record(Walk& walk, bool continued, bool continues, EntryCheck entry) {
  std::vector<EntryCheck>& checks = walk.check.entries;
  walk.continues = continues;
  if (continued && !checks.empty()) {
    // Only the last part's CRC covers the whole file; earlier parts carry their own.
    checks.back().has_crc = !continues && entry.has_crc;
    checks.back().crc = entry.crc;
    checks.back().cut_off = continues;
    return;
  }
  if (continues) entry.has_crc = false;
  entry.cut_off = continues;
  checks.push_back(entry);
}

bool WalkRar4(Volume& volume, Walk& walk) {
  std::uint64_t offset = sizeof kRar4Signature - 1;
  while (offset < volume.size()) {
    std::string common = volume.Read(offset, 11);
    Cursor head(common, 0, common.size());
    std::uint64_t crc16 = 0, type = 0, flags = 0, head_size = 0, add_size = 0;
    if (!head.Fixed(2, &crc16) || !head.Fixed(1, &type) || !head.Fixed(2, &flags) ||
        !head.Fixed(2, &head_size))
      return false;
    if (head_size < 7) return false;
    if (flags & 0x8000 && !head.Fixed(4, &add_size)) return false;  // a data area follows
    if (type == 0x73 && flags & 0x0080) {                           // encrypted headers
      walk.check.headers_encrypted = true;
      return false;
    }
    if (type == 0x7B) {  // end of the volume: more follow when it says so
      walk.continues = walk.continues || (flags & 0x0001);
      return true;
    }
    if (type == 0x74) {
      std::string header = volume.Read(offset, static_cast<size_t>(head_size));
      Cursor file(header, 7, header.size());
      std::uint64_t pack = 0, unpacked = 0, host = 0, crc = 0, time = 0, version = 0, method = 0,
                    name_size = 0, attributes = 0, high_pack = 0, high_unpacked = 0;
      if (!file.Fixed(4, &pack) || !file.Fixed(4, &unpacked) || !file.Fixed(1, &host) ||
          !file.Fixed(4, &crc) || !file.Fixed(4, &time) || !file.Fixed(1, &version) ||
          !file.Fixed(1, &method) || !file.Fixed(2, &name_size) || !file.Fixed(4, &attributes))
        return false;
      if (flags & 0x100 && (!file.Fixed(4, &high_pack) || !file.Fixed(4, &high_unpacked)))
        return false;
      EntryCheck entry;
      entry.folder = (flags & 0xE0) == 0xE0;
      entry.size_known = true;
      entry.size = unpacked | high_unpacked << 32;
      entry.has_crc = !entry.folder;
      entry.crc = static_cast<std::uint32_t>(crc);
      entry.encrypted = flags & 0x04;
      Record(walk, flags & 0x01, flags & 0x02, entry);
      add_size = pack | high_pack << 32;
    }
    std::uint64_t left = volume.size() - offset;
    if (head_size > left || add_size > left - head_size) return false;
    offset += head_size + add_size;
  }
  return true;  // a volume may end without an end block
}

// Notes what a RAR5 file header's extra records say about the entry: encryption and links.
bool ReadRar5Extra(const std::string& extra, EntryCheck& entry) {
  for (size_t at = 0; at < extra.size();) {
    Cursor record(extra, at, extra.size());
    std::uint64_t size = 0, type = 0;
    if (!record.Variable(&size)) return false;
    const size_t start = record.position();
    if (size == 0 || size > extra.size() - start) return false;
    Cursor fields(extra, start, start + static_cast<size_t>(size));
    if (!fields.Variable(&type)) return false;
    const size_t end = start + static_cast<size_t>(size);
    if (type == 0x01) entry.encrypted = true;
    if (type == 0x05) {  // a link: its kind, flags, and the name it points to
      std::uint64_t flags = 0, length = 0;
      if (!fields.Variable(&entry.link) || !fields.Variable(&flags) || !fields.Variable(&length) ||
          length > end - fields.position())
        return false;
      entry.link_target = extra.substr(fields.position(), static_cast<size_t>(length));
    }
    at = end;
  }
  return true;
}

bool WalkRar5(Volume& volume, Walk& walk) {
  std::uint64_t offset = sizeof kRar5Signature - 1;
  while (offset < volume.size()) {
    std::string prefix = volume.Read(offset, 14);  // CRC-32 and a size of up to 10 bytes
    Cursor head(prefix, 0, prefix.size());
    std::uint64_t crc = 0, head_size = 0;
    if (!head.Fixed(4, &crc) || !head.Variable(&head_size)) return false;
    std::uint64_t body = offset + head.position();
    if (head_size == 0 || head_size > kLargestHeader || head_size > volume.size() - body)
      return false;
    std::string header = volume.Read(body, static_cast<size_t>(head_size));
    Cursor fields(header, 0, header.size());
    std::uint64_t type = 0, flags = 0, extra_size = 0, data_size = 0;
    if (!fields.Variable(&type) || !fields.Variable(&flags)) return false;
    if (flags & 0x01 && !fields.Variable(&extra_size)) return false;
    if (flags & 0x02 && !fields.Variable(&data_size)) return false;
    if (type == 4) {  // encrypted headers
      walk.check.headers_encrypted = true;
      return false;
    }
    if (type == 5) {  // end of the volume: more follow when it says so
      std::uint64_t end_flags = 0;
      if (!fields.Variable(&end_flags)) return false;
      walk.continues = walk.continues || (end_flags & 0x01);
      return true;
    }
    if (type == 2) {
      std::uint64_t file_flags = 0, unpacked = 0, attributes = 0, time = 0, data_crc = 0;
      if (!fields.Variable(&file_flags) || !fields.Variable(&unpacked) ||
          !fields.Variable(&attributes))
        return false;
      if (file_flags & 0x02 && !fields.Fixed(4, &time)) return false;
      if (file_flags & 0x04 && !fields.Fixed(4, &data_crc)) return false;
      EntryCheck entry;
      entry.folder = file_flags & 0x01;
      entry.size_known = !(file_flags & 0x08);
      entry.size = unpacked;
      entry.has_crc = (file_flags & 0x04) && !entry.folder;
      entry.crc = static_cast<std::uint32_t>(data_crc);
      if (extra_size > header.size() - fields.position()) return false;
      if (!ReadRar5Extra(header.substr(header.size() - static_cast<size_t>(extra_size)), entry))
        return false;
      Record(walk, flags & 0x08, flags & 0x10, entry);
    }
    std::uint64_t after_header = body + head_size;
    if (data_size > volume.size() - after_header) return false;
    offset = after_header + data_size;
  }
  return true;
}

bool WalkVolume(Volume& volume, Walk& walk) {
  walk.continues = false;
  std::string start = volume.Read(0, 8);
  if (start.compare(0, 8, kRar5Signature, 8) == 0) return WalkRar5(volume, walk);
  if (start.compare(0, 7, kRar4Signature, 7) == 0) return WalkRar4(volume, walk);
  return false;
}

}  // namespace

ArchiveCheck ReadEntryChecks(const std::vector<std::string>& volumes) {
  ArchiveCheck check;
  Walk walk{check};
  bool whole = true;
  for (const std::string& volume : volumes) {
    FileVolume file(volume);
    // Past damage the order of entries is lost: later volumes cannot be matched either.
    if (!WalkVolume(file, walk)) {
      whole = false;
      break;
    }
  }
  check.volume_missing = whole && walk.continues;
  // Where a later volume is damaged, the part that goes on is there: its data is not cut off.
  if (!check.volume_missing && !check.entries.empty()) check.entries.back().cut_off = false;
  return check;
}

ArchiveCheck ReadEntryChecks(const std::string& volume_bytes) {
  ArchiveCheck check;
  Walk walk{check};
  MemoryVolume memory(volume_bytes);
  check.volume_missing = WalkVolume(memory, walk) && walk.continues;
  if (!check.volume_missing && !check.entries.empty()) check.entries.back().cut_off = false;
  return check;
}

}  // namespace unrar
