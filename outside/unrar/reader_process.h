// The archive library runs in a child process of its own, one per open archive.
//
// The library version the platform has can hand back memory it has already released when it
// reads some crafted RAR5 archives. Whatever it does wrong stays inside the child: the parent
// receives each entry's header over a socket and its bytes in a ring of slots both processes
// map (only ever copied out of, never trusted for a size), checks every size it is told, and
// takes a child that dies, hangs or talks nonsense for damaged data (ERAR_BAD_DATA). The child
// takes the CRC of exactly the bytes it sends, so bytes the library got wrong fail the entry's
// check. Nothing the child does can touch the host's memory.
//
// One ReaderProcess belongs to one thread at a time.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace unrar {

struct EntryHeader {
  std::string name;            // as stored, UTF-8, "/" between folders
  unsigned int file_type = 0;  // the AE_IF* type bits (0 when the archive gives none)
  unsigned int mode = 0;       // the entry's full mode
  bool size_known = false;
  std::uint64_t size = 0;  // bytes the entry unpacks to, when known
  bool is_link = false;
  std::string link_target;       // for symbolic links
  std::string hard_link_target;  // for hard links: the entry whose file this one is too
  bool verifiable = false;       // the archive's own headers vouch for this entry
  bool has_crc = false;          // `crc` is the CRC-32 its data must have
  std::uint32_t crc = 0;
  bool encrypted = false;         // its data cannot be read without a password
  bool cut_off = false;           // its data goes on in a volume that is missing
  bool unsupported_link = false;  // a link of a kind never unpacked here
};

class ReaderProcess {
 public:
  // Starts a child reading `volumes` (the first volume, then the rest of the set in order).
  // Returns null and sets `open_result` (an ERAR_* code) when the archive cannot be read.
  static std::unique_ptr<ReaderProcess> Start(const std::vector<std::string>& volumes,
                                              int* open_result);
  // Ends the child and releases the ring.
  ~ReaderProcess();
  ReaderProcess(const ReaderProcess&) = delete;
  ReaderProcess& operator=(const ReaderProcess&) = delete;

  // ERAR_SUCCESS with the next entry's header, ERAR_END_ARCHIVE, or why no header came.
  int NextHeader(EntryHeader* header);
  // Steps over the current entry's data.
  int Skip();
  // Hands the current entry's bytes to `sink` block by block. `sink` returns ERAR_SUCCESS to
  // go on or a code to stop with; a stop ends the child, so later calls fail.
  int ReadData(const std::function<int(const char* data, size_t size)>& sink);

 private:
  ReaderProcess(pid_t child, int socket, char* ring)
      : child_(child), socket_(socket), ring_(ring) {}
  bool Send(char command);
  bool Receive(void* data, size_t size);
  bool ReceiveNumber(std::uint64_t* value);
  void Stop();

  pid_t child_ = -1;
  int socket_ = -1;
  char* ring_ = nullptr;  // the frames' slots, mapped by both processes until this ends
};

}  // namespace unrar
