/*
 * Archives are built as byte vectors, one header at a time, and appended to the last volume in
 * volumes_. Every entry reaches AddEntry as a RarEntry, which checks it, builds the header for the
 * chosen format and sends header and data through Write. Create opens volume 0 with its leading
 * headers, and a RAR 4 entry that does not fit makes AddEntry close the volume and open the next.
 * Finish must come last: it ends the open volume, renames the temporary files and turns away
 * whatever is added later. A writer dropped before Finish deletes its files in the destructor.
 */
#include "samples/rar_writer/rar_writer.h"

#include <libdeflate.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace samples {

// An entry on its way to AddEntry. It owns nothing: name, bytes and link target are views, so what
// they point to must live until AddEntry returns.
struct RarEntry {
  enum Kind { kFile, kFolder, kLink, kHardLink, kCopy };
  std::string_view name;
  Kind kind = kFile;
  std::string_view bytes;  // a file's bytes, or a link's target
  std::uint32_t unix_mode = 0;
  bool encrypted = false;
};

namespace {

namespace fs = std::filesystem;
using platform::Error;
using platform::Ok;
using platform::Result;
using platform::Status;

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Crc(const void* data, size_t size) {
  return libdeflate_crc32(0, data, size);
}

// Low byte first: 0x1234 becomes 34 12. Bits above the lowest 16 are dropped, so a larger value
// must be refused before it gets here.
void Put16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(Bytes& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
void PutText(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

constexpr std::uint32_t kUnixLinkMode = 0120777;
constexpr std::uint32_t kUnixRegularFile = 0100000;
constexpr std::uint32_t kAttributeArchive = 0x20;
constexpr std::uint32_t kAttributeFolder = 0x10;

// ---------------------------------------------------------------------------------------------
// RAR 4: fixed-size fields, blocks checked by the low half of a CRC-32.

constexpr std::uint8_t kRar4Marker[] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr std::uint8_t kRar4MainHeader = 0x73;
constexpr std::uint8_t kRar4FileHeader = 0x74;
constexpr std::uint8_t kRar4EndBlock = 0x7B;
// The same bit means different things in different blocks: 0x0001 is "volume" in the main header,
// "split before" in a file header and "next volume" in the end block.
constexpr std::uint16_t kRar4Volume = 0x0001;
constexpr std::uint16_t kRar4FirstVolume = 0x0100;
constexpr std::uint16_t kRar4SplitBefore = 0x0001;
constexpr std::uint16_t kRar4SplitAfter = 0x0002;
constexpr std::uint16_t kRar4Encrypted = 0x0004;
constexpr std::uint16_t kRar4FolderEntry = 0x00E0;  // the "dictionary" bits that mark a folder
constexpr std::uint16_t kRar4LongBlock = 0x8000;    // a data size follows the header
constexpr std::uint16_t kRar4EndHasNoData = 0x4000;
constexpr std::uint16_t kRar4NextVolume = 0x0001;
constexpr std::uint8_t kHostWindows = 2;
constexpr std::uint8_t kHostUnix = 3;
constexpr std::uint8_t kVersion20 = 20;
constexpr std::uint8_t kMethodStore = 0x30;
constexpr std::uint32_t kDosTime = (44u << 25) | (1u << 21) | (1u << 16);  // 2024-01-01 00:00
// Must equal the fixed fields Rar4FileHeader writes, the 2 CRC bytes included. The header's size
// field, the name limit and the room left in a volume all rest on it.
constexpr size_t kRar4FileHeaderSize = 32;                                 // without the name
constexpr size_t kRar4EndBlockSize = 7;

// A block: 2 bytes of CRC (the low half of the CRC-32 of everything after it), then `body`
// which starts with the type, flags and size fields.
Bytes Rar4Block(const Bytes& body) {
  Bytes block;
  Put16(block, Crc(body.data(), body.size()) & 0xFFFF);
  block.insert(block.end(), body.begin(), body.end());
  return block;
}

// The size field says 13: 2 bytes of CRC, 1 of type, 2 of flags, 2 of size and 6 reserved zero
// bytes.
Bytes Rar4MainHeader(bool volume, bool first) {
  Bytes body;
  body.push_back(kRar4MainHeader);
  // Flags are 0 for a single archive, 0x0101 for the first volume of a set and 0x0001 for the
  // later ones.
  Put16(body, volume ? kRar4Volume | (first ? kRar4FirstVolume : 0) : 0);
  Put16(body, 13);
  Put16(body, 0);
  Put32(body, 0);
  return Rar4Block(body);
}

// `unix_mode` 0: a Windows entry with DOS attributes; otherwise a Unix entry with this mode:
// permission bits alone make a regular file (programs, which would otherwise unpack without
// their execute right); a mode with type bits keeps them (links).
Bytes Rar4FileHeader(const RarEntry& entry, std::string_view name, std::uint32_t piece,
                     std::uint16_t split, std::uint32_t crc) {
  const bool folder = entry.kind == RarEntry::kFolder;
  const std::uint32_t mode = entry.unix_mode;
  Bytes body;
  body.push_back(kRar4FileHeader);
  Put16(body, kRar4LongBlock | (folder ? kRar4FolderEntry : 0) | split |
                  (entry.encrypted ? kRar4Encrypted : 0));
  Put16(body, static_cast<std::uint32_t>(kRar4FileHeaderSize + name.size()));
  // First the bytes that follow this header, then the size of the whole entry. They differ only
  // for a split entry: a 38-byte piece of a 1000-byte file says 38 and 1000.
  Put32(body, piece);
  Put32(body, static_cast<std::uint32_t>(entry.bytes.size()));
  body.push_back(mode ? kHostUnix : kHostWindows);
  Put32(body, crc);
  Put32(body, kDosTime);
  body.push_back(kVersion20);
  body.push_back(kMethodStore);
  Put16(body, static_cast<std::uint32_t>(name.size()));
  // The attributes are read according to the host byte above, so both must follow from the same
  // mode. 0755 has no type bits and becomes 0100755; a link's 0120777 has them and stays as it is.
  Put32(body, mode ? ((mode & 0xF000) ? mode : kUnixRegularFile | mode)
                   : (folder ? kAttributeFolder : kAttributeArchive));
  PutText(body, name);
  return Rar4Block(body);
}

Bytes Rar4EndBlock(bool next_volume) {
  Bytes body;
  body.push_back(kRar4EndBlock);
  Put16(body, kRar4EndHasNoData | (next_volume ? kRar4NextVolume : 0));
  Put16(body, kRar4EndBlockSize);
  return Rar4Block(body);
}

// ---------------------------------------------------------------------------------------------
// RAR 5: variable-length numbers, every header checked by a CRC-32.

constexpr std::uint8_t kRar5Signature[] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x01, 0x00};
constexpr std::uint64_t kRar5MainHeader = 1;
constexpr std::uint64_t kRar5FileHeader = 2;
constexpr std::uint64_t kRar5EncryptionHeader = 4;
constexpr std::uint64_t kRar5EndHeader = 5;
constexpr std::uint64_t kRar5HasExtra = 0x01;
constexpr std::uint64_t kRar5HasData = 0x02;
constexpr std::uint64_t kRar5Folder = 0x01;
constexpr std::uint64_t kRar5HasCrc = 0x04;
// RAR 5 numbers the hosts differently from RAR 4, so kHostWindows and kHostUnix cannot be used in
// its headers.
constexpr std::uint64_t kRar5HostWindows = 0;
constexpr std::uint64_t kRar5HostUnix = 1;
constexpr std::uint64_t kRar5EncryptionRecord = 0x01;
constexpr std::uint64_t kRar5RedirectionRecord = 0x05;
constexpr std::uint64_t kRar5UnixSymlink = 1;
constexpr std::uint64_t kRar5HardLink = 4;
constexpr std::uint64_t kRar5FileCopy = 5;

// 7 bits a byte, the high bit set while more bytes follow.
void PutNumber(Bytes& out, std::uint64_t value) {
  // The loop runs at least once, so 0 still takes one byte. 300 is written as AC 02: the low 7
  // bits (2C) with the high bit set, then the remaining 2.
  do {
    std::uint8_t byte = value & 0x7F;
    value >>= 7;
    out.push_back(value ? byte | 0x80 : byte);
  } while (value);
}

// A header: the CRC-32 of what follows it, the size of `body`, then `body`.
Bytes Rar5Header(const Bytes& body) {
  // The size counts `body` alone, while the CRC covers the size as well, so the size has to be
  // encoded before the CRC can be computed.
  Bytes sized;
  PutNumber(sized, body.size());
  sized.insert(sized.end(), body.begin(), body.end());
  Bytes header;
  Put32(header, Crc(sized.data(), sized.size()));
  header.insert(header.end(), sized.begin(), sized.end());
  return header;
}

// A header of just type, header flags and the type's own flags, as the main and end headers are.
// With three one-byte numbers it takes 8 bytes: 4 of CRC, 1 of size, 3 of body.
Bytes Rar5Simple(std::uint64_t type, std::uint64_t own_flags) {
  Bytes body;
  PutNumber(body, type);
  PutNumber(body, 0);
  PutNumber(body, own_flags);
  return Rar5Header(body);
}

// The salt and the rest a reader would need for the key: never used here, only present.
void PutKeyParameters(Bytes& out) {
  out.push_back(15);                // the key derivation's iteration count, as a power of 2
  out.insert(out.end(), 16, 0x5A);  // salt
}

Bytes Rar5EncryptionHeader() {
  Bytes body;
  PutNumber(body, kRar5EncryptionHeader);
  PutNumber(body, 0);  // header flags
  PutNumber(body, 0);  // AES-256
  PutNumber(body, 0);  // no password check value
  PutKeyParameters(body);
  return Rar5Header(body);
}

// The leading size counts the type and the data but not itself. A symbolic link to "x" gives the
// data 01 00 01 78 and the record 05 05 01 00 01 78.
Bytes Rar5Record(std::uint64_t type, const Bytes& data) {
  Bytes type_and_data;
  PutNumber(type_and_data, type);
  type_and_data.insert(type_and_data.end(), data.begin(), data.end());
  Bytes record;
  PutNumber(record, type_and_data.size());
  record.insert(record.end(), type_and_data.begin(), type_and_data.end());
  return record;
}

// RAR 5 keeps links and copies of other entries in a redirection record, without data.
bool IsRedirection(RarEntry::Kind kind) {
  return kind == RarEntry::kLink || kind == RarEntry::kHardLink || kind == RarEntry::kCopy;
}

// Builds the extra area first, because its size stands near the front of the header while its
// records come last, after the name. A link's target goes into that area and its data size is 0,
// so AddEntry must not write entry.bytes after such a header.
Bytes Rar5FileHeader(const RarEntry& entry, std::string_view name, std::uint32_t crc) {
  const bool link = IsRedirection(entry.kind);
  const std::string_view data = link ? std::string_view() : entry.bytes;
  Bytes extra;
  if (link) {
    Bytes redirection;
    PutNumber(redirection, entry.kind == RarEntry::kLink       ? kRar5UnixSymlink
                           : entry.kind == RarEntry::kHardLink ? kRar5HardLink
                                                               : kRar5FileCopy);
    PutNumber(redirection, 0);  // the target is no folder
    PutNumber(redirection, entry.bytes.size());
    PutText(redirection, entry.bytes);
    const Bytes record = Rar5Record(kRar5RedirectionRecord, redirection);
    extra.insert(extra.end(), record.begin(), record.end());
  }
  if (entry.encrypted) {
    Bytes encryption;
    PutNumber(encryption, 0);  // AES-256
    PutNumber(encryption, 0);  // no password check value
    PutKeyParameters(encryption);
    encryption.insert(encryption.end(), 16, 0xA5);  // initialisation vector
    const Bytes record = Rar5Record(kRar5EncryptionRecord, encryption);
    extra.insert(extra.end(), record.begin(), record.end());
  }
  const bool folder = entry.kind == RarEntry::kFolder;
  const std::uint32_t mode = entry.kind == RarEntry::kLink ? kUnixLinkMode
                             : link                        ? kUnixRegularFile | 0644
                                                           : entry.unix_mode;
  Bytes body;
  PutNumber(body, kRar5FileHeader);
  // Readers expect a data area on every entry, if only an empty one.
  PutNumber(body, (extra.empty() ? 0 : kRar5HasExtra) | kRar5HasData);
  // The size is present only when kRar5HasExtra is set; written without the flag, it would be read
  // as the next field.
  if (!extra.empty()) PutNumber(body, extra.size());
  PutNumber(body, data.size());
  const bool has_crc = !folder && !link;
  PutNumber(body, (folder ? kRar5Folder : 0) | (has_crc ? kRar5HasCrc : 0));
  // The unpacked size, equal to the data size above because entries are stored.
  PutNumber(body, data.size());
  PutNumber(body, mode ? ((mode & 0xF000) ? mode : kUnixRegularFile | mode)
                       : (folder ? kAttributeFolder : kAttributeArchive));
  if (has_crc) Put32(body, crc);
  PutNumber(body, 0);  // stored, format version 0
  PutNumber(body, mode ? kRar5HostUnix : kRar5HostWindows);
  PutNumber(body, name.size());
  PutText(body, name);
  body.insert(body.end(), extra.begin(), extra.end());
  return Rar5Header(body);
}

// ---------------------------------------------------------------------------------------------

std::string StoredName(std::string_view name, RarFormat format) {
  // Callers may use either separator; the one the format does not use is replaced. "Data/a.pak"
  // becomes "Data\a.pak" in RAR 4, and the reverse happens in RAR 5.
  std::string out(name);
  std::replace(out.begin(), out.end(), format == RarFormat::kRar4 ? '/' : '\\',
               format == RarFormat::kRar4 ? '\\' : '/');
  return out;
}

}  // namespace

// Refuses option sets that cannot be written before any file is created, so a refusal leaves
// nothing to clean up.
Result<RarWriter> RarWriter::Create(const fs::path& archive, RarOptions options) {
  if (options.format == RarFormat::kRar5 && options.volume_size)
    return Error{"volumes are written in RAR 4 only"};
  if (options.volume_size && !options.volume_name) return Error{"volumes need their names"};
  if (options.format == RarFormat::kRar4 && options.encrypted_headers)
    return Error{"encrypted headers are written in RAR 5 only"};
  RarWriter writer(std::move(options));
  // If this fails after the temporary file was made, the local writer's destructor closes and
  // removes it.
  if (Status opened = writer.OpenVolume(archive); !opened) return Error{opened.error()};
  return writer;
}

RarWriter::RarWriter(RarOptions options) : options_(std::move(options)) {}

// Takes the volumes away from `other`, so that its destructor finds an empty list and neither
// closes the files nor deletes them under the new owner.
RarWriter::RarWriter(RarWriter&& other) noexcept
    : options_(std::move(other.options_)),
      volumes_(std::exchange(other.volumes_, {})),
      finished_(other.finished_) {}

RarWriter::~RarWriter() {
  // Finish has already closed every file and has renamed or removed each temporary one.
  if (finished_) return;
  for (Volume& volume : volumes_) {
    // Only the last volume can still be open; CloseVolume sets the pointer to null for the earlier
    // ones.
    if (volume.file) std::fclose(volume.file);
    std::error_code ec;
    fs::remove(volume.temp, ec);
  }
}

Status RarWriter::OpenVolume(const fs::path& target) {
  // The temporary file sits in the target's own folder, so the later rename stays within one file
  // system. mkstemp replaces the six X's in place, hence the writable string.
  std::string temp =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return Error{"cannot create " + target.string()};
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    ::close(fd);
    ::unlink(temp.c_str());
    return Error{"cannot open " + temp};
  }
  // Must come before the first Write, which writes to volumes_.back(). From here on the destructor
  // also cleans up this file if a header cannot be written.
  volumes_.push_back({file, temp, target, 0});
  if (options_.format == RarFormat::kRar5) {
    Status status = Write(Bytes(std::begin(kRar5Signature), std::end(kRar5Signature)));
    // The encryption header goes between the signature and the main header, since it applies to
    // the headers after it.
    if (status && options_.encrypted_headers) status = Write(Rar5EncryptionHeader());
    if (status) status = Write(Rar5Simple(kRar5MainHeader, 0));
    return status;
  }
  Status status = Write(Bytes(std::begin(kRar4Marker), std::end(kRar4Marker)));
  // The volume being opened is already in the list, so a count of 1 means it is the first.
  if (status) status = Write(Rar4MainHeader(options_.volume_size > 0, volumes_.size() == 1));
  return status;
}

