#include "outside/unrar/unrar.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <stdlib.h>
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

#include "platform/dynlib.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;
namespace paths = platform::paths;

// RAR4 stores Unicode names that libarchive converts through the C library's multibyte
// functions, which follow the calling thread's locale. Each call runs under a UTF-8 locale of
// its own thread, leaving the host program's locale alone.
class Utf8Locale {
 public:
  Utf8Locale() {
    static locale_t utf8 = [] {
      for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        if (locale_t found = newlocale(LC_CTYPE_MASK, name, nullptr)) return found;
      }
      return locale_t{};
    }();
    if (utf8) previous_ = uselocale(utf8);
  }
  ~Utf8Locale() {
    if (previous_) uselocale(previous_);
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  locale_t previous_ = nullptr;
};

struct ArchiveHandle {
  archive* reader = nullptr;
  archive_entry* entry = nullptr;  // the current entry, owned by `reader`; null before the first
  bool entry_consumed = false;     // its data has been read or skipped
  UNRARCALLBACK_PROC progress = nullptr;
  std::vector<std::string> volumes;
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

// What a libarchive failure means to the caller: a kind of archive this library cannot read
// (solid RAR4, encryption), or damaged data.
int FailureCode(archive* reader) {
  const char* message = archive_error_string(reader);
  bool unsupported = message && (std::strstr(message, "support unavailable") ||
                                 std::strstr(message, "not supported"));
  return unsupported ? ERAR_BAD_ARCHIVE : ERAR_BAD_DATA;
}

std::string EntryName(archive_entry* entry) {
  const char* name = archive_entry_pathname_utf8(entry);
  if (!name) name = archive_entry_pathname(entry);
  return name ? name : "";
}

// The link's target must resolve inside `destination` when read from the link's own folder.
bool LinkStaysInside(const std::string& entry_name, const char* target) {
  if (!target || !*target || target[0] == '/' || paths::HasDrive(target)) return false;
  fs::path resolved = (fs::path("root") / entry_name).parent_path() / target;
  resolved = resolved.lexically_normal();
  return !resolved.empty() && *resolved.begin() == "root";
}

class TempOutput {
 public:
  explicit TempOutput(const fs::path& target) {
    path_ =
        (target.parent_path() / ("." + target.filename().string() + ".partial-XXXXXX")).string();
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
// callback. ERAR_BAD_DATA when fewer bytes arrive than the entry declares: libarchive does not
// always notice a missing volume.
template <class Sink>
int ReadEntryData(ArchiveHandle& handle, Sink sink) {
  handle.entry_consumed = true;
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  std::uint64_t total = 0;
  for (;;) {
    int status = archive_read_data_block(handle.reader, &block, &size, &offset);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) return FailureCode(handle.reader);
    if (size == 0) continue;
    if (!sink(block, size)) return ERAR_EWRITE;
    total += size;
    if (handle.progress) {
      int chunk = static_cast<int>(std::min<size_t>(size, 0x7FFFFFFF));
      if (handle.progress(static_cast<unsigned char*>(const_cast<void*>(block)), chunk) == 0)
        return ERAR_ABORTED;
    }
  }
  if (archive_entry_size_is_set(handle.entry) &&
      total != static_cast<std::uint64_t>(archive_entry_size(handle.entry)))
    return ERAR_BAD_DATA;
  return ERAR_SUCCESS;
}

int ExtractEntry(ArchiveHandle& handle, const char* destination_folder) {
  std::string name = EntryName(handle.entry);
  if (!paths::IsContainedName(name)) return ERAR_BAD_NAME;
  std::error_code ec;
  fs::path destination =
      fs::absolute(paths::ToHostPath(destination_folder ? destination_folder : ""), ec);
  std::optional<fs::path> target = paths::ResolveInside(destination, name);
  if (!target) return ERAR_BAD_NAME;
  mode_t type = archive_entry_filetype(handle.entry);
  mode_t mode = archive_entry_perm(handle.entry) & 0777;

  if (type == AE_IFDIR) {
    handle.entry_consumed = true;
    fs::create_directories(*target, ec);
    return ec ? ERAR_ECREATE : ERAR_SUCCESS;
  }
  fs::create_directories(target->parent_path(), ec);
  if (ec) return ERAR_ECREATE;
  if (type == AE_IFLNK) {
    handle.entry_consumed = true;
    const char* link = archive_entry_symlink_utf8(handle.entry);
    if (!link) link = archive_entry_symlink(handle.entry);
    if (!LinkStaysInside(name, link)) return ERAR_BAD_NAME;
    fs::remove(*target, ec);
    fs::create_symlink(link, *target, ec);
    return ec ? ERAR_ECREATE : ERAR_SUCCESS;
  }
  if (type != AE_IFREG && type != 0) return ERAR_BAD_NAME;  // devices, fifos: never created

  TempOutput output(*target);
  if (!output.ok()) return ERAR_ECREATE;
  int result = ReadEntryData(
      handle, [&](const void* data, size_t size) { return output.Write(data, size); });
  if (result != ERAR_SUCCESS) return result;
  // Keep the entry's permissions, but never lose the owner's right to replace it later.
  return output.Commit(*target, mode ? mode | 0400 : 0644) ? ERAR_SUCCESS : ERAR_EWRITE;
}

}  // namespace

CASTELLAN_EXPORT void* RAROpenArchive(RAROpenArchiveData* data) {
  if (!data || !data->ArcName) return nullptr;
  Utf8Locale locale;
  data->CmtSize = 0;
  data->CmtState = 0;
  fs::path first = paths::ToHostPath(data->ArcName);
  std::error_code ec;
  if (!fs::is_regular_file(first, ec)) {
    data->OpenResult = ERAR_EOPEN;
    return nullptr;
  }
  auto handle = std::make_unique<ArchiveHandle>();
  handle->volumes = FindVolumes(first);
  std::vector<const char*> names;
  for (const std::string& volume : handle->volumes) names.push_back(volume.c_str());
  names.push_back(nullptr);
  handle->reader = archive_read_new();
  archive_read_support_format_rar(handle->reader);
  archive_read_support_format_rar5(handle->reader);
  if (archive_read_open_filenames(handle->reader, names.data(), 1 << 16) != ARCHIVE_OK) {
    archive_read_free(handle->reader);
    data->OpenResult = ERAR_BAD_ARCHIVE;
    return nullptr;
  }
  data->OpenResult = ERAR_SUCCESS;
  return handle.release();
}

CASTELLAN_EXPORT int RARCloseArchive(void* opaque) {
  auto* handle = static_cast<ArchiveHandle*>(opaque);
  if (!handle) return ERAR_BAD_HANDLE;
  archive_read_free(handle->reader);
  delete handle;
  return ERAR_SUCCESS;
}

CASTELLAN_EXPORT int RARReadHeader(void* opaque, RARHeaderData* header) {
  auto* handle = static_cast<ArchiveHandle*>(opaque);
  if (!handle || !header) return ERAR_BAD_HANDLE;
  Utf8Locale locale;
  archive_entry* entry = nullptr;
  int status = archive_read_next_header(handle->reader, &entry);
  if (status == ARCHIVE_EOF) {
    handle->entry = nullptr;
    return ERAR_END_ARCHIVE;
  }
  if (status < ARCHIVE_WARN) {
    handle->entry = nullptr;
    return FailureCode(handle->reader);
  }
  handle->entry = entry;
  handle->entry_consumed = false;
  std::memset(header, 0, sizeof *header);
  std::snprintf(header->ArcName, sizeof header->ArcName, "%s", handle->volumes.front().c_str());
  std::snprintf(header->FileName, sizeof header->FileName, "%s", EntryName(entry).c_str());
  header->Flags = archive_entry_filetype(entry) == AE_IFDIR ? 0x20 : 0;
  header->UnpSize =
      archive_entry_size_is_set(entry) ? static_cast<std::uint64_t>(archive_entry_size(entry)) : 0;
  header->FileAttr = archive_entry_mode(entry);
  return ERAR_SUCCESS;
}

CASTELLAN_EXPORT int RARProcessFile(void* opaque, int operation, char* destination_folder,
                                    char* /*destination_name*/) {
  auto* handle = static_cast<ArchiveHandle*>(opaque);
  if (!handle || !handle->entry || handle->entry_consumed) return ERAR_BAD_HANDLE;
  Utf8Locale locale;
  switch (operation) {
    case RAR_SKIP:
      handle->entry_consumed = true;
      return archive_read_data_skip(handle->reader) == ARCHIVE_OK ? ERAR_SUCCESS : ERAR_BAD_DATA;
    case RAR_TEST:
      if (archive_entry_filetype(handle->entry) != AE_IFREG) {
        handle->entry_consumed = true;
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
