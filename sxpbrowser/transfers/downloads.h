// Chunked downloads into "Internet\dnl": the host starts them and keeps them going through two
// exports; the answers LW_dfp (a chunk) and LW_dff (the last chunk) feed them. A download grows
// "Internet\dnl\<local name>.open" chunk by chunk and becomes "<local name>.ready" at its end.
// Host thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace sxpbrowser {

enum : std::uint8_t { Receiving = 2 };  // DownloadEntry::flags: a chunk has arrived

struct DownloadEntry {
  char name[128];          // asked of the server
  char server[8];          // prefix the requests go to
  char localName[128];     // the local file without ".open" / ".ready"; identifies the entry
  std::uint32_t lastTick;  // last request or last chunk
  std::uint32_t received;  // bytes in the ".open" file: the next chunk's offset
  std::uint8_t flags;
};

extern DownloadEntry* downloads;
extern int downloadCount;
extern int downloadCapacity;

void StartDownloadInternetFile(char* name, char* server, char* localName);
void ProcessDownloadInternetFiles();
void LwDfp(int argc, char** args, int* lens);
void LwDff(int argc, char** args, int* lens);
// Forgets every download (library unload).
void ClearDownloads();

// The download folder "Internet\dnl" itself.
std::optional<std::filesystem::path> DownloadFolder();

// The ".open" files of the downloads running now, which are still being written.
std::vector<std::filesystem::path> OpenDownloadFiles();

}  // namespace sxpbrowser
