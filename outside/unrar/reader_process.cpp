#include "outside/unrar/reader_process.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <locale.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "outside/unrar/rar_headers.h"
#include "outside/unrar/unrar.h"

namespace unrar {
namespace {

// Commands from the parent, one byte each.
constexpr char kNextHeader = 'H';
constexpr char kSkip = 'S';
constexpr char kData = 'D';
constexpr char kDone = 'A';  // the host has written a frame: its slot may be filled again

// A child that sends nothing for this long is stuck on a crafted archive.
constexpr int kSilenceLimitMs = 60'000;
// Names and link targets longer than this are not archive names but damage.
constexpr std::uint64_t kLongestName = 64 * 1024;
// The child hands data over in frames of at most this many bytes, each in one slot of a ring
// that both processes map, so the host writes the bytes out without another copy.
constexpr size_t kFrame = 1 << 20;
constexpr std::uint64_t kSlots = 4;
constexpr size_t kRingSize = kSlots * kFrame;

// RAR4 stores Unicode names that the library converts through the C library's multibyte
// functions, which follow the thread's locale. The child reads under a UTF-8 locale; the
// locale object is made before the fork, so the child makes nothing but the library's calls.
locale_t Utf8Locale() {
  static locale_t utf8 = [] {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      if (locale_t found = newlocale(LC_CTYPE_MASK, name, nullptr)) return found;
    }
    return locale_t{};
  }();
  return utf8;
}

// ---------------------------------------------------------------------------------------------
// The child

class ChildChannel {
 public:
  ChildChannel(int socket, char* ring) : socket_(socket), ring_(ring) {}

