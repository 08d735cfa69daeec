#include "installer/install/unfinished_uninstall.h"

#include <unistd.h>

#include <string_view>

#include "installer/install/install_journal.h"
#include "installer/install/temporaries.h"
#include "installer/removal/removal.h"
#include "installer/system/helpers.h"
#include "installer/system/registry_table.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace installer::install {

namespace {

namespace reg = platform::registry;
namespace table = registry_table;

// The record: the install folder on the first line, then one path a line; a last line kTempMade
// when the user's temporary folder was made for the record.
std::filesystem::path RecordPath() {
  return HostPathOfAnsi(InstallJournal::Folder() + "\\uninstall");
}

constexpr char kTempMade[] = "*";

}  // namespace

void DeleteGameRegistryKeys() {
  (void)reg::CreateKey(reg::Hive::CurrentUser, "SOFTWARE\\TarnwellWorks");
  (void)reg::DeleteKey(reg::Hive::CurrentUser, table::kGameKey);
  (void)reg::DeleteKey(reg::Hive::LocalMachine, table::kUninstallKey);
  // Every start from the disc arms it; left behind, it would start the disc's installer at the
  // next logon for a game that is gone.
  (void)reg::DeleteValue(reg::Hive::CurrentUser, table::kRunOnceKey, table::kRunOnceName);
}

platform::Status RecordLastSteps(const std::string& install_folder,
                                 const std::vector<std::string>& paths) {
  std::string text = install_folder + "\n";
  for (const std::string& path : paths) text += path + "\n";
  const std::filesystem::path record = RecordPath();
  std::error_code ec;
  if (!std::filesystem::exists(record.parent_path().parent_path(), ec)) {
    text += std::string(kTempMade) + "\n";
  }
  std::filesystem::create_directories(record.parent_path(), ec);
  std::filesystem::permissions(record.parent_path(), std::filesystem::perms::owner_all, ec);
  return platform::files::WriteFileAtomic(
      record, text, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

bool FinishLastSteps() {
  const std::filesystem::path record = RecordPath();
  auto text = platform::files::ReadFile(record);
  if (!text) {
    RemoveTemporariesBeside({record});
    return false;
  }
  std::vector<std::string> lines;
  std::string_view rest = *text;
  for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
    lines.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  if (!lines.empty()) {
    const RemovalScope scope(lines.front());
    DeleteGameRegistryKeys();
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::string& path = lines[i];
      if (path == kTempMade) continue;
      const std::filesystem::path host = HostPathOfAnsi(path);
      if (!path.empty() && path.back() == '\\') {
        if (scope.Allows(path) || scope.IsFolderAbove(path)) ::rmdir(host.c_str());
      } else if (scope.Allows(path)) {
        ::unlink(host.c_str());
      }
    }
  }
  ::unlink(record.c_str());
  ::rmdir(record.parent_path().c_str());  // when no installation's record is there
  if (!lines.empty() && lines.back() == kTempMade)
    ::rmdir(record.parent_path().parent_path().c_str());
  return true;
}

}  // namespace installer::install
