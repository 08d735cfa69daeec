#include "samples/rar_writer/rar_writer.h"

#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace samples {
namespace {

namespace fs = std::filesystem;
using platform::Error;
using platform::Ok;
using platform::Result;
using platform::Status;

// Block types and flags of the RAR 4 format.
constexpr std::uint8_t kMainHeader = 0x73;
constexpr std::uint8_t kFileHeader = 0x74;
constexpr std::uint8_t kEndBlock = 0x7B;
constexpr std::uint16_t kLongBlock = 0x8000;    // a data size follows the header
constexpr std::uint16_t kFolderEntry = 0x00E0;  // the "dictionary" bits that mark a folder
constexpr std::uint16_t kEndHasNoData = 0x4000;
constexpr std::uint8_t kHostWindows = 2;
constexpr std::uint8_t kHostUnix = 3;
constexpr std::uint32_t kUnixRegularFile = 0100000;
constexpr std::uint8_t kVersion20 = 20;
constexpr std::uint8_t kMethodStore = 0x30;
constexpr std::uint32_t kAttributeArchive = 0x20;
constexpr std::uint32_t kAttributeFolder = 0x10;
constexpr std::uint32_t kDosTime = (44u << 25) | (1u << 21) | (1u << 16);  // 2024-01-01 00:00

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A block: 2 bytes of CRC (the low half of the CRC-32 of everything after it), then `body`
// which starts with the type, flags and size fields.
std::vector<std::uint8_t> Block(const std::vector<std::uint8_t>& body) {
  std::uint32_t crc =
      static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
  std::vector<std::uint8_t> block;
  Put16(block, crc & 0xFFFF);
  block.insert(block.end(), body.begin(), body.end());
  return block;
}

// `unix_mode` 0: a Windows entry with DOS attributes; otherwise a Unix entry with this mode:
// permission bits alone make a regular file (programs, which would otherwise unpack without
// their execute right); a mode with type bits keeps them (links).
std::vector<std::uint8_t> FileHeader(std::string_view name, std::uint32_t size, std::uint32_t crc,
                                     bool folder, std::uint32_t unix_mode) {
  std::vector<std::uint8_t> body;
  body.push_back(kFileHeader);
  Put16(body, kLongBlock | (folder ? kFolderEntry : 0));
  Put16(body, static_cast<std::uint32_t>(32 + name.size()));
  Put32(body, size);  // packed size: stored entries pack to their own size
  Put32(body, size);
  body.push_back(unix_mode ? kHostUnix : kHostWindows);
  Put32(body, crc);
  Put32(body, kDosTime);
  body.push_back(kVersion20);
  body.push_back(kMethodStore);
  Put16(body, static_cast<std::uint32_t>(name.size()));
  Put32(body, unix_mode ? ((unix_mode & 0xF000) ? unix_mode : kUnixRegularFile | unix_mode)
                        : (folder ? kAttributeFolder : kAttributeArchive));
  body.insert(body.end(), name.begin(), name.end());
  return Block(body);
}

bool WriteAll(std::FILE* file, const void* data, size_t size) {
  return std::fwrite(data, 1, size, file) == size;
}

std::string WindowsName(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

}  // namespace

Result<RarWriter> RarWriter::Create(const fs::path& archive) {
  std::string temp =
      (archive.parent_path() / ("." + archive.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return Error{"cannot create " + archive.string()};
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    ::close(fd);
    ::unlink(temp.c_str());
    return Error{"cannot open " + temp};
  }
  static const std::uint8_t kMarker[] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
  std::vector<std::uint8_t> main_body;
  main_body.push_back(kMainHeader);
  Put16(main_body, 0);
  Put16(main_body, 13);
  Put16(main_body, 0);
  Put32(main_body, 0);
  std::vector<std::uint8_t> main = Block(main_body);
  RarWriter writer(file, temp, archive);
  if (!WriteAll(file, kMarker, sizeof kMarker) || !WriteAll(file, main.data(), main.size()))
    return Error{"cannot write " + temp};
  return writer;
}

RarWriter::RarWriter(std::FILE* file, fs::path temp, fs::path target)
    : file_(file), temp_(std::move(temp)), target_(std::move(target)) {}

RarWriter::RarWriter(RarWriter&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      temp_(std::move(other.temp_)),
      target_(std::move(other.target_)) {}

RarWriter::~RarWriter() {
  if (file_) {
    std::fclose(file_);
    std::error_code ec;
    fs::remove(temp_, ec);
  }
}

Status RarWriter::AddEntry(std::string_view name, std::FILE* source, std::string_view bytes,
                           bool folder, std::uint32_t unix_mode) {
  if (!file_) return Error{"the archive is already finished"};
  std::string stored = WindowsName(name);
  if (stored.empty() || stored.size() > 0xFFFF - 32) return Error{"bad entry name: " + stored};
  // The header goes first but holds the data's CRC: write a placeholder, then the data, then
  // come back for the header.
  long header_at = std::ftell(file_);
  std::vector<std::uint8_t> placeholder = FileHeader(stored, 0, 0, folder, unix_mode);
  if (!WriteAll(file_, placeholder.data(), placeholder.size())) return Error{"write failed"};
  std::uint64_t size = 0;
  uLong crc = crc32(0, nullptr, 0);
  auto take = [&](const char* data, size_t length) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(length));
    size += length;
    return WriteAll(file_, data, length);
  };
  if (source) {
    std::vector<char> buffer(1 << 20);
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), source)) > 0;)
      if (!take(buffer.data(), n)) return Error{"write failed"};
    if (std::ferror(source)) return Error{"cannot read the source of " + stored};
  } else if (!bytes.empty() && !take(bytes.data(), bytes.size())) {
    return Error{"write failed"};
  }
  if (size > 0xFFFFFFFFu) return Error{stored + " is larger than 4 GiB"};
  long end = std::ftell(file_);
  std::vector<std::uint8_t> header = FileHeader(stored, static_cast<std::uint32_t>(size),
                                                static_cast<std::uint32_t>(crc), folder, unix_mode);
  if (std::fseek(file_, header_at, SEEK_SET) != 0 ||
      !WriteAll(file_, header.data(), header.size()) || std::fseek(file_, end, SEEK_SET) != 0)
    return Error{"write failed"};
  return Ok();
}