  void Number(std::uint64_t value) {
    for (int i = 0; i < 8; ++i) buffer_ += static_cast<char>(value >> (8 * i));
  }
  void Text(const std::string& text) {
    Number(text.size());
    buffer_ += text;
  }
  void Flush() {
    SendAll(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  void SendAll(const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
      ssize_t sent = ::send(socket_, bytes, size, MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) ::_exit(0);  // the parent has gone
      bytes += sent;
      size -= static_cast<size_t>(sent);
    }
  }
  // The parent's next command; the frames it reports done on the way free their slots.
  char Command() {
    for (;;) {
      char command = ReadByte();
      if (command != kDone) return command;
      if (in_flight_ > 0) --in_flight_;
    }
  }

  // A slot free for the next frame, waiting for the parent to finish one if all are in use.
  char* FreeSlot() {
    while (in_flight_ == kSlots) {
      if (ReadByte() != kDone) ::_exit(0);  // out of step: the parent stops this child
      --in_flight_;
    }
    return ring_ + next_slot_ * kFrame;
  }
  // Reports the frame just put in the free slot.
  void SendFrame(size_t size) {
    Number(size);
    Number(next_slot_);
    Flush();
    next_slot_ = (next_slot_ + 1) % kSlots;
    ++in_flight_;
  }

 private:
  char ReadByte() {
    char byte = 0;
    for (;;) {
      ssize_t got = ::recv(socket_, &byte, 1, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) ::_exit(0);  // the archive was closed
      return byte;
    }
  }

  int socket_;
  char* ring_;
  std::uint64_t next_slot_ = 0;
  std::uint64_t in_flight_ = 0;  // frames sent and not yet reported done
  std::string buffer_;
};

// What a library failure means to the caller: encryption, a kind of archive this library
// cannot read (solid RAR4), or damaged data.
int FailureCode(archive* reader) {
  const char* message = archive_error_string(reader);
  if (message && (std::strstr(message, "ncryption") || std::strstr(message, "ncrypted")))
    return ERAR_ENCRYPTED;
  bool unsupported = message && (std::strstr(message, "support unavailable") ||
                                 std::strstr(message, "not supported"));
  return unsupported ? ERAR_BAD_ARCHIVE : ERAR_BAD_DATA;
}

std::string EntryName(archive_entry* entry) {
  const char* name = archive_entry_pathname_utf8(entry);
  if (!name) name = archive_entry_pathname(entry);
  return name ? name : "";
}

void SendHeader(ChildChannel& channel, archive_entry* entry, const EntryCheck* check) {
  const unsigned type = archive_entry_filetype(entry);
  const bool size_known = archive_entry_size_is_set(entry);
  const auto size = size_known ? static_cast<std::uint64_t>(archive_entry_size(entry)) : 0;
  const char* link = archive_entry_symlink_utf8(entry);
  if (!link) link = archive_entry_symlink(entry);
  const char* hard_link = archive_entry_hardlink_utf8(entry);
  if (!hard_link) hard_link = archive_entry_hardlink(entry);
  // The library reports a copy of another entry as an empty file: the headers name the entry it
  // copies, and it unpacks as a hard link does.
  const bool copy = check && check->link == kFileCopy && !check->link_target.empty() &&
                    (type == AE_IFREG || type == 0);
  if (copy) hard_link = check->link_target.c_str();
  // A link the headers name must be one the library reports as that kind of link: anything
  // else would unpack as an empty file.
  const bool unsupported_link = check && check->link != 0 && !copy &&
                                !(check->link == kSymbolicLink && type == AE_IFLNK && link) &&
                                !(check->link == kHardLink && hard_link && *hard_link);
  // The headers must describe the same entry the library reports, or they vouch for nothing.
  bool verifiable = check != nullptr;
  if (check && (type == AE_IFREG || type == 0))
    verifiable = !check->folder && (!check->size_known || !size_known || check->size == size);
  channel.Number(ERAR_SUCCESS);
  channel.Text(EntryName(entry));
  channel.Number(type);
  channel.Number(archive_entry_mode(entry));
  channel.Number(size_known);
  channel.Number(size);
  channel.Number(type == AE_IFLNK);
  channel.Text(link ? link : "");
  channel.Text(hard_link ? hard_link : "");
  channel.Number(verifiable);
  channel.Number(verifiable && check->has_crc);
  channel.Number(check ? check->crc : 0);
  channel.Number((check && check->encrypted) || archive_entry_is_data_encrypted(entry));
  channel.Number(check && check->cut_off);
  channel.Number(unsupported_link);
  channel.Flush();
}

// Hands over the current entry's bytes and, at the end, whether they matched the CRC its
// header declares. The CRC is taken here, over exactly the bytes handed over, so the check runs
// beside the parent's writing; bytes the library got wrong fail it all the same.
void SendData(ChildChannel& channel, archive* reader, const EntryCheck* check) {
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  std::uint32_t crc = 0;
  for (;;) {
    int status = archive_read_data_block(reader, &block, &size, &offset);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) {
      channel.Number(0);
      channel.Number(static_cast<std::uint64_t>(FailureCode(reader)));
      channel.Flush();
      return;
    }
    const char* bytes = static_cast<const char*>(block);
    while (size > 0) {
      const size_t frame = std::min(size, kFrame);
      char* slot = channel.FreeSlot();
      // A block the library hands back may be memory it has already released: copying it can
      // harm only this child, and the CRC below catches bytes that are not the entry's.
      std::memcpy(slot, bytes, frame);
      crc = libdeflate_crc32(crc, slot, frame);
      channel.SendFrame(frame);
      bytes += frame;
      size -= frame;
    }
  }
  const bool matches = !check || !check->has_crc || crc == check->crc;
  channel.Number(0);
  channel.Number(matches ? ERAR_SUCCESS : ERAR_BAD_DATA);
  channel.Flush();
}

[[noreturn]] void ServeArchive(int socket, char* ring, const std::vector<std::string>& volumes) {
  if (locale_t utf8 = Utf8Locale()) uselocale(utf8);
  // What the library says as it fails on a crafted archive is not the host's output: the
  // parent reports the failure as damaged data.
  if (int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC); quiet >= 0) {
    ::dup2(quiet, STDERR_FILENO);
    ::close(quiet);
  }
  ChildChannel channel(socket, ring);
  const ArchiveCheck archive_check = ReadEntryChecks(volumes);
  const std::vector<EntryCheck>& checks = archive_check.entries;
  if (archive_check.headers_encrypted) {
    channel.Number(ERAR_ENCRYPTED);
    channel.Flush();
    ::_exit(0);
  }
  std::vector<const char*> names;
  for (const std::string& volume : volumes) names.push_back(volume.c_str());
  names.push_back(nullptr);
  archive* reader = archive_read_new();
  archive_read_support_format_rar(reader);
  archive_read_support_format_rar5(reader);
  const bool opened = archive_read_open_filenames(reader, names.data(), 1 << 16) == ARCHIVE_OK;
  channel.Number(opened ? ERAR_SUCCESS : ERAR_BAD_ARCHIVE);
  channel.Flush();
  if (!opened) ::_exit(0);
  size_t index = 0;                     // of the entry the next header belongs to
  const EntryCheck* current = nullptr;  // what the current entry's data must match
  for (;;) {
    switch (channel.Command()) {
      case kNextHeader: {
        archive_entry* entry = nullptr;
        int status = archive_read_next_header(reader, &entry);
        // Past the entries the headers list, a set whose last volume says more follow ends
        // because a volume is missing, however the library takes it.
        const bool volume_missing = archive_check.volume_missing && index >= checks.size();
        if (status == ARCHIVE_EOF || (status < ARCHIVE_WARN && volume_missing)) {
          channel.Number(volume_missing ? ERAR_EOPEN : ERAR_END_ARCHIVE);
          channel.Flush();
        } else if (status < ARCHIVE_WARN) {
          const bool encrypted = index < checks.size() && checks[index].encrypted;
          channel.Number(
              static_cast<std::uint64_t>(encrypted ? ERAR_ENCRYPTED : FailureCode(reader)));
          channel.Flush();
        } else {
          current = index < checks.size() ? &checks[index] : nullptr;
          ++index;
          SendHeader(channel, entry, current);
        }
        break;
      }
      case kSkip:
        channel.Number(archive_read_data_skip(reader) == ARCHIVE_OK ? ERAR_SUCCESS : ERAR_BAD_DATA);
        channel.Flush();
        break;
      case kData:
        SendData(channel, reader, current);
        break;
      default:
        ::_exit(0);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The parent

// A failure the child reports, as one of the codes it may report; anything else is damage.
int KnownFailure(std::uint64_t status) {
  switch (status) {
    case ERAR_END_ARCHIVE:
    case ERAR_BAD_ARCHIVE:
    case ERAR_ENCRYPTED:
    case ERAR_EOPEN:
      return static_cast<int>(status);
    default:
      return ERAR_BAD_DATA;
  }
}

}  // namespace

std::unique_ptr<ReaderProcess> ReaderProcess::Start(const std::vector<std::string>& volumes,
                                                    int* open_result) {
  *open_result = ERAR_EOPEN;
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return nullptr;
  void* ring =
      ::mmap(nullptr, kRingSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (ring == MAP_FAILED) {
    ::close(sockets[0]);
    ::close(sockets[1]);
    return nullptr;
  }
  Utf8Locale();
  pid_t child = ::fork();
  if (child < 0) {
    ::close(sockets[0]);
    ::close(sockets[1]);
    ::munmap(ring, kRingSize);
    return nullptr;
  }
  if (child == 0) {
    ::close(sockets[0]);
    ServeArchive(sockets[1], static_cast<char*>(ring), volumes);
  }
  ::close(sockets[1]);
  const timeval silence{kSilenceLimitMs / 1000, 0};
  ::setsockopt(sockets[0], SOL_SOCKET, SO_RCVTIMEO, &silence, sizeof silence);
  std::unique_ptr<ReaderProcess> reader(
      new ReaderProcess(child, sockets[0], static_cast<char*>(ring)));
  std::uint64_t opened = 0;
  if (!reader->ReceiveNumber(&opened)) {
    *open_result = ERAR_BAD_ARCHIVE;
    return nullptr;
  }
  const bool known = opened == ERAR_SUCCESS || opened == ERAR_ENCRYPTED;
  *open_result = known ? static_cast<int>(opened) : int{ERAR_BAD_ARCHIVE};
  if (opened != ERAR_SUCCESS) return nullptr;
  return reader;
}

ReaderProcess::~ReaderProcess() {
  Stop();
  ::munmap(ring_, kRingSize);
}

void ReaderProcess::Stop() {
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  if (child_ > 0) {
    ::kill(child_, SIGKILL);
    while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  child_ = -1;
}

bool ReaderProcess::Send(char command) {
  if (socket_ < 0) return false;
  for (;;) {
    ssize_t sent = ::send(socket_, &command, 1, MSG_NOSIGNAL);
    if (sent == 1) return true;
    if (sent < 0 && errno == EINTR) continue;
    Stop();
    return false;
  }
}

bool ReaderProcess::Receive(void* data, size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    if (socket_ < 0) return false;
    // The socket's receive time-out (kSilenceLimitMs) bounds each wait.
    ssize_t got = ::recv(socket_, bytes, size, MSG_WAITALL);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      Stop();  // died, hung or closed: nothing more comes from this child
      return false;
    }
    bytes += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

bool ReaderProcess::ReceiveNumber(std::uint64_t* value) {
  unsigned char bytes[8];
  if (!Receive(bytes, sizeof bytes)) return false;
  *value = 0;
  for (int i = 0; i < 8; ++i) *value |= std::uint64_t{bytes[i]} << (8 * i);
  return true;
}

int ReaderProcess::NextHeader(EntryHeader* header) {
  std::uint64_t status = 0;
  if (!Send(kNextHeader) || !ReceiveNumber(&status)) return ERAR_BAD_DATA;
  if (status != ERAR_SUCCESS) return KnownFailure(status);
  auto text = [&](std::string* out) {
    std::uint64_t length = 0;
    if (!ReceiveNumber(&length) || length > kLongestName) return false;
    out->resize(static_cast<size_t>(length));
    return Receive(out->data(), out->size());
  };
  std::uint64_t type = 0, mode = 0, size_known = 0, size = 0, is_link = 0, verifiable = 0,
                has_crc = 0, crc = 0, encrypted = 0, cut_off = 0, unsupported_link = 0;
  if (!text(&header->name) || !ReceiveNumber(&type) || !ReceiveNumber(&mode) ||
      !ReceiveNumber(&size_known) || !ReceiveNumber(&size) || !ReceiveNumber(&is_link) ||
      !text(&header->link_target) || !text(&header->hard_link_target) ||
      !ReceiveNumber(&verifiable) || !ReceiveNumber(&has_crc) || !ReceiveNumber(&crc) ||
      !ReceiveNumber(&encrypted) || !ReceiveNumber(&cut_off) || !ReceiveNumber(&unsupported_link)) {
    Stop();
    return ERAR_BAD_DATA;
  }
  header->file_type = static_cast<unsigned>(type);
  header->mode = static_cast<unsigned>(mode);
  header->size_known = size_known != 0;
  header->size = size;
  header->is_link = is_link != 0;
  header->verifiable = verifiable != 0;
  header->has_crc = has_crc != 0;
  header->crc = static_cast<std::uint32_t>(crc);
  header->encrypted = encrypted != 0;
  header->cut_off = cut_off != 0;
  header->unsupported_link = unsupported_link != 0;
  return ERAR_SUCCESS;
}

int ReaderProcess::Skip() {
  std::uint64_t status = 0;
  if (!Send(kSkip) || !ReceiveNumber(&status)) return ERAR_BAD_DATA;
  return status == ERAR_SUCCESS ? ERAR_SUCCESS : ERAR_BAD_DATA;
}

int ReaderProcess::ReadData(const std::function<int(const char*, size_t)>& sink) {
  if (!Send(kData)) return ERAR_BAD_DATA;
  for (;;) {
    std::uint64_t size = 0, slot = 0;
    if (!ReceiveNumber(&size)) return ERAR_BAD_DATA;
    if (size == 0) break;
    if (!ReceiveNumber(&slot) || size > kFrame || slot >= kSlots) {
      Stop();
      return ERAR_BAD_DATA;
    }
    if (int result = sink(ring_ + slot * kFrame, static_cast<size_t>(size));
        result != ERAR_SUCCESS) {
      Stop();  // the child is mid-entry; it cannot be brought back in step
      return result;
    }
    if (!Send(kDone)) return ERAR_BAD_DATA;
  }
  std::uint64_t status = 0;
  if (!ReceiveNumber(&status)) return ERAR_BAD_DATA;
  return status == ERAR_SUCCESS ? ERAR_SUCCESS : KnownFailure(status);
}

}  // namespace unrar
