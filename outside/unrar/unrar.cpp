#include "outside/unrar/unrar.h"

#include <archive_entry.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "outside/unrar/partial_output.h"
#include "outside/unrar/reader_process.h"
#include "platform/dynlib.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;
namespace paths = platform::paths;

struct ArchiveHandle {
  std::unique_ptr<unrar::ReaderProcess> reader;
  bool has_entry = false;  // a header was read and its data not yet consumed
  unrar::EntryHeader entry;
  UNRARCALLBACK_PROC progress = nullptr;
  std::string first_volume;
};

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(),
                    [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

// Every volume of the set that starts with `first`, in order: "x.part1.rar", "x.part2.rar" ...
// or "x.rar", "x.r00", "x.r01" ... as far as consecutive files exist. libarchive does not find
// further volumes itself.
std::vector<std::string> FindVolumes(const fs::path& first) {
  std::vector<std::string> volumes{first.string()};
  std::string name = first.filename().string();
  fs::path folder = first.parent_path();
  std::error_code ec;
  size_t part = name.size() >= 4 ? name.rfind(".part", name.size() - 4) : std::string::npos;
  if (EndsWithNoCase(name, ".rar") && part != std::string::npos) {
    std::string digits = name.substr(part + 5, name.size() - 4 - part - 5);
    if (!digits.empty() && std::all_of(digits.begin(), digits.end(), ::isdigit)) {
      for (int n = std::stoi(digits) + 1;; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "%0*d", static_cast<int>(digits.size()), n);
        fs::path next = folder / (name.substr(0, part + 5) + number + name.substr(name.size() - 4));
        if (!fs::exists(next, ec)) break;
        volumes.push_back(next.string());
      }
      return volumes;
    }
  }
  if (EndsWithNoCase(name, ".rar")) {
    for (int n = 0; n < 1000; ++n) {
      char extension[8];
      std::snprintf(extension, sizeof extension, ".r%02d", n);
      fs::path next = folder / (name.substr(0, name.size() - 4) + extension);
      if (!fs::exists(next, ec)) break;
      volumes.push_back(next.string());
    }
  }
  return volumes;
}

// A link may only lead down from its own folder: a relative target without ".." parts. Every
// link that passes leads inside the destination however links chain, where a check of the
// target's text against the link's name can be fooled by a link created earlier ("q" -> ".",
// then "q/p" -> "..").
bool IsDownwardLink(const std::string& target) {
  if (target.empty() || target[0] == '/' || target[0] == '\\' || paths::HasDrive(target))
    return false;
  for (const auto& part : fs::path(target)) {
    if (part == "..") return false;
  }
  return target.find("\\..") == std::string::npos && target.rfind("..\\", 0) != 0;
}

// Creates `folder` with its missing parents and returns those it created, deepest first, so an
// entry that fails can take them away again and leave the destination as it was.
std::vector<fs::path> CreateFolders(const fs::path& folder, std::error_code& ec) {
  std::vector<fs::path> created;
  for (fs::path missing = folder; !missing.empty() && missing != missing.parent_path() &&
                                  !fs::exists(fs::symlink_status(missing, ec));
       missing = missing.parent_path())
    created.push_back(missing);
  fs::create_directories(folder, ec);
  return created;
}

void RemoveCreatedFolders(const std::vector<fs::path>& created) {
  std::error_code ignored;
  for (const fs::path& folder : created) fs::remove(folder, ignored);  // only while empty
}

