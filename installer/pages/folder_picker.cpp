#include "installer/pages/folder_picker.h"

#include <cstdio>
#include <cstdlib>

namespace installer::pages {

std::optional<std::string> PickFolder(std::string_view title) {
  const char* scripted = std::getenv("CASTELLAN_PICK");
  if (!scripted) {
    std::fprintf(stderr, "Setup: %.*s: no folder picked (set CASTELLAN_PICK)\n",
                 static_cast<int>(title.size()), title.data());
    return std::nullopt;
  }
  if (std::string_view(scripted) == "cancel") return std::nullopt;
  return std::string(scripted);
}

}  // namespace installer::pages
