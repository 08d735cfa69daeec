/*
 * Makes private temporary folders and later deletes those nobody uses any more. A folder's state
 * lives on disk alone: its name carries the maker's process id and start time, and a file inside
 * lists later owners. RemoveStaleTempFolders reads both back through TakeIdentity and deletes a
 * folder only when none of these processes runs.
 */
#include "installer/install/temp_folders.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/shell.h"

namespace installer::install {

namespace {

namespace fs = std::filesystem;
using platform::process::ProcessIdentity;

constexpr char kOwnersName[] = "owners";

fs::path TempFolder() {
  return platform::paths::ToHostPath(
      platform::shell::SpecialFolderLocation(platform::shell::SpecialFolder::Temp));
}

// "<pid><separator><start>" at the front of `text`, which is then left after it.
std::optional<ProcessIdentity> TakeIdentity(std::string_view& text, char separator) {
  // The start time goes with the process id because the system reuses ids: a newer process with
  // the same id must not pass for the owner.
  ProcessIdentity identity;
  auto [pid_end, pid_error] = std::from_chars(text.data(), text.data() + text.size(), identity.pid);
  if (pid_error != std::errc() || pid_end == text.data() + text.size() || *pid_end != separator)
    return std::nullopt;
  const char* start = pid_end + 1;
  auto [end, error] = std::from_chars(start, text.data() + text.size(), identity.start_ticks);
  if (error != std::errc() || end == start) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return identity;
}

// The maker named in a folder's name; nullopt for a name not made by MakeSetupTempFolder.
std::optional<ProcessIdentity> MakerOf(std::string_view name) {
  if (!name.starts_with(kTempFolderPrefix)) return std::nullopt;
  // sizeof counts the terminating zero, hence the 1. "Castellan-12-345-Ab12Cd" leaves
  // "12-345-Ab12Cd"; TakeIdentity then takes 12 and 345 and leaves "-Ab12Cd", the 7 characters
  // checked below.
  name.remove_prefix(sizeof kTempFolderPrefix - 1);
  auto maker = TakeIdentity(name, '-');
  if (!maker || name.size() != 7 || name[0] != '-') return std::nullopt;  // "-XXXXXX"
  return maker;
}

bool AnyOwnerRuns(const fs::path& folder, const ProcessIdentity& maker) {
  if (platform::process::IsRunning(maker)) return true;
  auto owners = platform::files::ReadFile(folder / kOwnersName);
  // Without a readable list the maker alone decides, and it has ended by now.
  if (!owners) return false;
  std::string_view rest = *owners;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A last line without a line end is still read, and the loop then stops on the empty rest.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    // A line that doesn't parse is skipped and names no owner.
    if (auto owner = TakeIdentity(line, ' '); owner && platform::process::IsRunning(*owner))
      return true;
  }
  return false;
}

}  // namespace

platform::Result<fs::path> MakeSetupTempFolder() {
  const auto temp = platform::shell::SpecialFolderPath(platform::shell::SpecialFolder::Temp);
  if (!temp) return platform::Error{temp.error()};
  const ProcessIdentity self = platform::process::OwnIdentity();
  const std::string prefix = std::string(kTempFolderPrefix) + std::to_string(self.pid) + "-" +
                             std::to_string(self.start_ticks) + "-";
  return platform::shell::MakePrivateTempFolder(prefix, platform::paths::ToHostPath(*temp));
}

// Call this while the maker or another owner still runs. In a gap between the two, a cleanup by
// another start would find no running owner and delete the folder.
platform::Status AddTempFolderOwner(const fs::path& folder, const ProcessIdentity& owner) {
  return platform::files::AppendFile(
      folder / kOwnersName,
      std::to_string(owner.pid) + " " + std::to_string(owner.start_ticks) + "\n");
}

void RemoveStaleTempFolders() {
  // If the folder can't be opened, the iterator equals the end and nothing is removed.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(TempFolder(), error)) {
    const auto maker = MakerOf(entry.path().filename().string());
    // Only real folders of ours: a link is never followed into what it names.
    if (!maker || entry.is_symlink(error) || !entry.is_directory(error)) continue;
    if (AnyOwnerRuns(entry.path(), *maker)) continue;
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
}

}  // namespace installer::install