class TempOutput {
 public:
  explicit TempOutput(const fs::path& target) {
    std::string name = unrar::PartialOutputPrefix(target.filename().string());
    name.append(unrar::kPartialOutputTail, 'X');
    path_ = (target.parent_path() / name).string();
    fd_ = ::mkstemp(path_.data());
  }
  ~TempOutput() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
  }
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;

  bool ok() const { return fd_ >= 0; }
  bool Write(const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
      ssize_t n = ::write(fd_, bytes, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  bool Commit(const fs::path& target, mode_t mode) {
    if (::fchmod(fd_, mode) != 0 || ::close(fd_) != 0) {
      fd_ = -1;
      return false;
    }
    fd_ = -1;
    if (::rename(path_.c_str(), target.c_str()) != 0) return false;
    committed_ = true;
    return true;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
};

// Reads the current entry's data to the end, handing each block to `sink` and the progress
// callback. ERAR_BAD_DATA when the bytes differ from what the entry's header declares (their
// count here; their CRC in the reader): the library does not always notice a missing volume,
// and never checks stored RAR4 data.
template <class Sink>
int ReadEntryData(ArchiveHandle& handle, Sink sink) {
  handle.has_entry = false;
  const unrar::EntryHeader& entry = handle.entry;
  if (!entry.verifiable) return ERAR_BAD_DATA;
  std::uint64_t total = 0;
  int result = handle.reader->ReadData([&](const char* block, size_t size) {
    if (!sink(block, size)) return int{ERAR_EWRITE};
    total += size;
    if (handle.progress) {
      int chunk = static_cast<int>(std::min<size_t>(size, 0x7FFFFFFF));
      if (handle.progress(reinterpret_cast<unsigned char*>(const_cast<char*>(block)), chunk) == 0)
        return int{ERAR_ABORTED};
    }
    return int{ERAR_SUCCESS};
  });
  if (result != ERAR_SUCCESS) return result;
  if (entry.size_known && total != entry.size) return ERAR_BAD_DATA;
  return ERAR_SUCCESS;
}

int ExtractEntry(ArchiveHandle& handle, const char* destination_folder) {
  const unrar::EntryHeader& entry = handle.entry;
  const std::string& name = entry.name;
  if (!paths::IsContainedName(name)) return ERAR_BAD_NAME;
  std::error_code ec;
  fs::path destination =
      fs::absolute(paths::ToHostPath(destination_folder ? destination_folder : ""), ec);
  std::optional<fs::path> target = paths::ResolveInside(destination, name);
  if (!target) return ERAR_BAD_NAME;
  const unsigned type = entry.file_type;
  const mode_t mode = entry.mode & 0777;

  if (type == AE_IFDIR) {
    handle.has_entry = false;
    fs::create_directories(*target, ec);
    return ec ? ERAR_ECREATE : ERAR_SUCCESS;
  }
  if (type == AE_IFLNK) {
    handle.has_entry = false;
    if (!IsDownwardLink(entry.link_target)) return ERAR_BAD_NAME;
    const std::vector<fs::path> created = CreateFolders(target->parent_path(), ec);
    if (!ec) fs::remove(*target, ec);
    if (!ec) fs::create_symlink(entry.link_target, *target, ec);
    if (!ec) return ERAR_SUCCESS;
    RemoveCreatedFolders(created);
    return ERAR_ECREATE;
  }
  if (type != AE_IFREG && type != 0) return ERAR_BAD_NAME;  // devices, fifos: never created
  const std::vector<fs::path> created = CreateFolders(target->parent_path(), ec);
  int result = ec ? ERAR_ECREATE : ERAR_SUCCESS;
  if (result == ERAR_SUCCESS) {
    TempOutput output(*target);
    result = output.ok()
                 ? ReadEntryData(handle, [&](const void* data,
                                             size_t size) { return output.Write(data, size); })
                 : ERAR_ECREATE;
    // Keep the entry's permissions, but never lose the owner's right to replace it later.
    if (result == ERAR_SUCCESS && !output.Commit(*target, mode ? mode | 0400 : 0644))
      result = ERAR_EWRITE;
  }
  if (result != ERAR_SUCCESS) RemoveCreatedFolders(created);
  return result;
}

}  // namespace

CASTELLAN_EXPORT void* RAROpenArchive(RAROpenArchiveData* data) {
  if (!data || !data->ArcName) return nullptr;
  data->CmtSize = 0;
  data->CmtState = 0;
  fs::path first = paths::ToHostPath(data->ArcName);
  std::error_code ec;
  if (!fs::is_regular_file(first, ec)) {
    data->OpenResult = ERAR_EOPEN;
    return nullptr;
  }
  auto handle = std::make_unique<ArchiveHandle>();
  handle->first_volume = first.string();
  int result = ERAR_EOPEN;
  handle->reader = unrar::ReaderProcess::Start(FindVolumes(first), &result);
  data->OpenResult = static_cast<unsigned>(result);
  return handle->reader ? handle.release() : nullptr;
}

CASTELLAN_EXPORT int RARCloseArchive(void* opaque) {
  auto* handle = static_cast<ArchiveHandle*>(opaque);
  if (!handle) return ERAR_BAD_HANDLE;
  delete handle;
  return ERAR_SUCCESS;
}

CASTELLAN_EXPORT int RARReadHeader(void* opaque, RARHeaderData* header) {
  auto* handle = static_cast<ArchiveHandle*>(opaque);
  if (!handle || !header) return ERAR_BAD_HANDLE;
  handle->has_entry = false;
  int status = handle->reader->NextHeader(&handle->entry);
  if (status != ERAR_SUCCESS) return status;
  handle->has_entry = true;
  const unrar::EntryHeader& entry = handle->entry;
  std::memset(header, 0, sizeof *header);
  std::snprintf(header->ArcName, sizeof header->ArcName, "%s", handle->first_volume.c_str());
  std::snprintf(header->FileName, sizeof header->FileName, "%s", entry.name.c_str());
  header->Flags = entry.file_type == AE_IFDIR ? 0x20 : 0;
  header->UnpSize = entry.size_known ? entry.size : 0;
  header->FileCRC = entry.has_crc ? entry.crc : 0;
  header->FileAttr = entry.mode;
  return ERAR_SUCCESS;
}

CASTELLAN_EXPORT int RARProcessFile(void* opaque, int operation, char* destination_folder,
                                    char* /*destination_name*/) {
  auto* handle = static_cast<ArchiveHandle*>(opaque);
  if (!handle || !handle->has_entry) return ERAR_BAD_HANDLE;
  switch (operation) {
    case RAR_SKIP:
      handle->has_entry = false;
      return handle->reader->Skip();
    case RAR_TEST:
      if (handle->entry.file_type != AE_IFREG && handle->entry.file_type != 0) {
        handle->has_entry = false;
        return ERAR_SUCCESS;
      }
      return ReadEntryData(*handle, [](const void*, size_t) { return true; });
    case RAR_EXTRACT:
      return ExtractEntry(*handle, destination_folder);
    default:
      return ERAR_BAD_HANDLE;
  }
}

CASTELLAN_EXPORT void RARSetProcessDataProc(void* opaque, UNRARCALLBACK_PROC callback) {
  if (auto* handle = static_cast<ArchiveHandle*>(opaque)) handle->progress = callback;
}

// Volumes are found by name when the archive opens, so a volume-change callback is never
// needed; it is accepted for the installer's binding.
CASTELLAN_EXPORT void RARSetChangeVolProc(void*, CHANGEVOLPROC) {}

// Encrypted archives are not supported; a password changes nothing.
CASTELLAN_EXPORT void RARSetPassword(void*, char*) {}