Status RarWriter::Write(const Bytes& bytes) {
  return Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Status RarWriter::Write(std::string_view bytes) {
  Volume& volume = volumes_.back();
  if (bytes.empty()) return Ok();  // an empty entry's data: nothing to hand fwrite
  if (std::fwrite(bytes.data(), 1, bytes.size(), volume.file) != bytes.size())
    return Error{"cannot write " + volume.temp.string()};
  // Headers count too. AddEntry works out the room left in a volume from this sum.
  volume.size += bytes.size();
  return Ok();
}

Status RarWriter::CloseVolume(bool last) {
  Volume& volume = volumes_.back();
  Status status =
      Write(options_.format == RarFormat::kRar5 ? Rar5Simple(kRar5EndHeader, last ? 0 : 1)
                                                : Rar4EndBlock(!last));
  // fflush empties the stream's buffer into the descriptor, then fsync forces it to disk, so a
  // full disk shows up here and not after the rename.
  const bool written =
      status && std::fflush(volume.file) == 0 && ::fsync(::fileno(volume.file)) == 0;
  // Closes even when writing failed, and clears the pointer first so the destructor cannot close
  // the stream a second time.
  const bool closed = std::fclose(std::exchange(volume.file, nullptr)) == 0;
  if (!written || !closed) return Error{"cannot write " + volume.target.string()};
  return Ok();
}

// All refusals come before the first Write, so a rejected entry leaves the archive as it was and
// others can still be added.
Status RarWriter::AddEntry(const RarEntry& entry) {
  if (finished_) return Error{"the archive is already finished"};
  if (options_.encrypted_headers) return Error{"nothing follows encrypted headers"};
  const std::string name = StoredName(entry.name, options_.format);
  // RAR 4 keeps header and name together in a 16-bit size, which leaves 65503 bytes for the name.
  // The same limit is applied to RAR 5.
  if (name.empty() || name.size() > 0xFFFF - kRar4FileHeaderSize)
    return Error{"bad entry name: " + name};
  if (entry.bytes.size() > 0xFFFFFFFFu) return Error{name + " is larger than 4 GiB"};
  const std::uint32_t crc = Crc(entry.bytes.data(), entry.bytes.size());
  if (options_.format == RarFormat::kRar5) {
    Status status = Write(Rar5FileHeader(entry, name, crc));
    return status && !IsRedirection(entry.kind) ? Write(entry.bytes) : status;
  }
  if (entry.kind == RarEntry::kHardLink || entry.kind == RarEntry::kCopy)
    return Error{"hard links and copies are written in RAR 5 only"};
  // RAR 4 splits an entry over volumes in pieces, each with a header of its own: the pieces
  // before the last carry their own CRC, the last one the whole entry's.
  const size_t header = kRar4FileHeaderSize + name.size();
  for (size_t offset = 0;;) {
    size_t piece = entry.bytes.size() - offset;
    if (options_.volume_size) {
      // Counts what the volume must hold besides the data: what is already written, this header
      // and the end block. With volume_size 100 and the name "big", that is 20 + 35 + 7 = 62,
      // leaving 38 bytes for the piece.
      const std::uint64_t used = volumes_.back().size + header + kRar4EndBlockSize;
      // At least 1 byte goes into each volume even when there is no room, or the loop would open
      // volumes forever. A volume can therefore grow past volume_size.
      const std::uint64_t room = used < options_.volume_size ? options_.volume_size - used : 1;
      piece = static_cast<size_t>(std::min<std::uint64_t>(piece, room));
    }
    const bool after = offset + piece < entry.bytes.size();
    const std::string_view bytes = entry.bytes.substr(offset, piece);
    // An unsplit entry gets 0, the first piece 2, a middle piece 3 and the last piece 1.
    const std::uint16_t split = (offset > 0 ? kRar4SplitBefore : 0) | (after ? kRar4SplitAfter : 0);
    Status status = Write(Rar4FileHeader(entry, name, static_cast<std::uint32_t>(piece), split,
                                         after ? Crc(bytes.data(), bytes.size()) : crc));
    if (status) status = Write(bytes);
    if (!status || !after) return status;
    offset += piece;
    if (status = CloseVolume(false); !status) return status;
    // The list still lacks the new volume, so its size is the new volume's number: 1 after volume
    // 0.
    if (status = OpenVolume(options_.volume_name(static_cast<int>(volumes_.size()))); !status)
      return status;
  }
}

Status RarWriter::AddFile(std::string_view name, const fs::path& source) {
  auto bytes = platform::files::ReadFile(source);
  if (!bytes.ok()) return Error{bytes.error()};
  std::error_code ec;
  const auto perms = fs::status(source, ec).permissions();
  // If the permissions cannot be read, the file is stored as an ordinary Windows entry.
  const bool program = !ec && (perms & fs::perms::owner_exec) != fs::perms::none;
  RarEntry entry{name, RarEntry::kFile, *bytes};
  // Keeps the nine permission bits, so 0755 is stored as 0755. The owner's execute bit is among
  // them, so a program's mode is never 0, which would mean a Windows entry.
  entry.unix_mode = program ? static_cast<std::uint32_t>(perms) & 0777 : 0;
  return AddEntry(entry);
}

Status RarWriter::AddBytes(std::string_view name, std::string_view bytes) {
  return AddEntry({name, RarEntry::kFile, bytes});
}

Status RarWriter::AddEncrypted(std::string_view name, std::string_view bytes) {
  RarEntry entry{name, RarEntry::kFile, bytes};
  entry.encrypted = true;
  return AddEntry(entry);
}

Status RarWriter::AddFolder(std::string_view name) {
  return AddEntry({name, RarEntry::kFolder, {}});
}

Status RarWriter::AddLink(std::string_view name, std::string_view target) {
  RarEntry entry{name, RarEntry::kLink, target};
  // The type bits in this mode mark the link in RAR 4, where the target is stored as the entry's
  // data.
  entry.unix_mode = kUnixLinkMode;
  return AddEntry(entry);
}

Status RarWriter::AddHardLink(std::string_view name, std::string_view target) {
  return AddEntry({name, RarEntry::kHardLink, target});
}

Status RarWriter::AddCopyOf(std::string_view name, std::string_view target) {
  return AddEntry({name, RarEntry::kCopy, target});
}

Status RarWriter::AddTree(const fs::path& folder, std::string_view prefix) {
  std::error_code ec;
  std::vector<fs::path> children;
  // Errors land in `ec` instead of being thrown; a failed step ends the loop and is reported
  // below.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    children.push_back(it->path());
  if (ec) return Error{"cannot list " + folder.string()};
  std::sort(children.begin(), children.end());
  for (const fs::path& child : children) {
    std::string name = prefix.empty() ? child.filename().string()
                                      : std::string(prefix) + "\\" + child.filename().string();
    Status status = fs::is_directory(child) ? AddFolder(name) : AddFile(name, child);
    // The folder's own entry comes before its contents, so even an empty folder is kept.
    if (status.ok() && fs::is_directory(child)) status = AddTree(child, name);
    if (!status) return status;
  }
  return Ok();
}

Status RarWriter::Finish() {
  if (finished_) return Error{"the archive is already finished"};
  // Set before anything can fail: after a failed Finish the writer takes no more entries, and the
  // cleanup is done below, not in the destructor.
  finished_ = true;
  Status status = CloseVolume(true);
  size_t renamed = 0;
  // Stops at the first failure, leaving `renamed` as the number of volumes already in place.
  while (status && renamed < volumes_.size()) {
    std::error_code ec;
    fs::rename(volumes_[renamed].temp, volumes_[renamed].target, ec);
    if (ec)
      status = Error{"cannot create " + volumes_[renamed].target.string()};
    else
      ++renamed;
  }
  if (status) return status;
  // All volumes or none: a set without one of its volumes is no archive.
  for (size_t i = 0; i < volumes_.size(); ++i) {
    std::error_code ignored;
    // If the second of three renames fails, `renamed` is 1: volume 0 is removed under its final
    // name, volumes 1 and 2 under their temporary ones.
    fs::remove(i < renamed ? volumes_[i].target : volumes_[i].temp, ignored);
  }
  return status;
}

}  // namespace samples
