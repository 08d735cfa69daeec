#include "outside/unrar/unrar.h"

#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "outside/unrar/partial_output.h"
#include "outside/unrar/reader_process.h"
#include "platform/dynlib.h"
#include "platform/files.h"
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
  std::set<fs::path> unpacked_files;  // what hard links of this archive may name
};

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(),
                    [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

// The number a volume name's digits give; nullopt when they are no number or too long for one
// (18 digits, so the numbers after it still fit).
std::optional<std::uint64_t> VolumeNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  std::uint64_t number = 0;
  for (char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  return number;
}

// `number` in at least `width` digits, with leading zeros.
std::string Padded(std::uint64_t number, size_t width) {
  std::string text = std::to_string(number);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

// Every volume of the set that starts with `first` (Windows form), in order: "x.part1.rar",
// "x.part2.rar" ... or "x.rar", "x.r00", "x.r01" ... as far as consecutive files exist, each
// found whatever its case as every path is. libarchive does not find further volumes itself.
std::vector<std::string> FindVolumes(std::string_view first) {
  std::vector<std::string> volumes{paths::ToHostPath(first).string()};
  const size_t slash = first.find_last_of("\\/");
  const std::string folder(first.substr(0, slash == std::string_view::npos ? 0 : slash + 1));
  const std::string name(first.substr(folder.size()));
  if (!EndsWithNoCase(name, ".rar")) return volumes;
  const auto add = [&](const std::string& next) {
    std::error_code ec;
    fs::path host = paths::ToHostPath(folder + next);
    if (!fs::is_regular_file(host, ec)) return false;
    volumes.push_back(host.string());
    return true;
  };
  const std::string stem = name.substr(0, name.size() - 4);  // "x.part01", "x"
  size_t digits = stem.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(stem[digits - 1]))) --digits;
  if (digits < stem.size() && EndsWithNoCase(stem.substr(0, digits), ".part")) {
    const std::optional<std::uint64_t> number = VolumeNumber(std::string_view(stem).substr(digits));
    if (!number) return volumes;
    const size_t width = stem.size() - digits;
    for (std::uint64_t n = *number + 1;
         add(stem.substr(0, digits) + Padded(n, width) + name.substr(stem.size())); ++n) {
    }
    return volumes;
  }
  for (int n = 0; n < 1000 && add(stem + ".r" + Padded(static_cast<std::uint64_t>(n), 2)); ++n) {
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
// entry that fails can take them away again and leave the destination as it was. Each is made
// known to its parent's kept listing, so the entries that follow it are looked up without listing
// the parent again.
std::vector<fs::path> CreateFolders(const fs::path& folder, std::error_code& ec) {
  std::vector<fs::path> missing;  // the deepest first
  for (fs::path at = folder;
       !at.empty() && at != at.parent_path() && !fs::exists(fs::symlink_status(at, ec));
       at = at.parent_path())
    missing.push_back(at);
  ec.clear();  // a part that is not there is no error: it is made below
  std::vector<fs::path> created;
  for (auto at = missing.rbegin(); at != missing.rend() && !ec; ++at) {
    if (paths::CreateKnown(*at, [&] { return fs::create_directory(*at, ec); }))
      created.insert(created.begin(), *at);
  }
  if (!ec && !fs::is_directory(folder, ec) && !ec)
    ec = std::make_error_code(std::errc::not_a_directory);
  return created;
}

void RemoveCreatedFolders(const std::vector<fs::path>& created) {
  std::error_code ignored;
  for (const fs::path& folder : created)  // only while empty
    paths::RemoveKnown(folder, [&] { return fs::remove(folder, ignored); });
}

// The partial output beside `target`: a new file under the rule's name with a random tail, never
// one that exists (made with O_EXCL, another tail when the name is taken). The name is chosen
// before the file is made so the folder's kept listing can take it, and the rename into place and
// the removal of a file left partial keep that listing current too.
class TempOutput {
 public:
  explicit TempOutput(const fs::path& target) {
    static constexpr char kTail[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kTail - 2);
    const std::string prefix = unrar::PartialOutputPrefix(target.filename().string());
    for (int attempt = 0; attempt < kAttempts && fd_ < 0; ++attempt) {
      std::string name = prefix;
      for (size_t i = 0; i < unrar::kPartialOutputTail; ++i) name += kTail[pick(random)];
      path_ = target.parent_path() / name;
      paths::CreateKnown(path_, [&] {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        return made_ = fd_ >= 0;
      });
      if (fd_ < 0 && errno != EEXIST) break;
    }
  }
  ~TempOutput() {
    if (fd_ >= 0) ::close(fd_);
    if (made_ && !committed_)
      paths::RemoveKnown(path_, [&] { return ::unlink(path_.c_str()) == 0; });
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
    if (!paths::RenameKnown(path_, target)) return false;
    committed_ = true;
    return true;
  }

 private:
  // Names taken by chance are rare; a folder where a hundred random names in a row are taken is
  // one something fills on purpose, and the entry fails as mkstemp's would.
  static constexpr int kAttempts = 100;

  fs::path path_;
  int fd_ = -1;
  bool made_ = false;  // the file is there, under path_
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

// Why the current entry cannot be unpacked wherever it goes; ERAR_SUCCESS when it can.
int Unreadable(const unrar::EntryHeader& entry) {
  if (entry.unsupported_link) return ERAR_BAD_ARCHIVE;
  if (entry.encrypted) return ERAR_ENCRYPTED;
  if (entry.cut_off) return ERAR_EOPEN;
  return ERAR_SUCCESS;
}

// A hard link: a copy of the file an earlier entry of the archive unpacked inside the
// destination, opened as exactly the path checked, and only as a regular file.
int CopyHardLink(const ArchiveHandle& handle, const fs::path& destination, const fs::path& target) {
  auto source = paths::ResolveInside(destination, handle.entry.hard_link_target);
  if (!source || !handle.unpacked_files.count(*source)) return ERAR_BAD_NAME;
  auto in = platform::files::OpenCheckedFile(*source);
  if (!in.ok()) return ERAR_BAD_NAME;
  std::error_code ec;
  const auto mode = static_cast<mode_t>(fs::symlink_status(*source, ec).permissions()) & 0777;
  const std::vector<fs::path> created = CreateFolders(target.parent_path(), ec);
  int result = ec ? ERAR_ECREATE : ERAR_SUCCESS;
  if (result == ERAR_SUCCESS) {
    TempOutput output(target);
    if (!output.ok()) result = ERAR_ECREATE;
    std::vector<char> buffer(1 << 16);
    while (result == ERAR_SUCCESS) {
      auto got = in->Read(buffer.data(), buffer.size());
      if (!got.ok() || !output.Write(buffer.data(), *got)) result = ERAR_EWRITE;
      if (got.ok() && *got < buffer.size()) break;
    }
    if (result == ERAR_SUCCESS && !output.Commit(target, mode | 0400)) result = ERAR_EWRITE;
  }
  if (result != ERAR_SUCCESS) RemoveCreatedFolders(created);
  return result;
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
    CreateFolders(*target, ec);
    return ec ? ERAR_ECREATE : ERAR_SUCCESS;
  }
  if (type == AE_IFLNK) {
    handle.has_entry = false;
    if (!IsDownwardLink(entry.link_target)) return ERAR_BAD_NAME;
    const std::vector<fs::path> created = CreateFolders(target->parent_path(), ec);
    if (!ec) paths::RemoveKnown(*target, [&] { return fs::remove(*target, ec); });
    if (!ec) {
      paths::CreateKnown(*target, [&] {
        fs::create_symlink(entry.link_target, *target, ec);
        return !ec;
      });
    }
    if (!ec) return ERAR_SUCCESS;
    RemoveCreatedFolders(created);
    return ERAR_ECREATE;
  }
  if (type != AE_IFREG && type != 0) return ERAR_BAD_NAME;  // devices, fifos: never created
  if (!entry.hard_link_target.empty()) {
    handle.has_entry = false;
    const int result = CopyHardLink(handle, destination, *target);
    if (result == ERAR_SUCCESS) handle.unpacked_files.insert(*target);
    return result;
  }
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
  if (result == ERAR_SUCCESS) handle.unpacked_files.insert(*target);
  if (result != ERAR_SUCCESS) RemoveCreatedFolders(created);
  return result;
}

}  // namespace

CASTELLAN_EXPORT void* RAROpenArchive(RAROpenArchiveData* data) {
  if (!data || !data->ArcName) return nullptr;
  data->CmtSize = 0;
  data->CmtState = 0;
  const std::vector<std::string> volumes = FindVolumes(data->ArcName);
  std::error_code ec;
  if (!fs::is_regular_file(volumes.front(), ec)) {
    data->OpenResult = ERAR_EOPEN;
    return nullptr;
  }
  auto handle = std::make_unique<ArchiveHandle>();
  handle->first_volume = volumes.front();
  int result = ERAR_EOPEN;
  handle->reader = unrar::ReaderProcess::Start(volumes, &result);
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
  if (operation != RAR_SKIP && operation != RAR_TEST && operation != RAR_EXTRACT)
    return ERAR_BAD_HANDLE;
  const unrar::EntryHeader& entry = handle->entry;
  if (operation == RAR_SKIP) {
    handle->has_entry = false;
    return handle->reader->Skip();
  }
  if (const int unreadable = Unreadable(entry); unreadable != ERAR_SUCCESS) {
    handle->has_entry = false;
    return unreadable;
  }
  if (operation == RAR_EXTRACT) return ExtractEntry(*handle, destination_folder);
  // Folders and links have no data to test.
  if ((entry.file_type != AE_IFREG && entry.file_type != 0) || !entry.hard_link_target.empty()) {
    handle->has_entry = false;
    return ERAR_SUCCESS;
  }
  return ReadEntryData(*handle, [](const void*, size_t) { return true; });
}

CASTELLAN_EXPORT void RARSetProcessDataProc(void* opaque, UNRARCALLBACK_PROC callback) {
  if (auto* handle = static_cast<ArchiveHandle*>(opaque)) handle->progress = callback;
}

// Volumes are found by name when the archive opens, so a volume-change callback is never
// needed; it is accepted for the installer's binding.
CASTELLAN_EXPORT void RARSetChangeVolProc(void*, CHANGEVOLPROC) {}

// Encrypted archives are not supported; a password changes nothing.
CASTELLAN_EXPORT void RARSetPassword(void*, char*) {}