Status RarWriter::AddFile(std::string_view name, const fs::path& source) {
  std::FILE* input = std::fopen(source.c_str(), "rb");
  if (!input) return Error{"cannot open " + source.string()};
  std::error_code ec;
  const auto perms = fs::status(source, ec).permissions();
  const bool program = !ec && (perms & fs::perms::owner_exec) != fs::perms::none;
  const std::uint32_t unix_mode = program ? static_cast<std::uint32_t>(perms) & 0777 : 0;
  Status status = AddEntry(name, input, {}, false, unix_mode);
  std::fclose(input);
  return status;
}

Status RarWriter::AddBytes(std::string_view name, std::string_view bytes) {
  return AddEntry(name, nullptr, bytes, false, 0);
}

Status RarWriter::AddFolder(std::string_view name) {
  return AddEntry(name, nullptr, {}, true, 0);
}

Status RarWriter::AddLink(std::string_view name, std::string_view target) {
  constexpr std::uint32_t kUnixLink = 0120777;
  return AddEntry(name, nullptr, target, false, kUnixLink);
}

Status RarWriter::AddTree(const fs::path& folder, std::string_view prefix) {
  std::error_code ec;
  std::vector<fs::path> children;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    children.push_back(it->path());
  if (ec) return Error{"cannot list " + folder.string()};
  std::sort(children.begin(), children.end());
  for (const fs::path& child : children) {
    std::string name = prefix.empty() ? child.filename().string()
                                      : std::string(prefix) + "\\" + child.filename().string();
    Status status = fs::is_directory(child) ? AddFolder(name) : AddFile(name, child);
    if (status.ok() && fs::is_directory(child)) status = AddTree(child, name);
    if (!status) return status;
  }
  return Ok();
}

Status RarWriter::Finish() {
  if (!file_) return Error{"the archive is already finished"};
  std::vector<std::uint8_t> body;
  body.push_back(kEndBlock);
  Put16(body, kEndHasNoData);
  Put16(body, 7);
  std::vector<std::uint8_t> end = Block(body);
  bool written = WriteAll(file_, end.data(), end.size()) && std::fflush(file_) == 0 &&
                 ::fsync(::fileno(file_)) == 0;
  bool closed = std::fclose(std::exchange(file_, nullptr)) == 0;
  std::error_code ec;
  if (!written || !closed) {
    fs::remove(temp_, ec);
    return Error{"cannot write " + target_.string()};
  }
  fs::rename(temp_, target_, ec);
  if (ec) {
    fs::remove(temp_, ec);
    return Error{"cannot create " + target_.string()};
  }
  return Ok();
}

}  // namespace samples
