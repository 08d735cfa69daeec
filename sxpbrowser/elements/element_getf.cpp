#include "sxpbrowser/elements/element_getf.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "messaging/command_list.h"
#include "sxpbrowser/commands/cache_names.h"
#include "sxpbrowser/commands/page_content.h"
#include "sxpbrowser/commands/run_command.h"

namespace sxpbrowser {
namespace {

constexpr int kMaxRequest = 255;

// Seconds since 1970 of the file's last change, cut to 32 bits; 0 when it cannot be read.
std::uint32_t ModificationTime(const std::filesystem::path& path) {
  std::error_code error;
  auto changed = std::filesystem::last_write_time(path, error);
  if (error) return 0;
  auto since_epoch = std::chrono::file_clock::to_sys(changed).time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

}  // namespace

bool CreateGetFile(Browser* browser, PageBox*, int*, int*, int*, int*, int, char**, int stringCount,
                   char** strings, const char*) {
  // The page that LW_xcfile rebuilds around a delivered file must not ask for it again.
  if (stringCount < 1 || DeliveryRebuildFlag) return true;
  const char* name = strings[0];
  auto path = CachePath(name);
  if (!path) return true;

  // Built as a command list, so a name holding "&", "|" or "\" reaches the server as it is.
  messaging::CommandList list;
  std::strcpy(list.server, "TW");
  list.AddCommand("file");
  list.AddArgument(name, static_cast<int>(std::strlen(name)) + 1);
  std::string time = std::to_string(ModificationTime(*path));
  list.AddArgument(time.c_str(), static_cast<int>(time.size()) + 1);
  int size = list.WriteText(nullptr, 0);
  // A request cut to length would name another file.
  if (size < 0 || size > kMaxRequest) return true;
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  list.WriteText(text.data(), size + 1);
  RunCommand(browser, text.c_str());
  return true;
}

}  // namespace sxpbrowser
